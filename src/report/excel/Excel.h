// The embedded spreadsheet engine: an in-process component with the
// operations the report needs of a spreadsheet application (application,
// workbooks, worksheets by position and by name, Add before the active sheet,
// Delete, Name, cell input and read-back, alignment, column widths, SaveAs,
// Quit). It refuses what a spreadsheet refuses, with an Erro in Portuguese.
// Objects are handed out as shared references that may outlive what they
// name: a reference to a deleted sheet, or to anything after Quit, throws on
// use instead of crashing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comum/Cancelamento.h"
#include "comum/Separadores.h"
#include "report/excel/EntradaDigitada.h"

namespace tavolux::excel {

class Pasta;
class Aplicacao;

inline constexpr int kMaxLinhas = 1048576;
inline constexpr int kMaxColunas = 16384;
// The characters a cell's text may hold.
inline constexpr std::size_t kMaxTextoCelula = 32767;

// The letters of column `numero` (1 is "A", 29 "AC", 16384 "XFD").
std::string LetraDaColuna(int numero);

class Folha : public std::enable_shared_from_this<Folha> {
 public:
  // Name get / set. Set refuses an empty name, one longer than 31 characters
  // or containing []:*?/\ , a control character or another character XML
  // cannot carry, and a name another sheet of the workbook has (compared
  // without regard to letter case).
  std::string Name() const;
  void SetName(std::string_view nome);
  // Removes the sheet from its workbook; refuses the last sheet.
  void Delete();

  // The horizontal alignment of every cell of the sheet: 1 general, 2 left,
  // 3 centred, 4 right; any other code is refused.
  void SetCellsHorizontalAlignment(int codigo);
  // Columns(letra).ColumnWidth = largura, 0..255; letters A..XFD.
  void SetColumnWidth(std::string_view letra, double largura);

  // Cells(linha, coluna) = texto, as typed input. Rows 1..1048576, columns
  // 1..16384.
  void SetCells(int linha, int coluna, std::string_view texto);
  // The same, typed as under a locale whose separators are `regras` instead
  // of the engine's own: a workbook that must read the same whatever the
  // user's locale types its cells so.
  void SetCells(int linha, int coluna, std::string_view texto, const Separadores& regras);
  // Cells(linha, coluna) = texto as a text, never taken for a number ("" clears
  // the cell): a code such as "110111" stays the code.
  void SetTexto(int linha, int coluna, std::string_view texto);
  // Cells(linha, coluna) = a number shown with `decimais` decimals (0 to 30),
  // as if typed so.
  void SetNumero(int linha, int coluna, double valor, int decimais);
  // Cells(linha, coluna) = a date and time, `serial` days since 1899-12-30
  // (the fraction the time of day), shown dd/mm/yyyy hh:mm:ss.
  void SetData(int linha, int coluna, double serial);
  // Cells(linha, coluna) read back as text: "" empty, a number's shortest
  // digits with the locale's decimal separator, a text itself.
  std::string Cells(int linha, int coluna) const;

  // A bar chart titled `titulo` of the values in column `coluna_valores`
  // (letters) against the categories in column `coluna_categorias`, rows
  // `primeira` to `ultima` of this sheet, drawn with its top-left corner at
  // cell (linha, coluna). The file holds it when it is saved. A title that
  // is not UTF-8 or holds a character XML cannot carry is refused.
  void InserirGraficoDeBarras(std::string_view titulo, std::string_view coluna_categorias,
                              std::string_view coluna_valores, int primeira, int ultima, int linha,
                              int coluna);

  // Rows 1 to `ultima` are final. While the workbook's file is being written
  // (Pasta::IniciarGravacao) they go to it now and leave memory: reading or
  // writing them afterwards is refused. Otherwise nothing changes.
  void ConcluirLinhas(int ultima);
  // Empties row `linha`, still in memory (not yet gone to the file): the
  // cells of a row whose writing failed half way, so no half row is saved.
  void LimparLinha(int linha);

