// The taxes of an item after its ICMS: IPI, II, PIS and COFINS, the
// interstate ICMS difference, and the IPI returned by a return of goods.
#include <cstdint>
#include <string>
#include <string_view>

#include "gerador/Item.h"

namespace tavolux::gerador {
namespace {

// Element names of one of the two contributions written alike.
struct Contribuicao {
  const char* Grupo;
  const char* Outras;        // the "other operations" group
  const char* Aliquota;      // the rate group
  const char* Quantidade;    // the group of an amount per unit
  const char* NaoTributada;  // the group of a CST without tax
  const char* Percentual;
  const char* Valor;
  std::string ItemGerado::*Cst;  // where the item's answer key keeps them
  std::string ItemGerado::*ValorGerado;
};

const Contribuicao kPis{"PIS",
                        "PISOutr",
                        "PISAliq",
                        "PISQtde",
                        "PISNT",
                        "pPIS",
                        "vPIS",
                        &ItemGerado::CstPis,
                        &ItemGerado::ValorPis};
const Contribuicao kCofins{"COFINS",
                           "COFINSOutr",
                           "COFINSAliq",
                           "COFINSQtde",
                           "COFINSNT",
                           "pCOFINS",
                           "vCOFINS",
                           &ItemGerado::CstCofins,
                           &ItemGerado::ValorCofins};

void EscreverContribuicao(Escrita& e, const Contribuicao& nomes, bool outras, const char* cst,
                          std::int64_t base, std::int64_t percentual, std::int64_t valor,
                          const Item& item) {
  const char* grupo = outras ? nomes.Outras : nomes.Aliquota;
  e.Abrir(nomes.Grupo);
  e.Abrir(grupo);
  e.Campo("CST", cst);
  Anotar(e, item, nomes.Cst);
  e.Valor("vBC", percentual ? base : 0);
  e.Decimal4(nomes.Percentual, percentual);
  e.Valor(nomes.Valor, valor);
  Anotar(e, item, nomes.ValorGerado);
  e.Fechar(grupo);
  e.Fechar(nomes.Grupo);
}

// How the varied items pay PIS and COFINS.
enum class FormaContribuicao { Aliquota, Quantidade, NaoTributada, Outras };

// One contribution of a varied item; returns its amount. By quantity, the
// amount per unit (four decimals) times the quantity (four decimals) is
// rounded to the cent.
std::int64_t EscreverContribuicaoVariada(Escrita& e, const Contribuicao& nomes,
                                         FormaContribuicao forma, const char* cst,
                                         std::int64_t base, std::int64_t percentual,
                                         std::int64_t por_unidade, const Item& item) {
  std::int64_t valor = 0;
  const char* grupo = forma == FormaContribuicao::Aliquota       ? nomes.Aliquota
                      : forma == FormaContribuicao::Quantidade   ? nomes.Quantidade
                      : forma == FormaContribuicao::NaoTributada ? nomes.NaoTributada
                                                                 : nomes.Outras;
  e.Abrir(nomes.Grupo);
  e.Abrir(grupo);
  e.Campo("CST", cst);
  Anotar(e, item, nomes.Cst);
  if (forma == FormaContribuicao::Quantidade) {
    valor = (item.Quantidade * por_unidade + 500000) / 1000000;
    e.Decimal("qBCProd", item.Quantidade, 4);
    e.Decimal("vAliqProd", por_unidade, 4);
  } else if (forma != FormaContribuicao::NaoTributada) {
    valor = (base * percentual + 5000) / 10000;
    e.Valor("vBC", base);
    e.Decimal4(nomes.Percentual, percentual);
  }
  if (forma != FormaContribuicao::NaoTributada) {
    e.Valor(nomes.Valor, valor);
    Anotar(e, item, nomes.ValorGerado);
  }
  e.Fechar(grupo);
  e.Fechar(nomes.Grupo);
  return valor;
}

}  // namespace

void EscreverIpi(Escrita& e, const Nota& nota, const Item& item, Totais& t) {
  if (nota.NFCe || !nota.Emit->Industria || nota.Devolucao) return;
  e.Abrir("IPI");
  e.Campo("cEnq", "999");
  if (e.Chance(70)) {
    // Varied items draw among more rates, and round to the cent.
    static const std::int64_t kAliquotas[] = {325, 500, 1000, 1500};
    const std::int64_t pIPI = nota.Ampliada ? kAliquotas[e.Entre(0, 3)] : e.Chance(50) ? 500 : 1000;
    const std::int64_t vIPI = (item.vProd * pIPI + (nota.Ampliada ? 5000 : 0)) / 10000;
    e.Abrir("IPITrib");
    e.Campo("CST", "50");
    Anotar(e, item, &ItemGerado::CstIpi);
    e.Valor("vBC", item.vProd);
    e.Decimal4("pIPI", pIPI);
    e.Valor("vIPI", vIPI);
    Anotar(e, item, &ItemGerado::ValorIpi);
    e.Fechar("IPITrib");
    t.vIPI += vIPI;
  } else {
    static const char* const kSemIpi[] = {"52", "53", "54", "55"};
    e.Abrir("IPINT");
    e.Campo("CST", nota.Ampliada ? kSemIpi[e.Entre(0, 3)] : "53");
    Anotar(e, item, &ItemGerado::CstIpi);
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
const char* EscreverPisCofins(Escrita& e, const Nota& nota, const Condicoes& c, Item& item,
                              Totais& t) {
  const bool simples = nota.Emit->Crt == 1;
  const bool outras = simples ? true : e.Chance(25);
  const std::int64_t pPis = simples ? 0 : c.LucroReal ? 165 : 65;
  const std::int64_t pCofins = simples ? 0 : c.LucroReal ? 760 : 300;
  const std::int64_t vPIS = item.Base * pPis / 10000, vCOFINS = item.Base * pCofins / 10000;
  const char* cst = "01";
  if (outras) cst = simples ? (e.Chance(70) ? "99" : "49") : "49";
  EscreverContribuicao(e, kPis, outras, cst, item.Base, pPis, vPIS, item);
  EscreverContribuicao(e, kCofins, outras, cst, item.Base, pCofins, vCOFINS, item);
  item.vPIS = vPIS;
  item.vCOFINS = vCOFINS;
  t.vPIS += vPIS;
  t.vCOFINS += vCOFINS;
  return outras ? cst : "";
}

// Regime normal: the rate groups most of the time (01, or 02 at a
// product's own rates), beverages by quantity now and then (03), untaxed
// sales (04, 06, 07) and other operations (49, 99). Simples Nacional:
// other operations (49, 99) or untaxed (07, 08).
const char* EscreverPisCofinsVariados(Escrita& e, const Nota& nota, const Condicoes& c, Item& item,
                                      Totais& t) {
  const bool simples = nota.Emit->Crt == 1;
  const auto r = e.Entre(0, 99);
  FormaContribuicao forma = FormaContribuicao::Aliquota;
  const char* cst = "01";
  std::int64_t pPis = c.LucroReal ? 165 : 65, pCofins = c.LucroReal ? 760 : 300;
  if (simples) {
    forma = r < 70 ? FormaContribuicao::Outras : FormaContribuicao::NaoTributada;
    cst = r < 50 ? "99" : r < 70 ? "49" : r < 85 ? "07" : "08";
    pPis = pCofins = 0;
  } else if (r < 10) {
    cst = "02";
    pPis = 200;
    pCofins = 960;
  } else if (r < 18 && std::string_view(item.P->Unidade) == "UN") {
    forma = FormaContribuicao::Quantidade;
    cst = "03";
  } else if (r < 30) {
    forma = FormaContribuicao::NaoTributada;
    cst = r < 22 ? "04" : r < 26 ? "06" : "07";
  } else if (r < 45) {
    forma = FormaContribuicao::Outras;
    cst = r < 38 ? "49" : "99";
  }
  // By quantity: R$ 0.0850 and R$ 0.3920 a unit.
  const std::int64_t vPIS =
      EscreverContribuicaoVariada(e, kPis, forma, cst, item.Base, pPis, 850, item);
  const std::int64_t vCOFINS =
      EscreverContribuicaoVariada(e, kCofins, forma, cst, item.Base, pCofins, 3920, item);
  item.vPIS = vPIS;
  item.vCOFINS = vCOFINS;
  t.vPIS += vPIS;
  t.vCOFINS += vCOFINS;
  return forma == FormaContribuicao::Outras ? cst : "";
}

// The difference between the destination's internal rate (18%) and the
// interstate rate, shared between the two states, plus the destination's
// poverty fund.
void EscreverIcmsUFDest(Escrita& e, const Nota& nota, const Condicoes& c, const Item& item,
                        Totais& t) {
  if (!nota.Consumidor || !nota.Interestadual || item.vBC <= 0) return;
  const std::int64_t pFcpDestino = e.Chance(50) ? 200 : 0;
  const std::int64_t difal = item.vBC * (1800 - item.Aliquota) / 10000;
  const std::int64_t vICMSUFDest = difal * c.PartilhaDestino / 10000;
  const std::int64_t vFCPUFDest = item.vBC * pFcpDestino / 10000;
  e.Abrir("ICMSUFDest");
  e.Valor("vBCUFDest", item.vBC);
  e.Valor("vBCFCPUFDest", item.vBC);
  e.Decimal4("pFCPUFDest", pFcpDestino);
  e.Decimal4("pICMSUFDest", 1800);
  e.Valor("pICMSInter", item.Aliquota);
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
