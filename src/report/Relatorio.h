// The workbook of a run: starts the spreadsheet engine when the first sheet
// is requested, finds or adds the note sheets, lays out their columns,
// writes one row per note on the sheet of its situation, sums the value
// columns as the rows are completed, writes the totals block under the notes
// and saves the workbook. It knows sheets, rows and totals only: what a row
// holds is decided by the run. Lives as long as the program: the last-row
// counters carry over from one run to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comum/Cancelamento.h"
#include "comum/Mensagens.h"
#include "comum/NotaFiscal.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "report/Colunas.h"
#include "report/Dinheiro.h"
#include "report/Totais.h"
#include "report/excel/Excel.h"

namespace tavolux {

inline constexpr const char* kFolhaAutorizadas = "Notas Autorizadas";
inline constexpr const char* kFolhaCanceladas = "Notas Canceladas";
inline constexpr const char* kFolhaDenegadas = "Notas Denegadas";

// The sheet of a note's situation, in the sheets' tab order.
enum class Situacao { Autorizada, Cancelada, Denegada };
inline constexpr std::size_t kQuantidadeSituacoes = 3;

// A summed cell that did not convert, reported when the totals are written.
struct FalhaDeSoma {
  int Coluna;
  int Linha;
  std::string Texto;
};

// One note sheet and all the run keeps of it.
struct FolhaNotas {
  FolhaNotas(const char* nome, bool OpcoesExecucao::*opcao) : Nome(nome), Opcao(opcao) {}

  const char* Nome;
  // The option that puts the sheet in use; nullptr: always in use.
  bool OpcoesExecucao::*Opcao;
  // The engine's sheet, once obtained in a run.
  std::shared_ptr<excel::Folha> Planilha;
  // The row the next note goes to, and the row below the last note row.
  std::int32_t Linha = 0;
  std::int32_t UltimaLinha = 0;
  // The sums of its summed columns, of the rows written since ZerarTotais.
  Totais Total;
  // Cells of its rows that did not convert, reported with the totals.
  std::vector<FalhaDeSoma> Falhas;
  // Note rows written since the engine started.
  int Escritas = 0;
};

class Relatorio {
 public:
  Relatorio(Mensagens& mensagens, Separadores sep);

  // The options of the run under way and the request to stop it, which the
  // save looks at; both must outlive the run's calls.
  void IniciarExecucao(const OpcoesExecucao& opcoes, const Cancelamento& cancelamento);

  // References to the engine's objects: empty, or holding one.
  std::shared_ptr<excel::Aplicacao> ProgExcel;
  std::shared_ptr<excel::Pasta> ExcelWorkbook;

  // The note sheets, in tab order, one entry per situation.
  std::array<FolhaNotas, kQuantidadeSituacoes> Folhas;
  FolhaNotas& Folha(Situacao situacao) { return Folhas[static_cast<std::size_t>(situacao)]; }
  const FolhaNotas& Folha(Situacao situacao) const {
    return Folhas[static_cast<std::size_t>(situacao)];
  }

  // The sheet named exactly `Nome`, added (and named, unless `Nome` is empty)
  // when missing; the first request starts the engine and a workbook and
  // sets every sheet's next-row counter to 2.
  std::shared_ptr<excel::Folha> ObterPlanilha(const std::string& Nome);
  // Deletes the last sheet named exactly `Nome`, if the engine runs.
  void ExcluirPlanilha(const std::string& Nome);

  // Centred alignment and column widths of every sheet in use.
  void FormatarColunas();
  // Row 1 of every sheet in use, in the sheet mode's columns.
  void EscreverCabecalhos();

  // Whether the note sheets show the tax reform's columns; set before the
  // sheets are prepared (the run decides it from the notes it read).
  void MostrarReforma(bool mostrar) { reforma_ = mostrar; }

  // What comes before the first row of a run: the sheets in use requested
  // (from the last tab to the first, each added before the one after it), the
  // engine's default "Planilha1" deleted, the layout applied and the headers
  // written; then, when the run has an output path, its file starts being
  // written, so rows leave memory as they are completed (a path that cannot
  // be written is reported by the save instead). Calling it again changes
  // nothing.
  void PrepararPlanilhas();

  // True when the run writes the sheet of `situacao`: the authorised one
  // always, the others when their option is ticked.
  bool EmUso(Situacao situacao) const;

  // Writes `nota` as the next row of the sheet of `situacao` when that sheet
  // is in use and the note has a number; then the authorised sheet's
  // last-row counter follows its next-row counter, and another sheet's
  // follows its own when it got the row. A counter moves only after its row
  // is complete: after an error the next row of that sheet overwrites the
  // half-written one. A complete row is added to its sheet's accumulators
  // (the totals of the run) and is final: once the workbook's file is being
  // written, it goes there and leaves memory.
  // True when the row was written.
  bool EscreverNota(Situacao situacao, const NotaFiscal& nota);

  // Rows written to the sheet of `situacao` since the engine started.
  int NotasEscritas(Situacao situacao) const { return Folha(situacao).Escritas; }
  // The last row a note sheet takes (the sheet's last, 1,048,576, unless a
  // test makes it smaller): a note past it is refused as a row past a
  // sheet's end is.
  void LimitarLinhasParaTeste(int linha) { ultima_linha_ = linha; }

  // The totals block of every sheet in use, from the accumulators of the
  // rows written since ZerarTotais; a value that did not convert is reported
  // first, sheet by sheet, column by column. Writes nothing when the engine
  // is not running (no note was written in the run).
  void EscreverTotais();
  // The label row of the sheet of `situacao`, in its last-row counter's row.
  void EscreverRotulos(Situacao situacao);

  // Every accumulator of every sheet to zero.
  void ZerarTotais();

  // True while the engine runs (ProgExcel holds an application).
  bool ExcelAtivo() const { return ProgExcel != nullptr; }
  // Saves the workbook at `caminho`, closes the engine and forgets it.
  void Salvar(const std::string& caminho);
  // Closes the engine without saving and forgets it.
  void DescartarExcel();

 private:
  // The columns of the run's note sheets.
  const std::vector<colunas::Coluna>& Colunas() const;
  // Adds row `linha` of `folha`, just completed, to its accumulators, and
  // declares it final.
  void ConcluirNota(FolhaNotas& folha, int linha);

  Mensagens& mensagens_;
  Separadores sep_;
  const OpcoesExecucao* opcoes_ = nullptr;
  const Cancelamento* cancelamento_ = nullptr;
  bool reforma_ = false;
  int ultima_linha_ = excel::kMaxLinhas;
};

}  // namespace tavolux
