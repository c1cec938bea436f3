// Writing a workbook of the spreadsheet engine as an .xlsx file, atomically:
// the file is written beside the target under a temporary name, every write
// checked, synced and renamed over the target; on any failure the temporary
// files are removed, an existing target is left as it was, and Erro says
// why.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/excel/Excel.h"

namespace tavolux::excel {

struct Linha;
struct LinhaPendente;
struct FolhaDoArquivo;
struct LinhasComprimidas;
struct GraficoDeBarras;

// A workbook being written: its sheets fixed when it starts (more may be
// added at the end), its rows going out as they come, in batches a thread of
// its own turns into XML, which another thread compresses, while the caller
// goes on.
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
  // rows of a sheet come in increasing order. A failure of the writing (the
  // library refusing a cell, a stop asked for) is kept and thrown by
  // Concluir; the rows after it are dropped.
  void EscreverLinha(std::size_t folha, int linha, Linha&& conteudo);
  // A sheet added to the workbook after the file started (at the end of the
  // tab order): it gets the next index. Waits for the rows handed over so far
  // to be written first.
  void AcrescentarFolha(const Folha::Estado& folha);
  // Finishes the file and puts it in the target's place, with the columns'
  // widths of `pasta` as they are now (when given). Throws Erro, the target
  // untouched, when anything fails.
  void Concluir(const Pasta::Estado* pasta = nullptr);

 private:
  // The writing thread's loop: batches into the library, in the order given.
  void Escrever();
  // The next batch written by the calling thread, when no writing thread
  // could be started.
  void EscreverAqui();
  // Turns a batch of rows into their sheets' XML.
  void EscreverLote(const std::vector<LinhaPendente>& lote);
  // Hands the XML of `f`'s rows gathered so far to the compressing thread.
  void EntregarXml(FolhaDoArquivo& f);
  // The compressing thread's loop: pieces of XML, in the order handed over.
  void ComprimirPedacos();
  // The next piece compressed by the calling thread, when no compressing
  // thread could be started.
  void ComprimirAqui();
  // Compresses `xml`, rows of `f` that follow the ones compressed before.
  void Comprimir(FolhaDoArquivo& f, std::string_view xml);
  // Ends the compressing thread once the pieces handed over are compressed.
  void PararCompressao();
  // Ends the compression of `f`'s rows and closes their file; nothing when
  // the sheet has no row. The compressing thread has ended.
  std::optional<LinhasComprimidas> TerminarLinhas(FolhaDoArquivo& f);
  // Throws the message for a write that failed with errno `numero`.
  void VerificarGravacao(int numero) const;
  // Ends the writing thread once the batches handed over are written.
  void Parar();
  // Adds the sheet `e` to the file (the library's sheet and ours).
  void NovaFolha(const Folha::Estado& e);
  // Puts the chart `g` on the sheet `f`, before the library writes the file.
  void InserirGrafico(FolhaDoArquivo& f, const GraficoDeBarras& g);

  struct Dados;
  std::unique_ptr<Dados> d_;
};

// Writes every sheet of `pasta` to `caminho` at once.
void SalvarXlsx(const Pasta::Estado& pasta, const std::string& caminho);

}  // namespace tavolux::excel
