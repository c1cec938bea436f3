// The totals block under the note rows of every sheet in use: two blank rows,
// the label row and the row of the column sums as money text.
#include <algorithm>
#include <vector>

#include "report/Colunas.h"
#include "report/FolhaEmUso.h"
#include "report/Relatorio.h"

namespace tavolux {

void Relatorio::EscreverRotulos(Situacao situacao) {
  FolhaNotas& f = Folha(situacao);
  excel::Folha& folha = FolhaEmUso(f.Planilha, f.Nome);
  int numero = 1;
  for (const colunas::Coluna& coluna : Colunas()) {
    if (!coluna.Dados->Rotulo.empty()) folha.SetCells(f.UltimaLinha, numero, coluna.Dados->Rotulo);
    ++numero;
  }
}

void Relatorio::EscreverTotais() {
  // No note was written in the run: there is no sheet to total.
  if (!ExcelAtivo()) return;

  for (std::size_t i = 0; i < Folhas.size(); ++i) {
    const auto situacao = static_cast<Situacao>(i);
    if (!EmUso(situacao)) continue;
    FolhaNotas& f = Folhas[i];
    // The sheet's sums were taken row by row; the cells that did not convert
    // are reported now, before its block, column after column as the sums
    // run down the columns.
    std::stable_sort(f.Falhas.begin(), f.Falhas.end(),
                     [](const FalhaDeSoma& a, const FalhaDeSoma& b) {
                       return a.Coluna != b.Coluna ? a.Coluna < b.Coluna : a.Linha < b.Linha;
                     });
    for (const FalhaDeSoma& falha : f.Falhas) {
      mensagens_.Mensagem("Erro ao converter " + falha.Texto + " para um número.");
    }
    f.Falhas.clear();

    excel::Folha& folha = FolhaEmUso(f.Planilha, f.Nome);
    // Two blank rows under the notes, then the labels and the sums.
    f.UltimaLinha = ++f.Linha;
    f.UltimaLinha = ++f.Linha;
    EscreverRotulos(situacao);

    f.UltimaLinha = ++f.Linha;
    int numero = 1;
    for (const colunas::Coluna& coluna : Colunas()) {
      if (!coluna.Dados->Rotulo.empty()) {
        folha.SetCells(f.UltimaLinha, numero, TextoDinheiro(f.Total[coluna.Campo], sep_));
      }
      ++numero;
    }
  }
}

void Relatorio::ZerarTotais() {
  for (FolhaNotas& f : Folhas) {
    f.Total = Totais{};
    f.Falhas.clear();
  }
}

}  // namespace tavolux
