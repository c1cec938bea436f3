// The powers of ten the reading and writing of cell numbers divide and
// multiply by, 10^0 to 10^15: each is an exact double (all are up to 10^22),
// so a quotient or product by one of them is correctly rounded.
#pragma once

namespace tavolux::excel {

inline constexpr double kPotenciasDeDez[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

}  // namespace tavolux::excel
