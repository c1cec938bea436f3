/*
 * Each setter stores its value before calling Avisar, so the port receives the new state, with
 * positions left unclamped.
 */
#include "comum/BarraDeProgresso.h"

namespace tavolux {

void BarraDeProgresso::Mostrar(bool visivel) {
  visivel_ = visivel;
  Avisar();
}

void BarraDeProgresso::DefinirPosicao(int posicao) {
  posicao_ = posicao;
  Avisar();
}

void BarraDeProgresso::DefinirMaximo(int maximo) {
  maximo_ = maximo;
  Avisar();
}

void BarraDeProgresso::Avancar() {
  ++posicao_;
  Avisar();
}

}  // namespace tavolux
