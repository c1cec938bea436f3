// Money amounts: adding a number to an accumulator of ten-thousandths, and
// the display text of an accumulator.
#include "report/Dinheiro.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tavolux {

bool SomarAoDinheiro(Dinheiro& acumulador, double valor) {
  // long double keeps 64 mantissa bits here, so the accumulator converts
  // exactly and the sum rounds once; rintl follows the default rounding mode,
  // ties to even.
  const long double soma = static_cast<long double>(valor) * 10000.0L +
                           static_cast<long double>(acumulador.DezMilesimos);
  if (std::isnan(soma)) return false;
  const long double arredondado = std::rintl(soma);
  // Both bounds are exact powers of two; 2^63 itself does not fit.
  constexpr long double kLimite = 9223372036854775808.0L;
  if (arredondado < -kLimite || arredondado >= kLimite) return false;
  acumulador.DezMilesimos = static_cast<std::int64_t>(arredondado);
  return true;
}

std::string TextoDinheiro(Dinheiro valor, const Separadores& sep) {
  const bool negativo = valor.DezMilesimos < 0;
  // Unsigned magnitude: the negation of the lowest int64 does not fit in int64.
  const std::uint64_t magnitude =
      negativo ? std::uint64_t{0} - static_cast<std::uint64_t>(valor.DezMilesimos)
               : static_cast<std::uint64_t>(valor.DezMilesimos);
  // Hundredths, half away from zero: 2^63 + 50 still fits in 64 bits.
  const std::uint64_t centesimos = (magnitude + 50) / 100;
  const std::uint64_t inteiro = centesimos / 100;
  const unsigned decimais = static_cast<unsigned>(centesimos % 100);

  const std::string digitos = std::to_string(inteiro);
  std::string texto;
  if (negativo && centesimos != 0) texto += '-';
  for (std::size_t i = 0; i < digitos.size(); ++i) {
    if (i > 0 && (digitos.size() - i) % 3 == 0) texto += sep.Grupo;
    texto += digitos[i];
  }
  texto += sep.Decimal;
  texto += static_cast<char>('0' + decimais / 10);
  texto += static_cast<char>('0' + decimais % 10);
  return texto;
}

}  // namespace tavolux
