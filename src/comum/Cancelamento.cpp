/*
 * Turns a nonzero Motivo() into a thrown Interrompido whose message tells the user's own
 * cancellation from a signal, which it names by number.
 */
#include "comum/Cancelamento.h"

#include <string>

namespace tavolux {

namespace {

std::string Explicacao(int motivo) {
  if (motivo == Cancelamento::kPeloUsuario) return "Extração cancelada.";
  return "Execução interrompida pelo sinal " + std::to_string(motivo) + ".";
}

}  // namespace

void Cancelamento::Verificar() const {
  if (const int motivo = Motivo(); motivo != 0) throw Interrompido(motivo);
}

Interrompido::Interrompido(int motivo) : Parada(Explicacao(motivo)), motivo_(motivo) {}

}  // namespace tavolux
