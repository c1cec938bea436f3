// The extraction run, without a window: checks the two paths, empties the
// store, lists the folder, reads and stores every listed document, writes one
// row per note on the sheet of its final situation, writes the totals, saves
// the workbook and offers to open it, and always returns the window to idle.
// The window, the command line and the tests each call it with their own
// message port.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "app/LeituraAntecipada.h"
#include "comum/Mensagens.h"
#include "comum/NotaFiscal.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "nfe/LeitorNFe.h"
#include "report/Relatorio.h"
#include "store/BancoNotas.h"

namespace tavolux {

class BarraDeProgresso;

// What one run did, for the command line's summary.
struct ResumoExecucao {
  int Arquivos = 0;     // entries listed and handed to the per-document step
  int Autorizadas = 0;  // rows written to each sheet
  int Canceladas = 0;
  int Denegadas = 0;
  int Ignorados = 0;                // documents that are neither a note nor a cancellation
  int ArquivosComErro = 0;          // entries whose document step reported an error
  bool PlanilhaSalva = false;       // the workbook was written
  bool ErroNaExecucao = false;      // an error escaped the run (default report)
  bool ParouNaVerificacao = false;  // ended at a path check or an empty folder
  int Interrompida = 0;  // the signal that stopped the run (see Interrupcao.h), 0 when none
};

// What the per-document step made of one listed entry.
enum class ResultadoDocumento { Nota, Cancelamento, Ignorado, Erro };

class Extracao {
 public:
  // The store, reader and report persist across runs of one program.
  Extracao(Mensagens& mensagens, Separadores sep);

  // Start-up: CaminhoExe is the executable's folder with its trailing
  // separator, CaminhoBanco is CaminhoExe + "Banco/database.sqlite" ('\' on
  // Windows), and the store is opened; a failure goes to the default error
  // report and the program goes on (the first statement of a run tries
  // again).
  void Iniciar(const std::string& caminho_exe);
  std::string CaminhoExe;
  std::string CaminhoBanco;

  BancoNotas Banco;
  LeitorNFe Leitor;
  Relatorio RelatorioExcel;
  // The copies of the note whose row is being written: authorised,
  // cancelled, denied.
  NotaFiscal S, C, D;

  // One run with `opcoes`, as the window's "Extrair" button and the command
  // line start it. Reports through the message port only.
  ResumoExecucao Executar(const OpcoesExecucao& opcoes);

  // The per-document step of the first pass: loads `caminho`, reads it and
  // records it in the store. An empty path is refused with "Nome do arquivo
  // inválido."; every error of the document is reported as "Ocorreu um erro:
  // " + message. Always returns to the caller, unless the store lost the
  // rows of the run (PerdaDoLote).
  ResultadoDocumento ExportarXML(const std::string& caminho);

 private:
  // The per-document step for a document already read (LerDocumento).
  ResultadoDocumento RegistrarDocumento(const DocumentoLidoAntes& lido);
  // The first pass over the listed files `lista`: each read, stored and
  // counted in `resumo`, the bar moving once per entry.
  void RegistrarTodos(const std::vector<std::string>& lista, BarraDeProgresso& barra,
                      ResumoExecucao& resumo);
  // The second pass and what follows it: the rows, their counts in `resumo`,
  // the totals; the alert when no note gave a row.
  void EscreverPlanilhas(ResumoExecucao& resumo);
  // The rows: one per access key, in the order of the key's first note read
  // without error, on the sheet of its final situation.
  void EscreverLinhas();
  // Saves the workbook at `caminho`, says so and offers to open it.
  void SalvarPlanilha(const std::string& caminho, BarraDeProgresso& barra, ResumoExecucao& resumo);
  // Reads the key's first note of its final situation into its copy; null
  // when the key has no note left in the store.
  const NotaFiscal* NotaFinal(const std::string& chave, Situacao& situacao);

  Mensagens& mensagens_;
  // Keys of the run that some document denied, and keys that a registered
  // cancellation named: only those can have a note on another sheet than
  // the authorised one, so only those are looked for there.
  std::unordered_set<std::string> denegadas_, canceladas_;
};

}  // namespace tavolux
