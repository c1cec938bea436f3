// The transp group of a generated note: a carrier and volumes when the
// issuer pays the freight.
#include <cstdint>

#include "gerador/Nota.h"

namespace tavolux::gerador {

void EscreverTransp(Escrita& e, const Nota& nota, std::int64_t frete) {
  e.Abrir("transp");
  if (nota.NFCe) {
    e.Campo("modFrete", "9");
  } else if (frete > 0) {
    const Transportadora& transportadora = TransportadoraPadrao();
    e.Campo("modFrete", "0");
    e.Abrir("transporta");
    e.Campo("CNPJ", transportadora.Cnpj);
    e.Campo("xNome", transportadora.Nome);
    e.Campo("IE", transportadora.Ie);
    e.Campo("xEnder", transportadora.Endereco);
    e.Campo("xMun", transportadora.Municipio);
    e.Campo("UF", transportadora.Uf);
    e.Fechar("transporta");
    e.Abrir("vol");
    e.Numero("qVol", static_cast<std::uint64_t>(e.Entre(1, 30)));
    e.Campo("esp", "CAIXA");
    // Grams: the gross weight is half a kilo more than the net one.
    const auto peso = static_cast<std::uint64_t>(e.Entre(1000, 900000));
    e.Milesimos("pesoL", peso);
    e.Milesimos("pesoB", peso + 500);
    e.Fechar("vol");
  } else {
    e.Campo("modFrete", e.Chance(50) ? "1" : "9");
  }
  e.Fechar("transp");
}

}  // namespace tavolux::gerador
