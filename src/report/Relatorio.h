// The workbook of a run: starts the spreadsheet engine on the first sheet
// request, finds or adds the three sheets, lays out their columns, writes one
// row per note copy on the sheet of its situation, sums the value columns
// back from the cells and writes the totals block under the notes. Lives as
// long as the program: the reader's document and the last-row counters carry
// over from one run to the next.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "comum/BarraDeProgresso.h"
#include "comum/Mensagens.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "nfe/LeitorNFe.h"
#include "nfe/NotaFiscal.h"
#include "report/Dinheiro.h"
#include "report/excel/Excel.h"
#include "store/BancoNotas.h"

namespace tavolux {

inline constexpr const char* kFolhaAutorizadas = "Notas Autorizadas";
inline constexpr const char* kFolhaCanceladas = "Notas Canceladas";
inline constexpr const char* kFolhaDenegadas = "Notas Denegadas";

// The twenty accumulators of one sheet, named by their stems.
struct Totais {
  Dinheiro ICMS, ICMSDesonerado, ICMSUFdest, ICMSUFret, FundoPO, BCICMSST, TotICMSST, FCPST,
      FCPSTRet, ValorProduto, TotFrete, TotSeguro, TotDesc, II, TotIPI, TotIPIDevol, TotPIS,
      TotConfins, TotOutros, Nf;
};

class Relatorio {
 public:
  Relatorio(LeitorNFe& leitor, BancoNotas& banco, Mensagens& mensagens, Separadores sep);

  // The options and the progress bar of the run under way; both must outlive
  // the run's calls.
  void IniciarExecucao(const OpcoesExecucao& opcoes, BarraDeProgresso& barra);

  // Automation references: empty, or holding an engine object.
  std::shared_ptr<excel::Aplicacao> ProgExcel;
  std::shared_ptr<excel::Pasta> ExcelWorkbook;
  std::shared_ptr<excel::Folha> Planilha, Planilha2, Planilha3;

  // Sheet cursor: next row and the row below the last note row, per sheet.
  std::int32_t Linha = 0, LinhaCancelados = 0, LinhaDenegados = 0;
  std::int32_t UltimaLinha = 0, UltimaLinhaCancelados = 0, UltimaLinhaDenegados = 0;

  // The three copies of the note record: authorised, cancelled, denied.
  NotaFiscal S, C, D;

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

  // The per-document step: load, read, and write the note's rows. Reports
  // every error of the document as "Ocorreu um erro: " + message and returns.
  void ExportarXML(const std::string& caminho);

  // Sum column `coluna` of a sheet from `primeira` to `ultima` row into
  // `acumulador` (set to zero first); cells that do not convert are reported
  // one by one and left out.
  void SomarColunaAutorizadas(int coluna, int primeira, int ultima, Dinheiro& acumulador);
  void SomarColunaCanceladas(int coluna, int primeira, int ultima, Dinheiro& acumulador);
  void SomarColunaDenegadas(int coluna, int primeira, int ultima, Dinheiro& acumulador);

  // The totals block of every sheet in use. Writes nothing when the engine is
  // not running (no note was exported in the run).
  void EscreverTotais();
  void EscreverRotulosAutorizadas();
  void EscreverRotulosCanceladas();
  void EscreverRotulosDenegadas();

  // Every accumulator of the three sheets to zero.
  void ZerarTotais();

  // True while the engine runs (ProgExcel holds an application).
  bool ExcelAtivo() const { return ProgExcel != nullptr; }
  // Closes the engine without saving and forgets it.
  void DescartarExcel();

 private:
  // Load, read and write one document; its errors reach ExportarXML.
  void ExportarDocumento(const std::string& caminho);

  LeitorNFe& leitor_;
  BancoNotas& banco_;
  Mensagens& mensagens_;
  Separadores sep_;
  const OpcoesExecucao* opcoes_ = nullptr;
  BarraDeProgresso* barra_ = nullptr;
};

}  // namespace tavolux
