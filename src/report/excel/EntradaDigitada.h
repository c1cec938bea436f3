// Typed input of a cell text, as a spreadsheet takes what a person types, made
// exact, and the read-back of a cell as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "comum/Separadores.h"

namespace tavolux::excel {

enum class TipoCelula : std::uint8_t { Vazia, Numero, Texto };

// Numbers typed with more decimals than a display format can show stay text.
inline constexpr int kMaxDecimais = 30;

// What a typed text becomes.
struct Digitacao {
  TipoCelula tipo = TipoCelula::Vazia;
  double numero = 0;       // tipo == Numero
  std::string_view texto;  // tipo == Texto: a view into the typed text, apostrophe removed
  bool aspas = false;      // typed with a leading apostrophe
  // Display of a number as typed: decimals shown and digit grouping.
  std::uint8_t decimais = 0;
  bool agrupado = false;
};

// "" clears the cell; "'x" is the text x; a number written with the locale's
// separators (optional minus; integer part plain without a leading zero unless
// it is 0, or grouped by threes; optional decimal separator and digits; at
// most 15 significant digits) becomes a number; anything else stays text.
// The text of the result points into `digitado`.
Digitacao Classificar(std::string_view digitado, const Separadores& sep);
// The same without the shortcut Classificar takes for a plain decimal (the
// bulk of what documents give): for checking that shortcut against the rules.
Digitacao ClassificarPelasRegrasGerais(std::string_view digitado, const Separadores& sep);

// Read-back of a number: its shortest exact digits, the locale's decimal
// separator, no grouping, no exponent ("1234,56", "-10,5", "0").
std::string NumeroComoTexto(double valor, const Separadores& sep);

// The number as its display format shows it (grouping and decimals as typed).
std::string NumeroExibido(double valor, int decimais, bool agrupado, const Separadores& sep);

}  // namespace tavolux::excel
