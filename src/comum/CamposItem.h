// The facts of one item of a note (a `det` element), one entry each: where
// the reader takes it from, the store's column, the header of the items'
// sheet and what its cell is. The item record, the store's table of items and
// that sheet's columns are made from this table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "comum/Tabela.h"

namespace tavolux {

// What an item's cell is.
enum class CelulaItem : std::uint8_t {
  Codigo,  // a code, kept as text ("00", "0102", "5102")
  Numero,  // a number that is not summed (quantity, unit price, rate, item number)
  Valor    // an amount, summed in the totals row
};

struct CampoItem {
  std::string_view Coluna;  // the store's column and the fact's name in the code
  // Its path under `det`. A part may name alternatives ("CST|CSOSN": the
  // first present), be "*" (the first child element, the one group an ICMS,
  // PIS or COFINS element holds), or, last, "@name" (an attribute of `det`).
  std::string_view Caminho;
  std::string_view Cabecalho;
  CelulaItem Celula;
};

inline constexpr auto kCamposItem = std::to_array<CampoItem>({
    // clang-format off
    {"Item", "@nItem", "Item", CelulaItem::Numero},
    {"Codigo", "prod/cProd", "Código", CelulaItem::Codigo},
    {"Descricao", "prod/xProd", "Descrição", CelulaItem::Codigo},
    {"NCM", "prod/NCM", "NCM", CelulaItem::Codigo},
    {"CEST", "prod/CEST", "CEST", CelulaItem::Codigo},
    {"CFOP", "prod/CFOP", "CFOP", CelulaItem::Codigo},
    {"Unidade", "prod/uCom", "Unidade", CelulaItem::Codigo},
    {"Quantidade", "prod/qCom", "Quantidade", CelulaItem::Numero},
    {"ValorUnitario", "prod/vUnCom", "Valor Unitário", CelulaItem::Numero},
    {"ValorProduto", "prod/vProd", "Valor do Produto", CelulaItem::Valor},
    {"Frete", "prod/vFrete", "Frete", CelulaItem::Valor},
    {"Seguro", "prod/vSeg", "Seguro", CelulaItem::Valor},
    {"Desconto", "prod/vDesc", "Desconto", CelulaItem::Valor},
    {"OutrasDespesas", "prod/vOutro", "Outras Despesas", CelulaItem::Valor},
    {"Origem", "imposto/ICMS/*/orig", "Origem", CelulaItem::Codigo},
    {"CSTICMS", "imposto/ICMS/*/CST|CSOSN", "CST/CSOSN do ICMS", CelulaItem::Codigo},
    {"BaseICMS", "imposto/ICMS/*/vBC", "Base de Cálculo do ICMS", CelulaItem::Valor},
    {"AliquotaICMS", "imposto/ICMS/*/pICMS", "Alíquota do ICMS", CelulaItem::Numero},
    {"ValorICMS", "imposto/ICMS/*/vICMS", "Valor do ICMS", CelulaItem::Valor},
    {"BaseICMSST", "imposto/ICMS/*/vBCST", "Base de Cálculo do ICMS ST", CelulaItem::Valor},
    {"AliquotaICMSST", "imposto/ICMS/*/pICMSST", "Alíquota do ICMS ST", CelulaItem::Numero},
    {"ValorICMSST", "imposto/ICMS/*/vICMSST", "Valor do ICMS ST", CelulaItem::Valor},
    {"ValorFCP", "imposto/ICMS/*/vFCP", "Valor do FCP", CelulaItem::Valor},
    {"ValorFCPST", "imposto/ICMS/*/vFCPST", "Valor do FCP ST", CelulaItem::Valor},
    {"CSTIPI", "imposto/IPI/IPITrib|IPINT/CST", "CST do IPI", CelulaItem::Codigo},
    {"ValorIPI", "imposto/IPI/IPITrib/vIPI", "Valor do IPI", CelulaItem::Valor},
    {"CSTPIS", "imposto/PIS/*/CST", "CST do PIS", CelulaItem::Codigo},
    {"ValorPIS", "imposto/PIS/*/vPIS", "Valor do PIS", CelulaItem::Valor},
    {"CSTCOFINS", "imposto/COFINS/*/CST", "CST da COFINS", CelulaItem::Codigo},
    {"ValorCOFINS", "imposto/COFINS/*/vCOFINS", "Valor da COFINS", CelulaItem::Valor},
    {"CSTIBSCBS", "imposto/IBSCBS/CST", "CST do IBS/CBS", CelulaItem::Codigo},
    {"ClassTrib", "imposto/IBSCBS/cClassTrib", "Classificação Tributária", CelulaItem::Codigo},
    {"BaseIBSCBS", "imposto/IBSCBS/gIBSCBS/vBC", "Base de Cálculo do IBS/CBS", CelulaItem::Valor},
    {"AliquotaIBSUF", "imposto/IBSCBS/gIBSCBS/gIBSUF/pIBSUF", "Alíquota do IBS da UF",
     CelulaItem::Numero},
    {"ValorIBSUF", "imposto/IBSCBS/gIBSCBS/gIBSUF/vIBSUF", "Valor do IBS da UF", CelulaItem::Valor},
    {"AliquotaIBSMun", "imposto/IBSCBS/gIBSCBS/gIBSMun/pIBSMun", "Alíquota do IBS do Município",
     CelulaItem::Numero},
    {"ValorIBSMun", "imposto/IBSCBS/gIBSCBS/gIBSMun/vIBSMun", "Valor do IBS do Município",
     CelulaItem::Valor},
    {"AliquotaCBS", "imposto/IBSCBS/gIBSCBS/gCBS/pCBS", "Alíquota da CBS", CelulaItem::Numero},
    {"ValorCBS", "imposto/IBSCBS/gIBSCBS/gCBS/vCBS", "Valor da CBS", CelulaItem::Valor},
    // clang-format on
});

inline constexpr std::size_t kQuantidadeCamposItem = kCamposItem.size();

// The index of the fact whose store column is `coluna`; a name that is not in
// the table does not compile.
consteval std::size_t CampoDoItem(std::string_view coluna) {
  return IndiceDaColuna(kCamposItem, coluna);
}

// One item: Valores[i] is the text of kCamposItem[i], "" when absent.
struct ItemNota {
  std::array<std::string, kQuantidadeCamposItem> Valores;

  std::string& operator[](std::size_t campo) { return Valores[campo]; }
  const std::string& operator[](std::size_t campo) const { return Valores[campo]; }
};

}  // namespace tavolux
