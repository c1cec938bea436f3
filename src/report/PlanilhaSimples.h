// A sheet the run adds after the note sheets (events, items, summary, files):
// appended at the end of the tabs, its cells centred like the note sheets'
// (unless it is a sheet of very many rows),
// its header row and widths from a table of columns, then rows one after the
// other, each final (and gone to the file being written) once complete.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "report/excel/Excel.h"

namespace tavolux {

struct ColunaSimples {
  std::string_view Cabecalho;
  int Largura;
};

class PlanilhaSimples {
 public:
  // Adds the sheet `nome` to `pasta` with the header row of `colunas`, which
  // stays open (it may take more cells) until the first line is complete.
  // `grande`: a sheet of very many rows, which the file compresses for speed
  // and whose cells keep the general alignment (each cell's format is then
  // only its number's).
  PlanilhaSimples(excel::Pasta& pasta, std::string_view nome,
                  std::span<const ColunaSimples> colunas, bool grande = false);

  excel::Folha& Folha() { return *folha_; }
  // The row the next line goes to.
  int Linha() const { return linha_; }
  // The line in Linha() is complete: it is final, and the next goes below.
  void ConcluirLinha();
  // Writes the line in Linha() with `escrever` and completes it; when
  // `escrever` fails the line is emptied (no half line is ever saved), stays
  // the next one, and the failure goes on to the caller.
  template <class Escrever>
  void EscreverLinha(Escrever&& escrever) {
    try {
      escrever(*folha_, linha_);
    } catch (...) {
      folha_->LimparLinha(linha_);
      throw;
    }
    ConcluirLinha();
  }
  // Leaves `linhas` blank rows.
  void Pular(int linhas) { linha_ += linhas; }

 private:
  std::shared_ptr<excel::Folha> folha_;
  int linha_ = 2;
};

}  // namespace tavolux
