// The taxes of an item after its ICMS: IPI, II, PIS and COFINS, the
// interstate ICMS difference, and the IPI returned by a return of goods.
#include <cstdint>

#include "gerador/Item.h"

namespace tavolux::gerador {
namespace {

// Element names of one of the two contributions written alike.
struct Contribuicao {
  const char* Grupo;
  const char* Outras;    // the "other operations" group
  const char* Aliquota;  // the rate group
  const char* Percentual;
  const char* Valor;
};

const Contribuicao kPis{"PIS", "PISOutr", "PISAliq", "pPIS", "vPIS"};
const Contribuicao kCofins{"COFINS", "COFINSOutr", "COFINSAliq", "pCOFINS", "vCOFINS"};

void EscreverContribuicao(Escrita& e, const Contribuicao& nomes, bool outras, const char* cst,
                          std::int64_t base, std::int64_t percentual, std::int64_t valor) {
  const char* grupo = outras ? nomes.Outras : nomes.Aliquota;
  e.Abrir(nomes.Grupo);
  e.Abrir(grupo);
  e.Campo("CST", cst);
  e.Valor("vBC", percentual ? base : 0);
  e.Decimal4(nomes.Percentual, percentual);
  e.Valor(nomes.Valor, valor);
  e.Fechar(grupo);
  e.Fechar(nomes.Grupo);
}

}  // namespace

void EscreverIpi(Escrita& e, const Nota& nota, const Item& item, Totais& t) {
  if (nota.NFCe || !nota.Emit->Industria || nota.Devolucao) return;
  e.Abrir("IPI");
  e.Campo("cEnq", "999");
  if (e.Chance(70)) {
    const std::int64_t pIPI = e.Chance(50) ? 500 : 1000;
    const std::int64_t vIPI = item.vProd * pIPI / 10000;
    e.Abrir("IPITrib");
    e.Campo("CST", "50");
    e.Valor("vBC", item.vProd);
    e.Decimal4("pIPI", pIPI);
    e.Valor("vIPI", vIPI);
    e.Fechar("IPITrib");
    t.vIPI += vIPI;
  } else {
    e.Abrir("IPINT");
    e.Campo("CST", "53");
    e.Fechar("IPINT");
  }
  e.Fechar("IPI");
}

void EscreverII(Escrita& e, const Nota& nota, const Item& item, Totais& t) {
  if (!nota.Importacao) return;
  const std::int64_t vII = item.vProd * 1400 / 10000;
  e.Abrir("II");
  e.Valor("vBC", item.vProd);
  e.Valor("vDespAdu", 0);
  e.Valor("vII", vII);
  e.Valor("vIOF", 0);
  e.Fechar("II");
  t.vII += vII;
}

// An aliquot group for regime normal sales most of the time, otherwise the
// "other operations" group. Lucro real pays 1.65% / 7.60%, lucro presumido
// 0.65% / 3.00%, Simples Nacional nothing on the item.
const char* EscreverPisCofins(Escrita& e, const Nota& nota, const Condicoes& c, const Item& item,
                              Totais& t) {
  const bool simples = nota.Emit->Crt == 1;
  const bool outras = simples ? true : e.Chance(25);
  const std::int64_t pPis = simples ? 0 : c.LucroReal ? 165 : 65;
  const std::int64_t pCofins = simples ? 0 : c.LucroReal ? 760 : 300;
  const std::int64_t vPIS = item.Base * pPis / 10000, vCOFINS = item.Base * pCofins / 10000;
  const char* cst = "01";
  if (outras) cst = simples ? (e.Chance(70) ? "99" : "49") : "49";
  EscreverContribuicao(e, kPis, outras, cst, item.Base, pPis, vPIS);
  EscreverContribuicao(e, kCofins, outras, cst, item.Base, pCofins, vCOFINS);
  t.vPIS += vPIS;
  t.vCOFINS += vCOFINS;
  return outras ? cst : "";
}

// The difference between the destination's internal rate (18%) and the
// interstate rate, shared between the two states, plus the destination's
// poverty fund.
void EscreverIcmsUFDest(Escrita& e, const Nota& nota, const Condicoes& c, const Item& item,
                        Totais& t) {
  if (!nota.Consumidor || !nota.Interestadual || item.vBC <= 0) return;
  const std::int64_t pFcpDestino = e.Chance(50) ? 200 : 0;
  const std::int64_t difal = item.vBC * (1800 - c.Aliquota) / 10000;
  const std::int64_t vICMSUFDest = difal * c.PartilhaDestino / 10000;
  const std::int64_t vFCPUFDest = item.vBC * pFcpDestino / 10000;
  e.Abrir("ICMSUFDest");
  e.Valor("vBCUFDest", item.vBC);
  e.Valor("vBCFCPUFDest", item.vBC);
  e.Decimal4("pFCPUFDest", pFcpDestino);
  e.Decimal4("pICMSUFDest", 1800);
  e.Valor("pICMSInter", c.Aliquota);
  e.Decimal4("pICMSInterPart", c.PartilhaDestino);
  e.Valor("vFCPUFDest", vFCPUFDest);
  e.Valor("vICMSUFDest", vICMSUFDest);
  e.Valor("vICMSUFRemet", difal - vICMSUFDest);
  e.Fechar("ICMSUFDest");
  t.vICMSUFDest += vICMSUFDest;
  t.vICMSUFRemet += difal - vICMSUFDest;
  t.vFCPUFDest += vFCPUFDest;
}

void EscreverImpostoDevol(Escrita& e, const Nota& nota, const Item& item, Totais& t) {
  if (!nota.Devolucao) return;
  const std::int64_t vIPIDevol = item.vProd * 1000 / 10000;
  e.Abrir("impostoDevol");
  e.Valor("pDevol", 10000);
  e.Abrir("IPI");
  e.Valor("vIPIDevol", vIPIDevol);
  e.Fechar("IPI");
  e.Fechar("impostoDevol");
  t.vIPIDevol += vIPIDevol;
}

}  // namespace tavolux::gerador
