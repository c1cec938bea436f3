// The run's progress bar as a value: position, maximum and visibility, each
// change passed on to the message port at once.
#pragma once

#include "comum/Mensagens.h"

namespace tavolux {

class BarraDeProgresso {
 public:
  explicit BarraDeProgresso(Mensagens& mensagens) : mensagens_(mensagens) {}

  void Mostrar(bool visivel);
  void DefinirPosicao(int posicao);
  void DefinirMaximo(int maximo);
  // One step more; the position may pass the maximum (shown as full).
  void Avancar();

  int Posicao() const { return posicao_; }
  int Maximo() const { return maximo_; }
  bool Visivel() const { return visivel_; }

 private:
  void Avisar() { mensagens_.Progresso(posicao_, maximo_, visivel_); }

  Mensagens& mensagens_;
  int posicao_ = 0;
  int maximo_ = 100;
  bool visivel_ = false;
};

}  // namespace tavolux
