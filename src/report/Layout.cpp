// The sheet layout: centred cells and column widths, and the header row, on
// every sheet in use, for the run's sheet mode.
#include "report/Colunas.h"
#include "report/FolhaEmUso.h"
#include "report/Relatorio.h"

namespace tavolux {

void Relatorio::FormatarColunas() {
  for (FolhaNotas& f : Folhas) {
    if (!EmUso(static_cast<Situacao>(&f - Folhas.data()))) continue;
    excel::Folha& folha = FolhaEmUso(f.Planilha, f.Nome);
    folha.SetCellsHorizontalAlignment(3);
    int numero = 1;
    for (const colunas::Coluna& coluna : Colunas()) {
      folha.SetColumnWidth(excel::LetraDaColuna(numero++), coluna.Largura);
    }
  }
}

void Relatorio::EscreverCabecalhos() {
  for (FolhaNotas& f : Folhas) {
    if (!EmUso(static_cast<Situacao>(&f - Folhas.data()))) continue;
    excel::Folha& folha = FolhaEmUso(f.Planilha, f.Nome);
    int numero = 1;
    for (const colunas::Coluna& coluna : Colunas()) {
      folha.SetCells(1, numero++, coluna.Dados->Cabecalho);
    }
  }
}

}  // namespace tavolux
