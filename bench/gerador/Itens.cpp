// The items (det) of a generated note: product, quantity and price, the
// note's freight, insurance, other costs and discount spread over them, and
// their taxes.
#include <cstdint>
#include <string>
#include <string_view>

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

void EscreverProd(Escrita& e, const Nota& nota, const Item& item) {
  const Produto& p = *item.P;
  e.Abrir("prod");
  e.Numero("cProd", static_cast<std::uint64_t>(1000 + (&p - Produtos().data()) * 37));
  e.Campo("cEAN", "SEM GTIN");
  e.Campo("xProd", p.Descricao);
  e.Campo("NCM", p.Ncm);
  if (p.Cest[0] != '\0') e.Campo("CEST", p.Cest);
  e.Campo("CFOP", item.Cfop);
  e.Campo("uCom", p.Unidade);
  e.Decimal4("qCom", item.Quantidade / 100);
  e.Decimal10("vUnCom", item.Unitario);
  e.Valor("vProd", item.vProd);
  e.Campo("cEANTrib", "SEM GTIN");
  e.Campo("uTrib", p.Unidade);
  e.Decimal4("qTrib", item.Quantidade / 100);
  e.Decimal10("vUnTrib", item.Unitario);
  if (item.vFrete) e.Valor("vFrete", item.vFrete);
  if (item.vSeg) e.Valor("vSeg", item.vSeg);
  if (item.vDesc) e.Valor("vDesc", item.vDesc);
  if (item.vOutro) e.Valor("vOutro", item.vOutro);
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
  const char* cst_pis = EscreverPisCofins(e, nota, c, item, t);
  EscreverIcmsUFDest(e, nota, c, item, t);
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

Totais EscreverItens(Escrita& e, const Nota& nota, const Condicoes& c,
                     std::string& cst_da_leitura) {
  Totais t;
  std::string& s = e.Saida();
  for (int n = 1; n <= c.Itens; ++n) {
    Item item = SortearItem(e, nota, c, n);
    s += "<det nItem=\"";
    AnexarInteiro(s, static_cast<std::uint64_t>(n));
    s += "\">";
    EscreverProd(e, nota, item);
    const char* cst = EscreverImposto(e, nota, c, item, t);
    EscreverImpostoDevol(e, nota, item, t);
    if (n == 1) cst_da_leitura = cst;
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
