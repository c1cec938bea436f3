// The workbook of a run: starts the spreadsheet engine when the first sheet
// is requested, finds or adds the three sheets, lays out their columns,
// writes one row per note on the sheet of its situation, sums the value
// columns back from the cells, writes the totals block under the notes and
// saves the workbook. It knows sheets, rows and totals only: what a row holds
// is decided by the run. Lives as long as the program: the last-row counters
// carry over from one run to the next.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comum/Mensagens.h"
#include "comum/NotaFiscal.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "report/Dinheiro.h"
#include "report/Totais.h"
#include "report/excel/Excel.h"

namespace tavolux {

inline constexpr const char* kFolhaAutorizadas = "Notas Autorizadas";
inline constexpr const char* kFolhaCanceladas = "Notas Canceladas";
inline constexpr const char* kFolhaDenegadas = "Notas Denegadas";

// The sheet of a note's situation.
enum class Situacao { Autorizada, Cancelada, Denegada };

class Relatorio {
 public:
  Relatorio(Mensagens& mensagens, Separadores sep);

  // The options of the run under way; they must outlive the run's calls.
  void IniciarExecucao(const OpcoesExecucao& opcoes);

  // References to the engine's objects: empty, or holding one.
  std::shared_ptr<excel::Aplicacao> ProgExcel;
  std::shared_ptr<excel::Pasta> ExcelWorkbook;
  std::shared_ptr<excel::Folha> Planilha, Planilha2, Planilha3;

  // Sheet cursor: next row and the row below the last note row, per sheet.
  std::int32_t Linha = 0, LinhaCancelados = 0, LinhaDenegados = 0;
  std::int32_t UltimaLinha = 0, UltimaLinhaCancelados = 0, UltimaLinhaDenegados = 0;

  // Accumulators of the authorised, cancelled and denied sheets.
  Totais Total, CTotal, DTotal;

  // The sheet named exactly `Nome`, added (and named, unless `Nome` is empty)
  // when missing; the first request starts the engine and a workbook and
  // sets the three next-row counters to 2.
  std::shared_ptr<excel::Folha> ObterPlanilha(const std::string& Nome);
  // Deletes the last sheet named exactly `Nome`, if the engine runs.
  void ExcluirPlanilha(const std::string& Nome);

  // Centred alignment and column widths of every sheet in use.
  void FormatarColunas();
  // Row 1 of every sheet in use, in the sheet mode's columns.
  void EscreverCabecalhos();

  // What comes before the first row of a run: the sheets in use requested
  // (the denied, the cancelled, then the authorised one, so the tabs read
  // Autorizadas, Canceladas, Denegadas), the engine's default "Planilha1"
  // deleted, the layout applied and the headers written; then, when the run
  // has an output path, its file starts being written, so rows leave memory
  // as they are completed (a path that cannot be written is reported by the
  // save instead). Calling it again changes nothing.
  void PrepararPlanilhas();

  // True when the run writes the sheet of `situacao`: the authorised one
  // always, the others when their option is ticked.
  bool EmUso(Situacao situacao) const;

  // Writes `nota` as the next row of the sheet of `situacao` when that sheet
  // is in use and the note has a number; then the authorised sheet's
  // last-row counter follows its next-row counter. A counter moves only after
  // its row is complete: after an error the next row of that sheet overwrites
  // the half-written one. A complete row is added to its sheet's
  // accumulators (the totals of the run) and is final: once the workbook's
  // file is being written, it goes there and leaves memory.
  void EscreverNota(Situacao situacao, const NotaFiscal& nota);

  // Rows written to the sheet of `situacao` since the engine started.
  int NotasEscritas(Situacao situacao) const;

  // Sum column `coluna` of a sheet from `primeira` to `ultima` row into
  // `acumulador` (set to zero first); cells that do not convert are reported
  // one by one and left out.
  void SomarColunaAutorizadas(int coluna, int primeira, int ultima, Dinheiro& acumulador);
  void SomarColunaCanceladas(int coluna, int primeira, int ultima, Dinheiro& acumulador);
  void SomarColunaDenegadas(int coluna, int primeira, int ultima, Dinheiro& acumulador);

  // The totals block of every sheet in use, from the accumulators of the
  // rows written since ZerarTotais; a value that did not convert is reported
  // first, sheet by sheet, column by column. Writes nothing when the engine
  // is not running (no note was written in the run).
  void EscreverTotais();
  void EscreverRotulosAutorizadas();
  void EscreverRotulosCanceladas();
  void EscreverRotulosDenegadas();

  // Every accumulator of the three sheets to zero.
  void ZerarTotais();

  // True while the engine runs (ProgExcel holds an application).
  bool ExcelAtivo() const { return ProgExcel != nullptr; }
  // Saves the workbook at `caminho`, closes the engine and forgets it.
  void Salvar(const std::string& caminho);
  // Closes the engine without saving and forgets it.
  void DescartarExcel();

 private:
  // A summed cell that did not convert, reported when the totals are written.
  struct FalhaDeSoma {
    int Coluna;
    int Linha;
    std::string Texto;
  };
  // Adds row `linha` of `folha`, just completed, to the accumulators of
  // `situacao`'s sheet, and declares it final.
  void ConcluirNota(Situacao situacao, excel::Folha& folha, int linha);

  Mensagens& mensagens_;
  std::array<std::vector<FalhaDeSoma>, 3> falhas_;  // by Situacao
  Separadores sep_;
  const OpcoesExecucao* opcoes_ = nullptr;
  std::array<int, 3> escritas_{};  // rows written, by Situacao
};

}  // namespace tavolux
