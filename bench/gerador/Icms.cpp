// The ICMS group of an item. Every group is written by one writer that follows
// a table: which blocks of the layout the group carries, in layout order.
#include <cstdint>

#include "gerador/Item.h"

namespace tavolux::gerador {
namespace {

// Blocks of an ICMS group, in the order they appear inside it.
enum Bloco : unsigned {
  kOrigemImportada = 1 << 0,  // orig 1 for imported goods (else always 0)
  kProprio = 1 << 1,          // modBC, vBC, pICMS, vICMS
  kReducaoSorteada = 1 << 2,  // pRedBC of 33.33% or 61.11% before vBC
  kReducao20 = 1 << 3,        // pRedBC of 20% before vBC
  kFcp = 1 << 4,              // pFCP, vFCP (sometimes)
  kSt = 1 << 5,               // tax substitution charged by this note
  kStRetido = 1 << 6,         // tax substitution charged before (sometimes)
  kDesoneracao = 1 << 7,      // vICMSDeson, motDesICMS (sometimes)
  kCreditoSN = 1 << 8,        // pCredSN, vCredICMSSN
  kLido = 1 << 9,             // a reader takes its CST
  kFcpComBase = 1 << 10,      // vBCFCP, pFCP, vFCP where kFcp stands (sometimes; varied items)
};

struct Regra {
  const char* Elemento;
  const char* Codigo;  // CST or CSOSN; nullptr when drawn
  unsigned Blocos;
};

// Indexed by Grupo.
const Regra kRegras[] = {
    {"ICMS00", "00", kOrigemImportada | kProprio | kFcp | kLido},
    {"ICMS10", "10", kProprio | kFcpComBase | kSt},
    {"ICMS20", "20", kProprio | kReducaoSorteada | kFcpComBase | kDesoneracao},
    {"ICMS40", nullptr, kDesoneracao | kLido},
    {"ICMS60", "60", kStRetido | kLido},
    {"ICMS70", "70", kProprio | kReducao20 | kFcpComBase | kSt | kDesoneracao | kLido},
    {"ICMSSN101", "101", kCreditoSN},
    {"ICMSSN102", nullptr, 0},
    {"ICMSSN500", "500", 0},
    {"ICMS90", "90", kOrigemImportada | kProprio | kFcpComBase | kSt},
    {"ICMSSN900", "900", kProprio | kSt | kCreditoSN},
};

bool SimplesNacional(Grupo g) {
  return g == Grupo::SN101 || g == Grupo::SN102 || g == Grupo::SN500 || g == Grupo::SN900;
}

// The two groups whose code is drawn: ICMS40 (40, 41 or 50) and ICMSSN102
// (102 or 400; varied items also 103 and 300).
const char* SortearCodigo(Escrita& e, const Nota& nota, Grupo g) {
  if (g == Grupo::ICMS40) {
    const auto cst = e.Entre(0, 2);
    return cst == 0 ? "40" : cst == 1 ? "41" : "50";
  }
  if (nota.Ampliada) {
    const auto csosn = e.Entre(0, 9);
    return csosn < 6 ? "102" : csosn < 7 ? "103" : csosn < 8 ? "300" : "400";
  }
  return e.Chance(80) ? "102" : "400";
}

void EscreverProprio(Escrita& e, unsigned blocos, Item& item) {
  e.Campo("modBC", "3");
  std::int64_t reducao = 0;
  if (blocos & kReducaoSorteada) reducao = e.Chance(50) ? 3333 : 6111;
  if (blocos & kReducao20) reducao = 2000;
  if (reducao) e.Decimal4("pRedBC", reducao);
  item.vBC = item.Base * (10000 - reducao) / 10000;
  item.vICMS = item.vBC * item.Aliquota / 10000;
  e.Valor("vBC", item.vBC);
  Anotar(e, item, &ItemGerado::BaseIcms);
  e.Decimal4("pICMS", item.Aliquota);
  Anotar(e, item, &ItemGerado::AliquotaIcms);
  e.Valor("vICMS", item.vICMS);
  Anotar(e, item, &ItemGerado::ValorIcms);
}

void EscreverFcp(Escrita& e, const Item& item, Totais& t) {
  if (!e.Chance(20)) return;
  const std::int64_t vFCP = item.vBC * 200 / 10000;
  e.Decimal4("pFCP", 200);
  e.Valor("vFCP", vFCP);
  Anotar(e, item, &ItemGerado::ValorFcp);
  t.vFCP += vFCP;
}

// The poverty fund on the item's own base, as the groups with a reduced or
// substituted base write it: 1% or 2%, rounded to the cent.
void EscreverFcpComBase(Escrita& e, const Item& item, Totais& t) {
  if (!e.Chance(25)) return;
  const std::int64_t pFCP = e.Chance(50) ? 100 : 200;
  const std::int64_t vFCP = (item.vBC * pFCP + 5000) / 10000;
  e.Valor("vBCFCP", item.vBC);
  e.Decimal4("pFCP", pFCP);
  e.Valor("vFCP", vFCP);
  Anotar(e, item, &ItemGerado::ValorFcp);
  t.vFCP += vFCP;
}

// The substitute's base adds a drawn margin to the item's base; the tax due
// is the internal rate on it less the ICMS of the operation itself.
void EscreverSt(Escrita& e, const Condicoes& c, const Item& item, Totais& t) {
  const std::int64_t mva = e.Entre(3000, 7000);
  const std::int64_t vBCST = item.Base * (10000 + mva) / 10000;
  std::int64_t vST = vBCST * c.AliquotaInterna / 10000 - item.vICMS;
  if (vST < 0) vST = 0;
  e.Campo("modBCST", "4");
  e.Decimal4("pMVAST", mva);
  e.Valor("vBCST", vBCST);
  Anotar(e, item, &ItemGerado::BaseIcmsSt);
  e.Decimal4("pICMSST", c.AliquotaInterna);
  Anotar(e, item, &ItemGerado::AliquotaIcmsSt);
  e.Valor("vICMSST", vST);
  Anotar(e, item, &ItemGerado::ValorIcmsSt);
  t.vBCST += vBCST;
  t.vST += vST;
  if (e.Chance(30)) {
    const std::int64_t vFCPST = vBCST * 200 / 10000;
    e.Valor("vBCFCPST", vBCST);
    e.Decimal4("pFCPST", 200);
    e.Valor("vFCPST", vFCPST);
    Anotar(e, item, &ItemGerado::ValorFcpSt);
    t.vFCPST += vFCPST;
  }
}

// Tax substitution paid earlier in the chain: informative, only its FCP
// reaches the note's totals.
void EscreverStRetido(Escrita& e, const Condicoes& c, const Item& item, Totais& t) {
  if (!e.Chance(50)) return;
  const std::int64_t vBCSTRet = item.Base * 14000 / 10000;
  const std::int64_t vICMSSubstituto = item.Base * c.AliquotaInterna / 10000;
  e.Valor("vBCSTRet", vBCSTRet);
  e.Decimal4("pST", c.AliquotaInterna);
  e.Valor("vICMSSubstituto", vICMSSubstituto);
  e.Valor("vICMSSTRet", vBCSTRet * c.AliquotaInterna / 10000 - vICMSSubstituto);
  if (e.Chance(60)) {
    const std::int64_t vFCPSTRet = vBCSTRet * 200 / 10000;
    e.Valor("vBCFCPSTRet", vBCSTRet);
    e.Decimal4("pFCPSTRet", 200);
    e.Valor("vFCPSTRet", vFCPSTRet);
    t.vFCPSTRet += vFCPSTRet;
  }
}

// The ICMS waived on the part of the base that is not taxed.
void EscreverDesoneracao(Escrita& e, Item& item) {
  if (!e.Chance(30)) return;
  item.vICMSDeson = (item.Base - item.vBC) * item.Aliquota / 10000;
  e.Valor("vICMSDeson", item.vICMSDeson);
  e.Campo("motDesICMS", "9");
}

}  // namespace

const char* EscreverIcms(Escrita& e, const Nota& nota, const Condicoes& c, Item& item, Totais& t) {
  const Regra& regra = kRegras[static_cast<int>(item.G)];
  const unsigned blocos = regra.Blocos;
  const char* codigo = regra.Codigo ? regra.Codigo : SortearCodigo(e, nota, item.G);
  e.Abrir("ICMS");
  e.Abrir(regra.Elemento);
  e.Campo("orig", (blocos & kOrigemImportada) && nota.Importacao ? "1" : "0");
  Anotar(e, item, &ItemGerado::Origem);
  e.Campo(SimplesNacional(item.G) ? "CSOSN" : "CST", codigo);
  Anotar(e, item, &ItemGerado::CstIcms);
  if (blocos & kProprio) EscreverProprio(e, blocos, item);
  if (blocos & kFcp) EscreverFcp(e, item, t);
  if ((blocos & kFcpComBase) && nota.Ampliada) EscreverFcpComBase(e, item, t);
  if (blocos & kSt) EscreverSt(e, c, item, t);
  if (blocos & kStRetido) EscreverStRetido(e, c, item, t);
  if (blocos & kDesoneracao) EscreverDesoneracao(e, item);
  if (blocos & kCreditoSN) {
    e.Decimal4("pCredSN", 256);
    e.Valor("vCredICMSSN", item.Base * 256 / 10000);
  }
  e.Fechar(regra.Elemento);
  e.Fechar("ICMS");
  t.vBC += item.vBC;
  t.vICMS += item.vICMS;
  t.vICMSDeson += item.vICMSDeson;
  return blocos & kLido ? codigo : "";
}

}  // namespace tavolux::gerador
