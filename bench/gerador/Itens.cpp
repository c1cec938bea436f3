// The items (det) of a generated note: product, quantity and price, the
// note's freight, insurance, other costs and discount spread over them, and
// their taxes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gerador/Item.h"
#include "gerador/Nota.h"

namespace tavolux::gerador {
namespace {

Grupo SortearGrupo(Escrita& e, const Nota& nota, const Produto& p) {
  const auto r = e.Entre(0, 99);
  if (nota.Emit->Crt == 1) return r < 60 ? Grupo::SN102 : r < 80 ? Grupo::SN101 : Grupo::SN500;
  if (nota.NFCe) {
    return r < 45 ? Grupo::ICMS00 : r < 55 ? Grupo::ICMS20 : r < 70 ? Grupo::ICMS40 : Grupo::ICMS60;
  }
  // Products under tax substitution (those with a CEST) carry it.
  if (p.Cest[0] != '\0') return r < 35 ? Grupo::ICMS10 : r < 65 ? Grupo::ICMS70 : Grupo::ICMS60;
  return r < 40   ? Grupo::ICMS00
         : r < 55 ? Grupo::ICMS20
         : r < 70 ? Grupo::ICMS40
         : r < 80 ? Grupo::ICMS60
         : r < 90 ? Grupo::ICMS70
                  : Grupo::ICMS10;
}

const char* Cfop(const Nota& nota, Grupo g) {
  const bool fora = nota.Interestadual;
  if (nota.Devolucao) return fora ? "2202" : "1202";
  if (nota.Importacao) return "3102";
  if (g == Grupo::ICMS60 || g == Grupo::SN500) return fora ? "6405" : "5405";
  return fora ? "6102" : "5102";
}

Item SortearItem(Escrita& e, const Nota& nota, const Condicoes& c, int n) {
  Item item;
  item.N = n;
  item.P = &Produtos()[static_cast<std::size_t>(nota.Emit->Produtos[e.Entre(0, 5)])];
  item.Quantidade =
      item.P->Fracionado ? e.Entre(2500, 120000) : e.Entre(1, nota.NFCe ? 6 : 40) * 10000;
  item.Unitario = e.Entre(item.P->PrecoMinimo, item.P->PrecoMaximo);
  item.vProd = (item.Quantidade * item.Unitario + 5000) / 10000;
  item.vFrete = n == 1 ? c.Frete : 0;
  item.vSeg = n == 1 ? c.Seguro : 0;
  item.vOutro = n == 1 ? c.Outras : 0;
  item.vDesc = item.vProd * c.DescontoPorMil / 1000;
  item.G = SortearGrupo(e, nota, *item.P);
  item.Cfop = Cfop(nota, item.G);
  item.Aliquota = c.Aliquota;
  item.Base = item.vProd + item.vFrete + item.vSeg + item.vOutro - item.vDesc;
  return item;
}

// Varied items: Simples Nacional issuers draw the four CSOSN groups; an
// NFC-e the groups a consumer sale carries; products under tax substitution
// (those with a CEST) and fuels the groups of substitution.
Grupo SortearGrupoVariado(Escrita& e, const Nota& nota, const Produto& p) {
  const auto r = e.Entre(0, 99);
  if (nota.Emit->Crt == 1) {
    if (p.Combustivel) return Grupo::SN500;
    return r < 45 ? Grupo::SN102 : r < 65 ? Grupo::SN101 : r < 85 ? Grupo::SN500 : Grupo::SN900;
  }
  if (p.Combustivel) return Grupo::ICMS60;
  if (nota.NFCe) {
    return r < 45 ? Grupo::ICMS00 : r < 55 ? Grupo::ICMS20 : r < 70 ? Grupo::ICMS40 : Grupo::ICMS60;
  }
  if (p.Cest[0] != '\0') {
    return r < 30 ? Grupo::ICMS10 : r < 50 ? Grupo::ICMS70 : r < 85 ? Grupo::ICMS60 : Grupo::ICMS90;
  }
  return r < 35   ? Grupo::ICMS00
         : r < 48 ? Grupo::ICMS20
         : r < 62 ? Grupo::ICMS40
         : r < 72 ? Grupo::ICMS60
         : r < 80 ? Grupo::ICMS70
         : r < 88 ? Grupo::ICMS10
                  : Grupo::ICMS90;
}

// The item's own ICMS rate: the interstate 7% or 12%; inside the state
// mostly the state's rate, else the reduced (7%, 12%) or higher ones
// (17%, 18%, 20.5%).
std::int64_t SortearAliquota(Escrita& e, const Nota& nota, const Condicoes& c) {
  static const std::int64_t kInternas[] = {700, 1200, 1700, 1800, 2050};
  if (nota.Interestadual) return e.Chance(50) ? 700 : 1200;
  if (e.Chance(60)) return c.AliquotaInterna;
  return kInternas[e.Entre(0, 4)];
}

// A return takes back sales (1202, or 1411 for goods under substitution);
// a sale is the industry's own production (5101), goods bought for resale
// (5102), under substitution as the substitute (5403) or the substituted
// (5405), or a bonus (5910); 6xxx and 2xxx outside the state.
const char* CfopVariado(Escrita& e, const Nota& nota, Grupo g) {
  const bool fora = nota.Interestadual;
  const bool substituida = g == Grupo::ICMS60 || g == Grupo::SN500;
  if (nota.Devolucao) {
    if (substituida) return fora ? "2411" : "1411";
    return fora ? "2202" : "1202";
  }
  if (nota.Importacao) return "3102";
  if (substituida) return fora ? "6405" : "5405";
  if (g == Grupo::ICMS10 || g == Grupo::ICMS70) return fora ? "6403" : "5403";
  const auto r = e.Entre(0, 99);
  if (r < 5) return fora ? "6910" : "5910";
  if (nota.Emit->Industria && r < 75) return fora ? "6101" : "5101";
  return fora ? "6102" : "5102";
}

// A varied item: quantities with four decimals, some prices with four, its
// own costs, group, rate and CFOP. vProd is quantity times price rounded
// to the cent.
Item SortearItemVariado(Escrita& e, const Nota& nota, const Condicoes& c, int n) {
  Item item;
  item.N = n;
  if (e.Chance(4)) {
    const auto combustiveis = Combustiveis();
    item.P = &combustiveis[static_cast<std::size_t>(
        e.Entre(0, static_cast<std::int64_t>(combustiveis.size()) - 1))];
  } else {
    item.P = &Produtos()[static_cast<std::size_t>(nota.Emit->Produtos[e.Entre(0, 5)])];
  }
  const Produto& p = *item.P;
  if (p.Fracionado) {
    item.Quantidade = e.Entre(2500, p.Combustivel ? 5000000 : 1200000);
  } else {
    item.Quantidade = (e.Chance(5) ? e.Entre(41, 999) : e.Entre(1, nota.NFCe ? 6 : 40)) * 10000;
  }
  // Ten-thousandths of a real now and then (a price per unit taken from a
  // box's price), else cents.
  item.UnitarioFino = e.Chance(30) ? e.Entre(p.PrecoMinimo * 100, p.PrecoMaximo * 100) * 1000000
                                   : e.Entre(p.PrecoMinimo, p.PrecoMaximo) * 100000000;
  item.Unitario = item.UnitarioFino / 100000000;
  const __int128 exato = static_cast<__int128>(item.Quantidade) * item.UnitarioFino;
  const __int128 centavo = 1000000000000;  // 10^-14 units in a cent
  item.vProd = static_cast<std::int64_t>((exato + centavo / 2) / centavo);
  if (!nota.NFCe && e.Chance(c.ChanceFrete)) item.vFrete = item.vProd * e.Entre(10, 80) / 1000;
  if (!nota.NFCe && e.Chance(c.ChanceSeguro)) item.vSeg = item.vProd * e.Entre(2, 10) / 1000;
  if (e.Chance(c.ChanceOutras)) item.vOutro = e.Entre(100, 3000);
  if (e.Chance(25)) item.vDesc = item.vProd * e.Entre(10, 100) / 1000;
  item.G = SortearGrupoVariado(e, nota, p);
  item.Aliquota = SortearAliquota(e, nota, c);
  item.Cfop = CfopVariado(e, nota, item.G);
  item.Base = item.vProd + item.vFrete + item.vSeg + item.vOutro - item.vDesc;
  return item;
}

// The import declaration of an imported item.
void EscreverDI(Escrita& e, const Nota& nota, const Item& item) {
  e.Abrir("DI");
  e.Numero("nDI", static_cast<std::uint64_t>(e.Entre(1000000000, 9999999999)));
  e.Dia("dDI", nota.Emissao);
  e.Campo("xLocDesemb", "Porto de Santos");
  e.Campo("UFDesemb", "SP");
  // The layout asks for the clearance date; the usual items lack it, and
  // adding it would change their bytes.
  if (nota.Ampliada) e.Dia("dDesemb", nota.Emissao);
  e.Campo("tpViaTransp", "1");
  e.Campo("tpIntermedio", "1");
  e.Campo("cExportador", "EXP-0042");
  e.Abrir("adi");
  e.Campo("nAdicao", "1");
  e.Numero("nSeqAdic", static_cast<std::uint64_t>(item.N));
  e.Campo("cFabricante", "FAB-0042");
  e.Fechar("adi");
  e.Fechar("DI");
}

// The quantity and the unit price as written: the usual items cut the
// quantity to two decimals and price in cents; varied ones keep all digits.
void EscreverQuantidadeEPreco(Escrita& e, const Item& item, const char* quantidade,
                              const char* unitario, bool ampliada) {
  if (ampliada) {
    e.Decimal(quantidade, item.Quantidade, 4);
  } else {
    e.Decimal4(quantidade, item.Quantidade / 100);
  }
  Anotar(e, item, &ItemGerado::Quantidade);
  if (ampliada) {
    e.Decimal(unitario, item.UnitarioFino, 10);
  } else {
    e.Decimal10(unitario, item.Unitario);
  }
  Anotar(e, item, &ItemGerado::ValorUnitario);
}

void EscreverProd(Escrita& e, const Nota& nota, const Item& item) {
  const Produto& p = *item.P;
  e.Abrir("prod");
  e.Numero("cProd", static_cast<std::uint64_t>(1000 + (&p - Produtos().data()) * 37));
  Anotar(e, item, &ItemGerado::Codigo);
  e.Campo("cEAN", "SEM GTIN");
  e.Campo("xProd", p.Descricao);
  if (item.Gabarito) item.Gabarito->Descricao = p.Descricao;
  e.Campo("NCM", p.Ncm);
  Anotar(e, item, &ItemGerado::Ncm);
  if (p.Cest[0] != '\0') {
    e.Campo("CEST", p.Cest);
    Anotar(e, item, &ItemGerado::Cest);
  }
  e.Campo("CFOP", item.Cfop);
  Anotar(e, item, &ItemGerado::Cfop);
  e.Campo("uCom", p.Unidade);
  Anotar(e, item, &ItemGerado::Unidade);
  EscreverQuantidadeEPreco(e, item, "qCom", "vUnCom", nota.Ampliada);
  e.Valor("vProd", item.vProd);
  Anotar(e, item, &ItemGerado::ValorProduto);
  e.Campo("cEANTrib", "SEM GTIN");
  e.Campo("uTrib", p.Unidade);
  if (nota.Ampliada) {
    e.Decimal("qTrib", item.Quantidade, 4);
    e.Decimal("vUnTrib", item.UnitarioFino, 10);
  } else {
    e.Decimal4("qTrib", item.Quantidade / 100);
    e.Decimal10("vUnTrib", item.Unitario);
  }
  const struct {
    const char* Nome;
    std::int64_t Valor;
    std::string ItemGerado::*Campo;
  } despesas[] = {{"vFrete", item.vFrete, &ItemGerado::Frete},
                  {"vSeg", item.vSeg, &ItemGerado::Seguro},
                  {"vDesc", item.vDesc, &ItemGerado::Desconto},
                  {"vOutro", item.vOutro, &ItemGerado::OutrasDespesas}};
  for (const auto& despesa : despesas) {
    if (despesa.Valor == 0) continue;
    e.Valor(despesa.Nome, despesa.Valor);
    Anotar(e, item, despesa.Campo);
  }
  e.Campo("indTot", "1");
  if (nota.Importacao) EscreverDI(e, nota, item);
  e.Fechar("prod");
}

// imposto; returns the CST a reader takes from the item: its ICMS group's,
// else the PISOutr one, else "".
const char* EscreverImposto(Escrita& e, const Nota& nota, const Condicoes& c, Item& item,
                            Totais& t) {
  e.Abrir("imposto");
  const std::int64_t vTotTrib = item.Base * e.Entre(1500, 3500) / 10000;
  e.Valor("vTotTrib", vTotTrib);
  t.vTotTrib += vTotTrib;
  const char* cst_icms = EscreverIcms(e, nota, c, item, t);
  EscreverIpi(e, nota, item, t);
  EscreverII(e, nota, item, t);
  const char* cst_pis = nota.Ampliada ? EscreverPisCofinsVariados(e, nota, c, item, t)
                                      : EscreverPisCofins(e, nota, c, item, t);
  EscreverIcmsUFDest(e, nota, c, item, t);
  if (nota.Reforma) EscreverReforma(e, nota, item, t);
  e.Fechar("imposto");
  return cst_icms[0] != '\0' ? cst_icms : cst_pis;
}

}  // namespace

Condicoes SortearCondicoes(Escrita& e, const Nota& nota) {
  Condicoes c;
  c.Itens = e.Chance(60) ? 1 : static_cast<int>(e.Entre(2, nota.NFCe ? 8 : 5));
  c.Frete = !nota.NFCe && e.Chance(35) ? e.Entre(1500, 25000) : 0;
  c.Seguro = !nota.NFCe && e.Chance(10) ? e.Entre(500, 8000) : 0;
  c.Outras = e.Chance(8) ? e.Entre(100, 3000) : 0;
  c.DescontoPorMil = e.Chance(25) ? static_cast<int>(e.Entre(10, 100)) : 0;
  c.LucroReal = nota.Emit->Industria || nota.IndiceEmitente % 2 == 0;
  c.AliquotaInterna = std::string_view(nota.Emit->Uf) == "RS" ? 1700 : 1800;
  c.Aliquota = nota.Interestadual ? 1200 : c.AliquotaInterna;
  // The share of the interstate difference owed to the sender's state fell
  // to zero in 2019; in 2018 it was 20%.
  c.PartilhaDestino = nota.Emissao.Ano == 2018 ? 8000 : 10000;
  return c;
}

Condicoes SortearCondicoesVariadas(Escrita& e, const Nota& nota, int minimo, int maximo) {
  Condicoes c;
  if (maximo > 0) {
    c.Itens = static_cast<int>(e.Entre(minimo, maximo));
  } else {
    c.Itens = e.Chance(60) ? 1 : static_cast<int>(e.Entre(2, nota.NFCe ? 8 : 5));
  }
  c.ChanceFrete = e.Chance(35) ? static_cast<int>(e.Entre(20, 100)) : 0;
  c.ChanceSeguro = e.Chance(10) ? static_cast<int>(e.Entre(20, 60)) : 0;
  c.ChanceOutras = e.Chance(10) ? static_cast<int>(e.Entre(10, 40)) : 0;
  c.LucroReal = nota.Emit->Industria || nota.IndiceEmitente % 2 == 0;
  c.AliquotaInterna = std::string_view(nota.Emit->Uf) == "RS" ? 1700 : 1800;
  c.Aliquota = nota.Interestadual ? 1200 : c.AliquotaInterna;
  c.PartilhaDestino = nota.Emissao.Ano == 2018 ? 8000 : 10000;
  return c;
}

Totais EscreverItens(Escrita& e, const Nota& nota, const Condicoes& c, std::string& cst_da_leitura,
                     std::vector<ItemGerado>* itens) {
  Totais t;
  std::string& s = e.Saida();
  if (itens) itens->clear();
  for (int n = 1; n <= c.Itens; ++n) {
    Item item = nota.Ampliada ? SortearItemVariado(e, nota, c, n) : SortearItem(e, nota, c, n);
    if (itens) {
      item.Gabarito = &itens->emplace_back();
      item.Gabarito->Item = std::to_string(n);
    }
    s += "<det nItem=\"";
    AnexarInteiro(s, static_cast<std::uint64_t>(n));
    s += "\">";
    EscreverProd(e, nota, item);
    const Totais antes = t;
    const char* cst = EscreverImposto(e, nota, c, item, t);
    EscreverImpostoDevol(e, nota, item, t);
    if (n == 1) cst_da_leitura = cst;
    if (nota.Reforma) {
      // The item's part of vNFTot: what it adds to vNF, and its reform taxes.
      Totais parte;
      parte.vProd = item.vProd;
      parte.vDesc = item.vDesc;
      parte.vFrete = item.vFrete;
      parte.vSeg = item.vSeg;
      parte.vOutro = item.vOutro;
      parte.vICMSDeson = t.vICMSDeson - antes.vICMSDeson;
      parte.vST = t.vST - antes.vST;
      parte.vFCPST = t.vFCPST - antes.vFCPST;
      parte.vII = t.vII - antes.vII;
      parte.vIPI = t.vIPI - antes.vIPI;
      parte.vIPIDevol = t.vIPIDevol - antes.vIPIDevol;
      e.Valor("vItem", ValorDaNota(parte) + item.vIS + item.vIBS + item.vCBS);
    }
    e.Fechar("det");
    t.vProd += item.vProd;
    t.vFrete += item.vFrete;
    t.vSeg += item.vSeg;
    t.vOutro += item.vOutro;
    t.vDesc += item.vDesc;
  }
  return t;
}

}  // namespace tavolux::gerador
