// The extraction, without a window: the store and the workbook of the
// program, and its runs. Each run (Corrida) checks the two paths, empties the
// store, lists the folder (with its sub-folders and archives when asked),
// reads and stores every listed document, writes one row per note on the
// sheet of its final situation, writes the totals and the extra sheets asked
// for, saves the workbook and offers to open it, and always returns the
// window to idle; nothing of a run's documents is kept for the next.
// The window, the command line and the tests each call it with their own
// message port.
#pragma once

#include <chrono>
#include <string>

#include "app/Corrida.h"
#include "comum/Cancelamento.h"
#include "comum/Mensagens.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "report/Relatorio.h"
#include "store/BancoNotas.h"

namespace tavolux {

class Extracao {
 public:
  // The store and the report persist across runs of one program.
  Extracao(Mensagens& mensagens, Separadores sep);

  // Start-up: the executable's folder is `caminho_exe` with its trailing
  // separator, the store is Banco/database.sqlite in it ('\' on Windows), and
  // the store is opened; a failure goes to the default error report and the
  // program goes on (the first statement of a run tries again). With
  // `abrir_banco` false the store is left for the run to open: the command
  // line, whose one run follows at once, so that a store that cannot be
  // opened is said once, by the run.
  void Iniciar(const std::string& caminho_exe, bool abrir_banco = true);
  const std::string& CaminhoExe() const { return caminho_exe_; }
  const std::string& CaminhoBanco() const { return caminho_banco_; }

  // One run with `opcoes`, as the window's "Extrair" button and the command
  // line start it. Reports through the message port only. A stop asked of
  // `cancelamento` ends it where it can clean up: no workbook saved, an
  // older one kept.
  ResumoExecucao Executar(const OpcoesExecucao& opcoes, const Cancelamento& cancelamento);
  ResumoExecucao Executar(const OpcoesExecucao& opcoes);

  // How long the store waits for a lock another program holds on its file
  // (BancoNotas::Espera, a minute unless changed); before Iniciar.
  void DefinirEsperaDoBanco(std::chrono::milliseconds espera) { banco_.Espera = espera; }

  // Tests: the note sheets take rows up to `linha` only
  // (Relatorio::LimitarLinhasParaTeste).
  void LimitarLinhasDasNotasParaTeste(int linha) { relatorio_.LimitarLinhasParaTeste(linha); }

  // True while a workbook is held open: a run that wrote notes and has not
  // saved or discarded it yet.
  bool PlanilhaAberta() const { return relatorio_.ExcelAtivo(); }
  // The report, for those who look at its sheets and counters.
  const Relatorio& RelatorioExcel() const { return relatorio_; }

 private:
  Mensagens& mensagens_;
  // The user's number separators, for the totals the extra sheets write.
  Separadores sep_;
  std::string caminho_exe_;
  std::string caminho_banco_;
  BancoNotas banco_;
  Relatorio relatorio_;
};

}  // namespace tavolux
