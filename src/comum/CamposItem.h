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
  int Largura;  // of its column on the items' sheet
};

inline constexpr auto kCamposItem = std::to_array<CampoItem>({
    // clang-format off
    {"Item", "@nItem", "Item", CelulaItem::Numero, 16},
    {"Codigo", "prod/cProd", "Código", CelulaItem::Codigo, 14},
    {"Descricao", "prod/xProd", "Descrição", CelulaItem::Codigo, 40},
    {"NCM", "prod/NCM", "NCM", CelulaItem::Codigo, 14},
    {"CEST", "prod/CEST", "CEST", CelulaItem::Codigo, 14},
    {"CFOP", "prod/CFOP", "CFOP", CelulaItem::Codigo, 14},
    {"Unidade", "prod/uCom", "Unidade", CelulaItem::Codigo, 14},
    {"Quantidade", "prod/qCom", "Quantidade", CelulaItem::Numero, 16},
    {"ValorUnitario", "prod/vUnCom", "Valor Unitário", CelulaItem::Numero, 16},
    {"ValorProduto", "prod/vProd", "Valor do Produto", CelulaItem::Valor, 16},
    {"Frete", "prod/vFrete", "Frete", CelulaItem::Valor, 16},
    {"Seguro", "prod/vSeg", "Seguro", CelulaItem::Valor, 16},
    {"Desconto", "prod/vDesc", "Desconto", CelulaItem::Valor, 16},
    {"OutrasDespesas", "prod/vOutro", "Outras Despesas", CelulaItem::Valor, 16},
    {"Origem", "imposto/ICMS/*/orig", "Origem", CelulaItem::Codigo, 14},
    {"CSTICMS", "imposto/ICMS/*/CST|CSOSN", "CST/CSOSN do ICMS", CelulaItem::Codigo, 14},
    {"BaseICMS", "imposto/ICMS/*/vBC", "Base de Cálculo do ICMS", CelulaItem::Valor, 16},
    {"AliquotaICMS", "imposto/ICMS/*/pICMS", "Alíquota do ICMS", CelulaItem::Numero, 16},
    {"ValorICMS", "imposto/ICMS/*/vICMS", "Valor do ICMS", CelulaItem::Valor, 16},
    {"BaseICMSST", "imposto/ICMS/*/vBCST", "Base de Cálculo do ICMS ST", CelulaItem::Valor, 16},
    {"AliquotaICMSST", "imposto/ICMS/*/pICMSST", "Alíquota do ICMS ST", CelulaItem::Numero, 16},
    {"ValorICMSST", "imposto/ICMS/*/vICMSST", "Valor do ICMS ST", CelulaItem::Valor, 16},
    {"ValorFCP", "imposto/ICMS/*/vFCP", "Valor do FCP", CelulaItem::Valor, 16},
    {"ValorFCPST", "imposto/ICMS/*/vFCPST", "Valor do FCP ST", CelulaItem::Valor, 16},
    {"CSTIPI", "imposto/IPI/IPITrib|IPINT/CST", "CST do IPI", CelulaItem::Codigo, 14},
    {"ValorIPI", "imposto/IPI/IPITrib/vIPI", "Valor do IPI", CelulaItem::Valor, 16},
    {"CSTPIS", "imposto/PIS/*/CST", "CST do PIS", CelulaItem::Codigo, 14},
    {"ValorPIS", "imposto/PIS/*/vPIS", "Valor do PIS", CelulaItem::Valor, 16},
    {"CSTCOFINS", "imposto/COFINS/*/CST", "CST da COFINS", CelulaItem::Codigo, 14},
    {"ValorCOFINS", "imposto/COFINS/*/vCOFINS", "Valor da COFINS", CelulaItem::Valor, 16},
    {"CSTIBSCBS", "imposto/IBSCBS/CST", "CST do IBS/CBS", CelulaItem::Codigo, 14},
    {"ClassTrib", "imposto/IBSCBS/cClassTrib", "Classificação Tributária", CelulaItem::Codigo, 14},
    {"BaseIBSCBS", "imposto/IBSCBS/gIBSCBS/vBC", "Base de Cálculo do IBS/CBS", CelulaItem::Valor, 16},
    {"AliquotaIBSUF", "imposto/IBSCBS/gIBSCBS/gIBSUF/pIBSUF", "Alíquota do IBS da UF",
     CelulaItem::Numero, 16},
    {"ValorIBSUF", "imposto/IBSCBS/gIBSCBS/gIBSUF/vIBSUF", "Valor do IBS da UF", CelulaItem::Valor, 16},
    {"AliquotaIBSMun", "imposto/IBSCBS/gIBSCBS/gIBSMun/pIBSMun", "Alíquota do IBS do Município",
     CelulaItem::Numero, 16},
    {"ValorIBSMun", "imposto/IBSCBS/gIBSCBS/gIBSMun/vIBSMun", "Valor do IBS do Município",
     CelulaItem::Valor, 16},
    {"AliquotaCBS", "imposto/IBSCBS/gIBSCBS/gCBS/pCBS", "Alíquota da CBS", CelulaItem::Numero, 16},
    {"ValorCBS", "imposto/IBSCBS/gIBSCBS/gCBS/vCBS", "Valor da CBS", CelulaItem::Valor, 16},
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
