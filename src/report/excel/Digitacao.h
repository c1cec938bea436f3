// Typed input classified without copying the text: what SetCells uses for
// every cell it writes (InterpretarDigitado is the same rule, with a copy).
#pragma once

#include <cstdint>
#include <string_view>

#include "comum/Separadores.h"
#include "report/excel/EntradaDigitada.h"

namespace tavolux::excel {

// Numbers typed with more decimals than a display format can show stay text.
inline constexpr int kMaxDecimais = 30;

struct Digitacao {
  TipoCelula tipo = TipoCelula::Vazia;
  double numero = 0;
  std::string_view texto;  // a view into the typed text (apostrophe removed)
  bool aspas = false;
  std::uint8_t decimais = 0;
  bool agrupado = false;
};

// The rule of InterpretarDigitado; `texto` of the result points into `digitado`.
Digitacao Classificar(std::string_view digitado, const Separadores& sep);

}  // namespace tavolux::excel
