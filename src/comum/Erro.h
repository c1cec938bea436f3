// The one error type of the core: every failure of a C library (pugixml,
// SQLite, libxlsxwriter) is translated at its wrapper into an Erro whose
// message is Portuguese text a person can act on (what failed and where).
#pragma once

#include <stdexcept>
#include <string>

namespace tavolux {

class Erro : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tavolux
