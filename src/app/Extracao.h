// The extraction run, without a window: checks the two paths, empties the
// store, lists the folder, exports every listed file, writes the totals,
// saves the workbook and offers to open it, and always returns the window
// to idle. The window, the command line and the tests each call it with
// their own message port.
#pragma once

#include <string>

#include "comum/Mensagens.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "nfe/LeitorNFe.h"
#include "report/Relatorio.h"
#include "store/BancoNotas.h"

namespace tavolux {

// What one run did, for the command line's summary.
struct ResumoExecucao {
  int Arquivos = 0;     // entries listed and handed to the export
  int Autorizadas = 0;  // rows written to each sheet
  int Canceladas = 0;
  int Denegadas = 0;
  bool PlanilhaSalva = false;       // the workbook was written
  bool ErroNaExecucao = false;      // an error escaped the run (default report)
  bool ParouNaVerificacao = false;  // ended at a path check or an empty folder
};

class Extracao {
 public:
  // The store, reader and report persist across runs of one program.
  Extracao(Mensagens& mensagens, Separadores sep);

  // Start-up: CaminhoExe is the executable's folder with its trailing
  // separator, CaminhoBanco is CaminhoExe + "Banco/database.sqlite", and the
  // store is opened; a failure goes to the default error report and the
  // program goes on (the first statement of a run tries again).
  void Iniciar(const std::string& caminho_exe);
  std::string CaminhoExe;
  std::string CaminhoBanco;

  BancoNotas Banco;
  LeitorNFe Leitor;
  Relatorio Report;

  // btnExtrairClick's body: one run with `opcoes`.
  ResumoExecucao Executar(const OpcoesExecucao& opcoes);

 private:
  Mensagens& mensagens_;
};

}  // namespace tavolux
