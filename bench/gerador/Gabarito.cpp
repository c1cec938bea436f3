// The answer key's tables: the item columns a checker compares.
#include "gerador/GeradorNFe.h"

namespace tavolux::gerador {

// Pairs each column header with a pointer to a member of ItemGerado, so a checker can walk the
// table in one loop and read a cell as `item.*coluna.Campo` without naming the fields. The last
// value of a row tells it whether to total the column: adding up "Valor do Produto" has a meaning,
// adding up "Valor Unitário" has none.
std::span<const ColunaItem> ColunasItem() {
  using I = ItemGerado;
  // The order of the rows is the order of the columns, so moving one moves its column. Nothing
  // ties the table to ItemGerado at compile time: a new field there stays out of the comparison
  // until it gets a row.
  static const ColunaItem kColunas[] = {
      {"Item", &I::Item, false},
      {"Código", &I::Codigo, false},
      {"Descrição", &I::Descricao, false},
      {"NCM", &I::Ncm, false},
      {"CEST", &I::Cest, false},
      {"CFOP", &I::Cfop, false},
      {"Unidade", &I::Unidade, false},
      {"Quantidade", &I::Quantidade, false},
      {"Valor Unitário", &I::ValorUnitario, false},
      {"Valor do Produto", &I::ValorProduto, true},
      {"Frete", &I::Frete, true},
      {"Seguro", &I::Seguro, true},
      {"Desconto", &I::Desconto, true},
      {"Outras Despesas", &I::OutrasDespesas, true},
      {"Origem", &I::Origem, false},
      {"CST/CSOSN do ICMS", &I::CstIcms, false},
      {"Base de Cálculo do ICMS", &I::BaseIcms, true},
      {"Alíquota do ICMS", &I::AliquotaIcms, false},
      {"Valor do ICMS", &I::ValorIcms, true},
      {"Base de Cálculo do ICMS ST", &I::BaseIcmsSt, true},
      {"Alíquota do ICMS ST", &I::AliquotaIcmsSt, false},
      {"Valor do ICMS ST", &I::ValorIcmsSt, true},
      {"Valor do FCP", &I::ValorFcp, true},
      {"Valor do FCP ST", &I::ValorFcpSt, true},
      {"CST do IPI", &I::CstIpi, false},
      {"Valor do IPI", &I::ValorIpi, true},
      {"CST do PIS", &I::CstPis, false},
      {"Valor do PIS", &I::ValorPis, true},
      {"CST da COFINS", &I::CstCofins, false},
      {"Valor da COFINS", &I::ValorCofins, true},
      {"CST do IBS/CBS", &I::CstIbsCbs, false},
      {"Classificação Tributária", &I::ClassificacaoTributaria, false},
      {"Base de Cálculo do IBS/CBS", &I::BaseIbsCbs, true},
      {"Alíquota do IBS da UF", &I::AliquotaIbsUf, false},
      {"Valor do IBS da UF", &I::ValorIbsUf, true},
      {"Alíquota do IBS do Município", &I::AliquotaIbsMun, false},
      {"Valor do IBS do Município", &I::ValorIbsMun, true},
      {"Alíquota da CBS", &I::AliquotaCbs, false},
      {"Valor da CBS", &I::ValorCbs, true},
  };
  // The span only points at the array, which has to be static to outlive the call.
  return kColunas;
}

}  // namespace tavolux::gerador
