// The sheet layout: centred cells and column widths, and the header row, on
// every sheet in use, for the run's sheet mode.
#include <cstddef>

#include "report/Colunas.h"
#include "report/FolhaEmUso.h"
#include "report/Relatorio.h"

namespace tavolux {

namespace {

void Formatar(excel::Folha& folha, bool analitico) {
  folha.SetCellsHorizontalAlignment(3);
  // The synthetic mode leaves X..AC at the spreadsheet's default width.
  const std::size_t ultima = analitico ? colunas::kColunasAnalitico : colunas::kColunasSintetico;
  for (std::size_t i = 0; i < ultima; ++i) {
    folha.SetColumnWidth(colunas::kLarguras[i].Letra, colunas::kLarguras[i].Valor);
  }
}

template <std::size_t N>
void Cabecalhos(excel::Folha& folha, const std::array<const char*, N>& textos) {
  for (std::size_t i = 0; i < N; ++i) folha.SetCells(1, static_cast<int>(i) + 1, textos[i]);
}

void Cabecalhos(excel::Folha& folha, bool analitico) {
  if (analitico) {
    Cabecalhos(folha, colunas::kCabecalhosAnalitico);
  } else {
    Cabecalhos(folha, colunas::kCabecalhosSintetico);
  }
}

}  // namespace

void Relatorio::FormatarColunas() {
  const bool analitico = opcoes_->ModeloExcel == 0;
  Formatar(FolhaEmUso(Planilha, kFolhaAutorizadas), analitico);
  if (opcoes_->EmiteCancelados) Formatar(FolhaEmUso(Planilha2, kFolhaCanceladas), analitico);
  if (opcoes_->EmiteDenegados) Formatar(FolhaEmUso(Planilha3, kFolhaDenegadas), analitico);
}

void Relatorio::EscreverCabecalhos() {
  const bool analitico = opcoes_->ModeloExcel == 0;
  Cabecalhos(FolhaEmUso(Planilha, kFolhaAutorizadas), analitico);
  if (opcoes_->EmiteCancelados) Cabecalhos(FolhaEmUso(Planilha2, kFolhaCanceladas), analitico);
  if (opcoes_->EmiteDenegados) Cabecalhos(FolhaEmUso(Planilha3, kFolhaDenegadas), analitico);
}

}  // namespace tavolux
