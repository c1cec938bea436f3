// Reading a number back from a text for the sums, by the same rules as typed
// input makes a number of a cell's text.
#pragma once

#include <optional>
#include <string_view>

namespace tavolux {

// The number `texto` is for the sums, written with the point as the decimal
// separator: what typed input (excel::Classificar) makes of it with the point
// and no grouping. An optional minus; the integer part plain digits without
// a leading zero unless it is 0; optionally the point and digits; at most 15
// significant digits and 30 decimals. Nothing for anything else: spaces, a
// plus sign, an exponent, ".5", "5.", "0012.50", digit grouping, and a text
// typed input keeps as text.
std::optional<double> LerNumeroComPonto(std::string_view texto);

}  // namespace tavolux
