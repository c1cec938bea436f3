#include "comum/Interrupcao.h"

#include <csignal>
#include <string>

namespace tavolux {

namespace {
// Written from a signal handler: a lock-free atomic integer is the one type
// such a handler may set.
volatile std::sig_atomic_t sinal_pedido = 0;
}  // namespace

void PedirInterrupcao(int sinal) noexcept { sinal_pedido = sinal; }

int SinalDeInterrupcao() noexcept { return sinal_pedido; }

void LimparInterrupcao() noexcept { sinal_pedido = 0; }

Interrompido::Interrompido(int sinal)
    : Erro("Execução interrompida pelo sinal " + std::to_string(sinal) + "."), sinal_(sinal) {}

}  // namespace tavolux
