// Writing a workbook of the spreadsheet engine as an .xlsx file through
// libxlsxwriter, atomically: the file is written beside the target under a
// temporary name, read back, synced and renamed over the target; on any
// failure the temporary is removed, an existing target is left as it was,
// and Erro says why.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "report/excel/Excel.h"

namespace tavolux::excel {

struct Linha;

// A workbook being written: its sheets fixed when it starts, its rows going
// out as they come.
class GravacaoXlsx {
 public:
  // Starts the file for `caminho` with the sheets of `pasta` in tab order,
  // with their names, widths and alignment. Throws Erro when the folder is
  // missing, is no folder, cannot be written, or `caminho` is a folder.
  GravacaoXlsx(const Pasta::Estado& pasta, const std::string& caminho);
  // Unfinished: the temporary file is removed and the target left alone.
  ~GravacaoXlsx();
  GravacaoXlsx(const GravacaoXlsx&) = delete;
  GravacaoXlsx& operator=(const GravacaoXlsx&) = delete;

  // Row `linha` (from 1) of the sheet at index `folha` of the tab order; the
  // rows of a sheet come in increasing order. Throws Erro when the library
  // refuses a cell, Interrompido when a stop was asked for.
  void EscreverLinha(std::size_t folha, int linha, Linha&& conteudo);
  // Finishes the file and puts it in the target's place. Throws Erro, the
  // target untouched, when anything fails.
  void Concluir();

 private:
  void Descarregar();

  struct Dados;
  std::unique_ptr<Dados> d_;
};

// Writes every sheet of `pasta` to `caminho` at once.
void SalvarXlsx(const Pasta::Estado& pasta, const std::string& caminho);

}  // namespace tavolux::excel
