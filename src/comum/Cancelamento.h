// A request to stop a run, by whoever started it: a signal (Ctrl+C, a service
// manager's SIGTERM) forwarded by the command line, or the window's cancel
// button. The run looks at it between files, between rows and while saving,
// so it stops where it can clean up (no temporary workbook left, an existing
// workbook kept). Each run is given its own: two runs in one process never
// stop each other.
#pragma once

#include <atomic>

#include "comum/Parada.h"

namespace tavolux {

class Cancelamento {
 public:
  // The motive of a stop the user asked for (not a signal).
  static constexpr int kPeloUsuario = -1;

  // Records the request; `motivo` is the signal's number or kPeloUsuario.
  // Safe in a signal handler and from any thread.
  void Pedir(int motivo = kPeloUsuario) noexcept { motivo_.store(motivo); }
  // The motive of the request, 0 when none was made.
  int Motivo() const noexcept { return motivo_.load(std::memory_order_relaxed); }
  // Forgets a request, for a run that starts after a stopped one.
  void Limpar() noexcept { motivo_.store(0); }
  // Throws Interrompido when a stop was asked for.
  void Verificar() const;

 private:
  static_assert(std::atomic<int>::is_always_lock_free, "a signal handler must be able to set it");
  std::atomic<int> motivo_{0};
};

// Thrown where a run looks at a request to stop.
class Interrompido : public Parada {
 public:
  explicit Interrompido(int motivo);
  int Motivo() const { return motivo_; }

 private:
  int motivo_;
};

}  // namespace tavolux
