// The tax reform's groups of a note issued in 2026 (layout of NT 2025.002):
// IS and IBSCBS of each item, and the note's ISTot, IBSCBSTot and vNFTot.
// 2026 is a test year: CBS at 0.9%, the state's IBS at 0.1% and the town's
// at 0%, charged apart from vNF.
#include <cstdint>
#include <string>
#include <string_view>

#include "gerador/Item.h"

namespace tavolux::gerador {
namespace {

// Rates in hundredths of a percent.
constexpr std::int64_t kAliquotaIbsUf = 10, kAliquotaIbsMun = 0, kAliquotaCbs = 90;
// The monophasic amounts per litre of fuel, in ten-thousandths of a real.
constexpr std::int64_t kAdRemIbs = 100, kAdRemCbs = 900;

// `base` times `aliquota` hundredths of a percent, rounded to the cent.
std::int64_t Aplicar(std::int64_t base, std::int64_t aliquota) {
  return (base * aliquota + 5000) / 10000;
}

// The selective tax of the beverages it reaches: beer at 10%, soft drinks
// at 5%, on the item's base.
std::int64_t AliquotaSeletiva(const Produto& p) {
  const std::string_view ncm = p.Ncm;
  if (ncm.substr(0, 4) == "2203") return 1000;
  if (ncm.substr(0, 4) == "2202") return 500;
  return 0;
}

void EscreverIS(Escrita& e, Item& item, Totais& t) {
  const std::int64_t pIS = AliquotaSeletiva(*item.P);
  if (pIS == 0) return;
  item.vIS = Aplicar(item.Base, pIS);
  e.Abrir("IS");
  e.Campo("CSTIS", "000");
  e.Campo("cClassTribIS", "000001");
  e.Valor("vBCIS", item.Base);
  e.Decimal4("pIS", pIS);
  e.Valor("vIS", item.vIS);
  e.Fechar("IS");
  t.vIS += item.vIS;
  t.ComIS = true;
}

// gIBSCBS of a taxed item. In 2026 the base leaves out the ICMS, PIS and
// COFINS of the item.
void EscreverGrupoIbsCbs(Escrita& e, Item& item, Totais& t) {
  std::int64_t base = item.Base - item.vICMS - item.vPIS - item.vCOFINS;
  if (base < 0) base = 0;
  const std::int64_t vIBSUF = Aplicar(base, kAliquotaIbsUf);
  const std::int64_t vIBSMun = Aplicar(base, kAliquotaIbsMun);
  const std::int64_t vCBS = Aplicar(base, kAliquotaCbs);
  e.Abrir("gIBSCBS");
  e.Valor("vBC", base);
  Anotar(e, item, &ItemGerado::BaseIbsCbs);
  e.Abrir("gIBSUF");
  e.Decimal4("pIBSUF", kAliquotaIbsUf);
  Anotar(e, item, &ItemGerado::AliquotaIbsUf);
  e.Valor("vIBSUF", vIBSUF);
  Anotar(e, item, &ItemGerado::ValorIbsUf);
  e.Fechar("gIBSUF");
  e.Abrir("gIBSMun");
  e.Decimal4("pIBSMun", kAliquotaIbsMun);
  Anotar(e, item, &ItemGerado::AliquotaIbsMun);
  e.Valor("vIBSMun", vIBSMun);
  Anotar(e, item, &ItemGerado::ValorIbsMun);
  e.Fechar("gIBSMun");
  e.Valor("vIBS", vIBSUF + vIBSMun);
  e.Abrir("gCBS");
  e.Decimal4("pCBS", kAliquotaCbs);
  Anotar(e, item, &ItemGerado::AliquotaCbs);
  e.Valor("vCBS", vCBS);
  Anotar(e, item, &ItemGerado::ValorCbs);
  e.Fechar("gCBS");
  e.Fechar("gIBSCBS");
  item.vIBS = vIBSUF + vIBSMun;
  item.vCBS = vCBS;
  t.vBCIBSCBS += base;
  t.vIBSUF += vIBSUF;
  t.vIBSMun += vIBSMun;
  t.vCBS += vCBS;
  t.ComIBSCBS = true;
}

// gIBSCBSMono of a fuel: amounts per litre on the quantity.
void EscreverMonofasia(Escrita& e, const Item& item, Totais& t) {
  const std::int64_t vIBSMono = (item.Quantidade * kAdRemIbs + 500000) / 1000000;
  const std::int64_t vCBSMono = (item.Quantidade * kAdRemCbs + 500000) / 1000000;
  e.Abrir("gIBSCBSMono");
  e.Abrir("gMonoPadrao");
  e.Decimal("qBCMono", item.Quantidade, 4);
  e.Decimal("adRemIBS", kAdRemIbs, 4);
  e.Decimal("adRemCBS", kAdRemCbs, 4);
  e.Valor("vIBSMono", vIBSMono);
  e.Valor("vCBSMono", vCBSMono);
  e.Fechar("gMonoPadrao");
  e.Valor("vTotIBSMonoItem", vIBSMono);
  e.Valor("vTotCBSMonoItem", vCBSMono);
  e.Fechar("gIBSCBSMono");
  t.vIBSMono += vIBSMono;
  t.vCBSMono += vCBSMono;
  t.ComMono = true;
}

}  // namespace

void EscreverReforma(Escrita& e, const Nota& nota, Item& item, Totais& t) {
  EscreverIS(e, item, t);
  // Most items are taxed in full (CST 000); a few are immune (410) or
  // exempt (400) and carry no gIBSCBS; fuels are monophasic (620).
  const char* cst = "000";
  const char* classificacao = "000001";
  if (item.P->Combustivel) {
    cst = "620";
    classificacao = "620001";
  } else if (nota.SemIbsCbs || e.Chance(10)) {
    const bool imune = e.Chance(50);
    cst = imune ? "410" : "400";
    classificacao = imune ? "410999" : "400001";
  }
  e.Abrir("IBSCBS");
  e.Campo("CST", cst);
  Anotar(e, item, &ItemGerado::CstIbsCbs);
  e.Campo("cClassTrib", classificacao);
  Anotar(e, item, &ItemGerado::ClassificacaoTributaria);
  if (cst[0] == '0') EscreverGrupoIbsCbs(e, item, t);
  if (cst[0] == '6') EscreverMonofasia(e, item, t);
  e.Fechar("IBSCBS");
}

}  // namespace tavolux::gerador