  // Inspection (tests, save).
  TipoCelula Tipo(int linha, int coluna) const;
  double Numero(int linha, int coluna) const;  // 0 unless a number
  // What the cell shows: a number in its display format, a text itself.
  std::string Exibicao(int linha, int coluna) const;
  bool PrefixoAspas(int linha, int coluna) const;
  int HorizontalAlignment() const;
  // The width set for a column (1-based number), or a negative value when
  // none was set.
  double ColumnWidth(int coluna) const;
  int UltimaLinha() const;   // highest row holding a cell, 0 when none
  int UltimaColuna() const;  // highest column holding a cell, 0 when none

  struct Estado;
  explicit Folha(std::unique_ptr<Estado> estado);
  ~Folha();
  Estado& estado() const { return *estado_; }

 private:
  // Stores what was typed (or given) at (linha, coluna), already checked
  // to be a cell of the sheet still in memory.
  void Guardar(int linha, int coluna, const Digitacao& d, std::uint8_t marcas = 0);

  std::unique_ptr<Estado> estado_;
};

class Pasta : public std::enable_shared_from_this<Pasta> {
 public:
  int WorksheetsCount() const;
  // Worksheets(posicao), from 1 in tab order.
  std::shared_ptr<Folha> Worksheets(int posicao) const;
  // Worksheets(nome): the sheet of that name, compared without regard to
  // letter case as a spreadsheet does; throws when there is none.
  std::shared_ptr<Folha> Worksheets(std::string_view nome) const;
  // A new sheet placed before the active sheet and made active; named
  // "PlanilhaN" with the next unused N.
  std::shared_ptr<Folha> WorksheetsAdd();
  // A new sheet named `nome` placed after the last one and made active, its
  // cells aligned by `alinhamento` (as SetCellsHorizontalAlignment). Unlike
  // the other changes of the workbook's shape, it may come while the file is
  // being written: the sheets that come last can be decided once the first
  // ones are written. Refuses a name as SetName does. With `rapida` the save
  // compresses the sheet's rows for speed rather than size, and writes a
  // cell that follows the previous one of its row without its reference:
  // for a sheet of very many rows, whose compression would otherwise take
  // longer than everything else.
  std::shared_ptr<Folha> AcrescentarPlanilha(std::string_view nome, int alinhamento = 1,
                                             bool rapida = false);
  // Writes the workbook as .xlsx at `caminho`, atomically: a temporary file in
  // the target folder renamed over the target. On failure the target is
  // untouched, the temporary removed, and Erro says why. After
  // IniciarGravacao, `caminho` must be the path given there: the rows not
  // yet written go, and the file is finished.
  void SaveAs(const std::string& caminho) const;
  // Starts writing the workbook to `caminho` now, so final rows can leave
  // memory as they come (Folha::ConcluirLinhas): the temporary file is made
  // and the sheets, their names, widths and alignment are fixed from here
  // on (changing them is refused). Throws Erro, nothing started, when the
  // file cannot be started.
  void IniciarGravacao(const std::string& caminho);
  // True between IniciarGravacao and the SaveAs that finishes it.
  bool Gravando() const;

  struct Estado;
  explicit Pasta(std::unique_ptr<Estado> estado);
  ~Pasta();
  Estado& estado() const { return *estado_; }

 private:
  std::unique_ptr<Estado> estado_;
};

class Aplicacao : public std::enable_shared_from_this<Aplicacao> {
 public:
  // A new engine with no workbook; numbers are typed and read back
  // with `sep`. A save looks at `cancelamento` (when given) and stops,
  // leaving nothing behind, when a stop is asked for.
  static std::shared_ptr<Aplicacao> Criar(const Separadores& sep,
                                          const Cancelamento* cancelamento = nullptr);

  // A new workbook with one sheet, "Planilha1".
  std::shared_ptr<Pasta> WorkbooksAdd();
  // Workbooks(indice), from 1.
  std::shared_ptr<Pasta> Workbooks(int indice) const;
  // Closes every workbook without saving and frees its cells; every later
  // call on the application, its workbooks or sheets throws.
  void Quit();

  struct Estado;
  explicit Aplicacao(std::unique_ptr<Estado> estado);
  ~Aplicacao();
  Estado& estado() const { return *estado_; }

 private:
  std::unique_ptr<Estado> estado_;
};

}  // namespace tavolux::excel
