// The money accumulators of one sheet's totals block: one per fact of a
// note, those of the summed columns used.
#pragma once

#include <array>
#include <cstddef>

#include "comum/CamposNota.h"
#include "report/Dinheiro.h"

namespace tavolux {

struct Totais {
  std::array<Dinheiro, kQuantidadeCamposNota> PorCampo{};

  Dinheiro& operator[](std::size_t campo) { return PorCampo[campo]; }
  const Dinheiro& operator[](std::size_t campo) const { return PorCampo[campo]; }
};

}  // namespace tavolux
