// The window's side of the run's message port: message boxes through Caixas,
// window state through the main window's own operations. Used on the
// window's thread only (a run on its own thread reaches it through
// PortaDaExecucao).
#pragma once

#include <QString>
#include <cstddef>
#include <vector>

#include "ListaDeErros.h"
#include "comum/Mensagens.h"

namespace tavolux {

class TFPrincipal;

class MensagensJanela : public Mensagens {
 public:
  // The check box of a run's error boxes.
  static constexpr const char* kNaoMostrarErros = "Não mostrar os próximos erros desta extração";

  explicit MensagensJanela(TFPrincipal& janela) : janela_(janela) {}

  // A run on the folder `pasta` starts: from now on each error box carries
  // the check box, and every error is kept for the list.
  void IniciarExecucao(const QString& pasta);
  // The run ended: the errors gathered since the check box was ticked are
  // shown in their list, if not shown yet.
  void ConcluirExecucao();
  // The errors of the run so far, each beside its file.
  const std::vector<ErroListado>& Erros() const { return erros_; }

  void Alerta(const std::string& texto) override;
  void Aviso(const std::string& texto) override;
  bool Confirme(const std::string& texto) override;
  void Mensagem(const std::string& texto) override;
  void ErroPadrao(const std::string& texto) override;
  void HabilitarOpcoes(bool habilitar) override;
  void LimparTela() override;
  void Status(const std::string& texto) override;
  void Progresso(int posicao, int maximo, bool visivel) override;
  void Abrir(const std::string& caminho) override;
  void Documento(const std::string& caminho) override;

 private:
  // Once the check box was ticked, the list of the run's errors comes before
  // the next box that is not a document's error (the success message, the
  // alert that no note was found) and at the end of the run.
  void MostrarErrosReunidos();

  TFPrincipal& janela_;
  bool em_execucao_ = false;
  bool reunir_ = false;  // the check box was ticked during this run
  QString pasta_;
  QString documento_;
  std::vector<ErroListado> erros_;
  std::size_t listados_ = 0;  // errors already in a list shown
};

}  // namespace tavolux
