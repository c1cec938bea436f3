// The window's side of the run's message port: message boxes through Caixas,
// window state through the main window's own operations.
#pragma once

#include "comum/Mensagens.h"

namespace tavolux {

class TFPrincipal;

class MensagensJanela : public Mensagens {
 public:
  explicit MensagensJanela(TFPrincipal& janela) : janela_(janela) {}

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

 private:
  TFPrincipal& janela_;
};

}  // namespace tavolux
