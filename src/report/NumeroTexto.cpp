// The sums read a text as a number only where typed input would have made it
// one: a total never adds a cell the sheet shows as text.
#include "report/NumeroTexto.h"

#include "comum/Separadores.h"
#include "report/excel/EntradaDigitada.h"

namespace tavolux {

std::optional<double> LerNumeroComPonto(std::string_view texto) {
  static const Separadores kPonto{".", ""};
  const excel::Digitacao d = excel::Classificar(texto, kPonto);
  if (d.tipo != excel::TipoCelula::Numero) return std::nullopt;
  return d.numero;
}

}  // namespace tavolux
