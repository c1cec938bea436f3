// The main window: gathers the run options with its controls and choosers,
// starts the extraction run and shows its status text and progress.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "MensagensJanela.h"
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
  explicit TFPrincipal(const std::string& caminho_exe = {}, QWidget* pai = nullptr);
  ~TFPrincipal() override;

  // Enables or disables ckFormatoChave, ckEmiteCancelados, ckEmiteDenegados,
  // rgModeloExcel and btnExtrair, in this order; nothing else.
  void HabilitarOpcoes(bool habilitar);
  // Empties both path boxes and puts the options back to their defaults
  // (those of OpcoesExecucao).
  void LimparTela();
  // Shows `opcoes` in the controls.
  void AplicarOpcoes(const OpcoesExecucao& opcoes);

  // Text of status panel 0, painted at once (the run does not yield to the
  // event loop).
  void MostrarStatus(const QString& texto);
  // Progress bar state, painted at once; a position beyond the maximum
  // shows as the maximum, a maximum of 0 as an empty bar.
  void MostrarProgresso(int posicao, int maximo, bool visivel);

  // The run options as the controls show them.
  OpcoesExecucao Opcoes() const;

  // Text of status panel `indice` (0 or 1); "" for another index.
  QString TextoStatus(int indice) const;

  Extracao& Execucao() { return extracao_; }
  // The message port the window hands to the run.
  Mensagens& Porta() { return mensagens_; }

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
  QProgressBar* pbBarraDeProgresso;
  QStatusBar* Status;

 signals:
  // Emitted after panel 0 or the progress bar changed, while the change is
  // on screen; lets an observer see the window in the middle of a run.
  void StatusMostrado(const QString& texto);
  void ProgressoMostrado(int posicao, int maximo, bool visivel);

 public slots:
  void btnXMLClick();
  void btnCaminhoExcelClick();
  void btnExtrairClick();

 protected:
  void showEvent(QShowEvent* evento) override;

 private:
  void CriarControles();
  void DefinirOrdemTab();
  void FormCreate(const std::string& caminho_exe);
  void FormShow();
  void Centralizar();

  QLabel* painel0_;
  // When the progress bar was last painted during a run.
  QElapsedTimer ultima_pintura_progresso_;
  QLabel* painel1_;
  MensagensJanela mensagens_;
  Extracao extracao_;
};

}  // namespace tavolux
