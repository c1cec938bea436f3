// Money amounts: a signed 64-bit count of ten-thousandths (four fixed
// decimals), how the totals accumulate, and their display text.
#pragma once

#include <cstdint>
#include <string>

#include "comum/Separadores.h"

namespace tavolux {

struct Dinheiro {
  std::int64_t DezMilesimos = 0;
};

// acumulador := round(valor * 10000 + acumulador), computed in extended
// precision, halves to the even neighbour. Returns false, leaving the
// accumulator unchanged, when the result does not fit in 64 bits.
bool SomarAoDinheiro(Dinheiro& acumulador, double valor);

// The pattern "#,###,##0.00" under `sep`: grouping by threes, at least one
// integer digit, two decimals rounded half away from zero, a leading minus
// for a negative amount that does not round to zero. 12345678 ten-thousandths
// under pt_BR: "1.234,57".
std::string TextoDinheiro(Dinheiro valor, const Separadores& sep);

}  // namespace tavolux
