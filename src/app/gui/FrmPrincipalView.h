// The main window: gathers the run options with its controls, choosers and
// the options dialog, starts the extraction run on a thread of its own, shows
// its status text and progress, and stops it when asked.
#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <thread>

#include "MensagensJanela.h"
#include "PortaDaExecucao.h"
#include "app/Extracao.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;

namespace tavolux {

class GrupoDeOpcoes;

class TFPrincipal : public QWidget {
  Q_OBJECT
 public:
  // Builds the window, puts the options at their defaults and opens the
  // store. `caminho_exe` is the folder whose Banco/database.sqlite the store
  // opens; empty means the executable's folder. A store that does not open
  // is reported and the window opens all the same.
  // The user's preferences are read from the settings.
  explicit TFPrincipal(const std::string& caminho_exe = {}, QWidget* pai = nullptr);
  // A run still under way is stopped and waited for.
  ~TFPrincipal() override;

  // Enables or disables ckFormatoChave, ckEmiteCancelados, ckEmiteDenegados,
  // rgModeloExcel and btnExtrair, in this order; nothing else. While a run
  // is under way btnExtrair reads "Cancelar" and stays enabled until the
  // stop is asked for.
  void HabilitarOpcoes(bool habilitar);
  // Empties both path boxes and puts the five options back to their
  // defaults (those of OpcoesExecucao); the preferences stay.
  void LimparTela();
  // Shows the five options of `opcoes` in the controls.
  void AplicarOpcoes(const OpcoesExecucao& opcoes);

  // Text of status panel 0.
  void MostrarStatus(const QString& texto);
  // Progress bar state; a position beyond the maximum shows as the maximum,
  // a maximum of 0 as an empty bar.
  void MostrarProgresso(int posicao, int maximo, bool visivel);

  // The run options: the five controls' and the preferences.
  OpcoesExecucao Opcoes() const;
  // The preferences, as the options dialog last kept them.
  const OpcoesExecucao& Preferencias() const { return preferencias_; }

  // True from the click on "Extrair" until the run's thread has ended and
  // the window is idle again.
  bool Executando() const { return thread_.joinable(); }

  // Text of status panel `indice` (0 or 1); "" for another index.
  QString TextoStatus(int indice) const;

  Extracao& Execucao() { return extracao_; }
  // The message port the window hands to the run.
  Mensagens& Porta() { return porta_; }
  // The window's side of it: the errors of the last run.
  const MensagensJanela& MensagensDaJanela() const { return mensagens_; }

  // Controls, named as their objectName.
  QLabel* lblCaminhoXML;
  QLineEdit* edtCaminhoXML;
  QPushButton* btnXML;
  QLabel* lblCaminhoExcel;
  QLineEdit* edtCaminhoExcel;
  QPushButton* btnCaminhoExcel;
  GrupoDeOpcoes* rgModeloExcel;
  QCheckBox* ckFormatoChave;
  QCheckBox* ckEmiteCancelados;
  QCheckBox* ckEmiteDenegados;
  QPushButton* btnExtrair;
  QPushButton* btnOpcoes;
  QProgressBar* pbBarraDeProgresso;
  QStatusBar* Status;

 signals:
  // Emitted after panel 0 or the progress bar changed, while the change is
  // on screen; lets an observer see the window in the middle of a run.
  void StatusMostrado(const QString& texto);
  void ProgressoMostrado(int posicao, int maximo, bool visivel);
  // Emitted when a run has ended and the window is idle again, after its
  // last message.
  void ExecucaoConcluida();

 public slots:
  void btnXMLClick();
  void btnCaminhoExcelClick();
  // Starts a run, or, while one is under way, asks it to stop.
  void btnExtrairClick();
  void btnOpcoesClick();

 protected:
  void showEvent(QShowEvent* evento) override;
  // Closing during a run stops the run first and closes once it has ended.
  void closeEvent(QCloseEvent* evento) override;

 private:
  void CriarControles();
  void DefinirOrdemTab();
  void FormCreate(const std::string& caminho_exe);
  void FormShow();
  void Centralizar();
  void IniciarExecucao();
  void CancelarExecucao();
  // On the window's thread once the run's thread has nothing left to do.
  void ExecucaoTerminada(const ResumoExecucao& resumo);

  QLabel* painel0_;
  QLabel* painel1_;
  OpcoesExecucao preferencias_;
  MensagensJanela mensagens_;
  PortaDaExecucao porta_;
  Extracao extracao_;
  // The run under way and its request to stop.
  std::thread thread_;
  Cancelamento cancelamento_;
  bool cancelando_ = false;
  bool fechar_ao_terminar_ = false;
};

}  // namespace tavolux
