// A request to stop the run, made by a signal (Ctrl+C, a service manager's
// SIGTERM): the handler only records it, and the run looks at it between
// files, between rows and while saving, so it stops at a point where it can
// clean up (no temporary workbook left, an existing workbook kept).
#pragma once

#include "comum/Erro.h"

namespace tavolux {

// Records that signal `sinal` asked the run to stop. Safe in a signal handler.
void PedirInterrupcao(int sinal) noexcept;
// The signal that asked the run to stop, or 0.
int SinalDeInterrupcao() noexcept;
// Forgets a request (tests, or a program that goes on after a stopped run).
void LimparInterrupcao() noexcept;

// Thrown where the run looks at a request to stop.
class Interrompido : public Erro {
 public:
  explicit Interrompido(int sinal);
  int Sinal() const { return sinal_; }

 private:
  int sinal_;
};

// Throws Interrompido when a stop was asked for.
inline void VerificarInterrupcao() {
  if (const int sinal = SinalDeInterrupcao(); sinal != 0) throw Interrompido(sinal);
}

}  // namespace tavolux
