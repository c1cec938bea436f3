// Reading a number back from a cell's text for the column sums.
#pragma once

#include <optional>
#include <string_view>

namespace tavolux {

// The double written in `texto` with a decimal point: optional spaces, an
// optional sign, digits with at most one point (at least one digit), an
// optional exponent (E or e, optional sign, digits), optional spaces. Nothing
// for anything else, digit grouping included, and for a value beyond the
// double range; a value too small for a double reads as zero.
std::optional<double> LerNumeroComPonto(std::string_view texto);

}  // namespace tavolux
