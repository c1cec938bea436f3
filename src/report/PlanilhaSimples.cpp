/*
 * Writes header and widths as the sheet is added, then moves the cursor one row per completed
 * line.
 */
#include "report/PlanilhaSimples.h"

namespace tavolux {

PlanilhaSimples::PlanilhaSimples(excel::Pasta& pasta, std::string_view nome,
                                 std::span<const ColunaSimples> colunas, bool grande)
    : folha_(pasta.AcrescentarPlanilha(nome, grande ? 1 : 3, grande)) {
  int numero = 1;
  for (const ColunaSimples& coluna : colunas) {
    folha_->SetColumnWidth(excel::LetraDaColuna(numero), coluna.Largura);
    folha_->SetTexto(1, numero, coluna.Cabecalho);
    ++numero;
  }
}

// The sheet receives the row's number before the increment.
void PlanilhaSimples::ConcluirLinha() { folha_->ConcluirLinhas(linha_++); }

}  // namespace tavolux
