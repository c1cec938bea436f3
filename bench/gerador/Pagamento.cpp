// The cobr and pag groups of a generated note: a boleto in instalments for
// most NF-e, otherwise cash (with change), card or PIX; a return pays nothing.
#include <cstdint>

#include "gerador/Nota.h"

namespace tavolux::gerador {
namespace {

// One to three instalments a month apart that add up to the note's value.
void EscreverBoleto(Escrita& e, const Nota& nota, std::int64_t vNF) {
  const int parcelas = static_cast<int>(e.Entre(1, 3));
  e.Abrir("cobr");
  e.Abrir("fat");
  e.Numero("nFat", nota.Numero);
  e.Valor("vOrig", vNF);
  e.Valor("vDesc", 0);
  e.Valor("vLiq", vNF);
  e.Fechar("fat");
  std::int64_t restante = vNF;
  for (int i = 1; i <= parcelas; ++i) {
    const std::int64_t parcela = i == parcelas ? restante : vNF / parcelas;
    restante -= parcela;
    Data vencimento = nota.Emissao;
    vencimento.Mes += i;
    if (vencimento.Mes > 12) vencimento.Mes -= 12, ++vencimento.Ano;
    e.Abrir("dup");
    e.Numero("nDup", static_cast<std::uint64_t>(i), 3);
    e.Dia("dVenc", vencimento);
    e.Valor("vDup", parcela);
    e.Fechar("dup");
  }
  e.Fechar("cobr");
  e.Abrir("pag");
  e.Abrir("detPag");
  e.Campo("indPag", "1");
  e.Campo("tPag", "15");
  e.Valor("vPag", vNF);
  e.Fechar("detPag");
  e.Fechar("pag");
}

void EscreverPagamentoAVista(Escrita& e, const Nota& nota, std::int64_t vNF) {
  e.Abrir("pag");
  e.Abrir("detPag");
  const auto forma = e.Entre(0, 3);
  std::int64_t troco = -1;
  if (nota.Devolucao) {
    e.Campo("tPag", "90");
    e.Valor("vPag", 0);
  } else if (forma == 0) {
    // Cash rounded up to the next ten reais gives change.
    const std::int64_t pago = (vNF / 1000 + 1) * 1000;
    troco = pago - vNF;
    e.Campo("indPag", "0");
    e.Campo("tPag", "01");
    e.Valor("vPag", pago);
  } else {
    e.Campo("indPag", "0");
    e.Campo("tPag", forma == 1 ? "03" : forma == 2 ? "04" : "17");
    e.Valor("vPag", vNF);
    if (forma != 3) {
      e.Abrir("card");
      e.Campo("tpIntegra", "2");
      e.Fechar("card");
    }
  }
  e.Fechar("detPag");
  if (troco >= 0) e.Valor("vTroco", troco);
  e.Fechar("pag");
}

}  // namespace

void EscreverPagamento(Escrita& e, const Nota& nota, std::int64_t vNF) {
  if (!nota.NFCe && !nota.Devolucao && vNF > 0 && e.Chance(60)) {
    EscreverBoleto(e, nota, vNF);
  } else {
    EscreverPagamentoAVista(e, nota, vNF);
  }
}

}  // namespace tavolux::gerador
