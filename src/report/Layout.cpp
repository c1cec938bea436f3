// The sheet layout: centred cells and column widths, and the header row, on
// every sheet in use, for the run's sheet mode.
#include <cstddef>

#include "report/Colunas.h"
#include "report/FolhaEmUso.h"
#include "report/Relatorio.h"

namespace tavolux {

namespace {

void Formatar(excel::Folha& folha, int modo) {
  folha.SetCellsHorizontalAlignment(3);
  const std::size_t colunas = colunas::ColunasDoModo(modo).size();
  for (std::size_t i = 0; i < colunas; ++i) {
    folha.SetColumnWidth(colunas::kLarguras[i].Letra, colunas::kLarguras[i].Valor);
  }
}

void Cabecalhos(excel::Folha& folha, int modo) {
  int numero = 1;
  for (const colunas::Coluna& coluna : colunas::ColunasDoModo(modo)) {
    folha.SetCells(1, numero++, coluna.Cabecalho);
  }
}

// Applies `aplicar` to every sheet in use, the authorised one first.
template <typename F>
void EmCadaFolha(Relatorio& r, const OpcoesExecucao& opcoes, F aplicar) {
  aplicar(FolhaEmUso(r.Planilha, kFolhaAutorizadas));
  if (opcoes.EmiteCancelados) aplicar(FolhaEmUso(r.Planilha2, kFolhaCanceladas));
  if (opcoes.EmiteDenegados) aplicar(FolhaEmUso(r.Planilha3, kFolhaDenegadas));
}

}  // namespace

void Relatorio::FormatarColunas() {
  const int modo = opcoes_->ModeloExcel;
  EmCadaFolha(*this, *opcoes_, [modo](excel::Folha& folha) { Formatar(folha, modo); });
}

void Relatorio::EscreverCabecalhos() {
  const int modo = opcoes_->ModeloExcel;
  EmCadaFolha(*this, *opcoes_, [modo](excel::Folha& folha) { Cabecalhos(folha, modo); });
}

}  // namespace tavolux
