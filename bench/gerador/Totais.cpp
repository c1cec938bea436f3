// The total group (ICMSTot) of a generated note and the note's value.
#include <cstdint>

#include "gerador/Nota.h"

namespace tavolux::gerador {
namespace {

struct CampoTotal {
  const char* Nome;
  std::int64_t Totais::*Valor;
  bool Lido;  // one of the 21 totals a reader takes
};

// In ICMSTot order.
const CampoTotal kCampos[] = {
    {"vBC", &Totais::vBC, true},
    {"vICMS", &Totais::vICMS, true},
    {"vICMSDeson", &Totais::vICMSDeson, true},
    {"vFCPUFDest", &Totais::vFCPUFDest, false},
    {"vICMSUFDest", &Totais::vICMSUFDest, true},
    {"vICMSUFRemet", &Totais::vICMSUFRemet, true},
    {"vFCP", &Totais::vFCP, true},
    {"vBCST", &Totais::vBCST, true},
    {"vST", &Totais::vST, true},
    {"vFCPST", &Totais::vFCPST, true},
    {"vFCPSTRet", &Totais::vFCPSTRet, true},
    {"vProd", &Totais::vProd, true},
    {"vFrete", &Totais::vFrete, true},
    {"vSeg", &Totais::vSeg, true},
    {"vDesc", &Totais::vDesc, true},
    {"vII", &Totais::vII, true},
    {"vIPI", &Totais::vIPI, true},
    {"vIPIDevol", &Totais::vIPIDevol, true},
    {"vPIS", &Totais::vPIS, true},
    {"vCOFINS", &Totais::vCOFINS, true},
    {"vOutro", &Totais::vOutro, true},
    {"vNF", &Totais::vNF, true},
    {"vTotTrib", &Totais::vTotTrib, false},
};

}  // namespace

std::int64_t ValorDaNota(const Totais& t) {
  return t.vProd - t.vDesc - t.vICMSDeson + t.vST + t.vFCPST + t.vFrete + t.vSeg + t.vOutro +
         t.vII + t.vIPI + t.vIPIDevol;
}

void EscreverTotal(Escrita& e, const Totais& t) {
  e.Abrir("total");
  e.Abrir("ICMSTot");
  for (const CampoTotal& campo : kCampos) e.Valor(campo.Nome, t.*campo.Valor);
  e.Fechar("ICMSTot");
  e.Fechar("total");
}

void PreencherTotais(NotaGerada& gerada, const Totais& t) {
  std::size_t i = 8;
  for (const CampoTotal& campo : kCampos) {
    if (campo.Lido) gerada.Campos[i++] = Centesimos(t.*campo.Valor);
  }
}

}  // namespace tavolux::gerador
