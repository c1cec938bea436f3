// The report object, the engine and its workbook: starting the engine on the
// first sheet request of a run, finding or adding a sheet by its exact name,
// deleting a sheet by name, saving, and discarding an engine a failed run
// left open.
#include <memory>
#include <string>
#include <utility>

#include "comum/Erro.h"
#include "report/Relatorio.h"

namespace tavolux {

namespace {
// What a report called outside a run reads: the window's defaults.
const OpcoesExecucao kOpcoesPadrao{};
// A run stopped by nobody.
const Cancelamento kSemCancelamento{};
}  // namespace

Relatorio::Relatorio(Mensagens& mensagens, Separadores sep)
    : Folhas{{{kFolhaAutorizadas, nullptr},
              {kFolhaCanceladas, &OpcoesExecucao::EmiteCancelados},
              {kFolhaDenegadas, &OpcoesExecucao::EmiteDenegados}}},
      mensagens_(mensagens),
      sep_(std::move(sep)),
      opcoes_(&kOpcoesPadrao),
      cancelamento_(&kSemCancelamento) {}

void Relatorio::IniciarExecucao(const OpcoesExecucao& opcoes, const Cancelamento& cancelamento) {
  opcoes_ = &opcoes;
  cancelamento_ = &cancelamento;
}

std::shared_ptr<excel::Folha> Relatorio::ObterPlanilha(const std::string& Nome) {
  if (ExcelAtivo()) {
    // An engine still held from a run that ended early is reused as it is,
    // counters included.
    ExcelWorkbook = ProgExcel->Workbooks(1);
  } else {
    ProgExcel = excel::Aplicacao::Criar(sep_, cancelamento_);
    ExcelWorkbook = ProgExcel->WorkbooksAdd();
    for (FolhaNotas& folha : Folhas) {
      folha.Linha = 2;
      folha.Escritas = 0;
    }
  }

  // Exact comparison: the engine's lookup by name ignores letter case, so the
  // scan decides, and the lookup only fetches the sheet it found.
  const int n = ExcelWorkbook->WorksheetsCount();
  for (int i = 1; i <= n; ++i) {
    if (ExcelWorkbook->Worksheets(i)->Name() == Nome) return ExcelWorkbook->Worksheets(Nome);
  }

  auto nova = ExcelWorkbook->WorksheetsAdd();
  if (!Nome.empty()) nova->SetName(Nome);
  return nova;
}

void Relatorio::ExcluirPlanilha(const std::string& Nome) {
  if (!ExcelAtivo() || !ExcelWorkbook) return;
  const int n = ExcelWorkbook->WorksheetsCount();
  if (n <= 0) return;
  // From the last sheet to the first; at most one sheet goes.
  for (int i = n; i >= 1; --i) {
    auto folha = ExcelWorkbook->Worksheets(i);
    if (folha->Name() == Nome) {
      folha->Delete();
      return;
    }
  }
}

void Relatorio::PrepararPlanilhas() {
  // A sheet is added before the active one, so asking for them from the
  // last tab to the first leaves them in tab order.
  for (std::size_t i = Folhas.size(); i-- > 0;) {
    if (EmUso(static_cast<Situacao>(i))) Folhas[i].Planilha = ObterPlanilha(Folhas[i].Nome);
  }
  ExcluirPlanilha("Planilha1");
  FormatarColunas();
  const int modo = opcoes_->ModeloExcel;
  if (modo == 0 || modo == 1) EscreverCabecalhos();
  if (!ExcelWorkbook->Gravando() && !opcoes_->CaminhoExcel.empty()) {
    try {
      ExcelWorkbook->IniciarGravacao(opcoes_->CaminhoExcel);
    } catch (const Erro&) {
      // The rows then stay in memory, and the save at the end of the run
      // tells why the path cannot take the workbook.
    }
  }
}

void Relatorio::Salvar(const std::string& caminho) {
  ExcelWorkbook->SaveAs(caminho);
  ProgExcel->Quit();
  ProgExcel.reset();
}

void Relatorio::DescartarExcel() {
  if (!ProgExcel) return;
  auto aplicacao = std::move(ProgExcel);
  ProgExcel.reset();
  try {
    aplicacao->Quit();
  } catch (...) {
    // Nothing is saved either way; an engine that cannot quit is forgotten
    // all the same, so the next run starts a fresh one.
  }
}

}  // namespace tavolux
