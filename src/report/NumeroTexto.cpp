// The strict number grammar of the column sums, independent of the process
// locale.
#include "report/NumeroTexto.h"

#include <locale.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace tavolux {

namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }

// The "C" locale, so that a program running under a decimal-comma locale
// still reads the point.
locale_t LocaleC() {
  static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  return c;
}

}  // namespace

std::optional<double> LerNumeroComPonto(std::string_view texto) {
  std::size_t i = 0;
  const std::size_t n = texto.size();
  while (i < n && texto[i] == ' ') ++i;
  const std::size_t inicio = i;
  if (i < n && (texto[i] == '+' || texto[i] == '-')) ++i;
  int digitos = 0;
  bool ponto = false;
  for (; i < n; ++i) {
    if (Digito(texto[i])) {
      ++digitos;
    } else if (texto[i] == '.' && !ponto) {
      ponto = true;
    } else {
      break;
    }
  }
  if (digitos == 0) return std::nullopt;
  if (i < n && (texto[i] == 'e' || texto[i] == 'E')) {
    ++i;
    if (i < n && (texto[i] == '+' || texto[i] == '-')) ++i;
    int expoente = 0;
    while (i < n && Digito(texto[i])) {
      ++i;
      ++expoente;
    }
    if (expoente == 0) return std::nullopt;
  }
  const std::size_t fim = i;
  while (i < n && texto[i] == ' ') ++i;
  if (i != n) return std::nullopt;

  // The grammar above is a subset of strtod's, so the conversion reads
  // exactly the validated span.
  const std::string numero(texto.substr(inicio, fim - inicio));
  if (LocaleC() == static_cast<locale_t>(0)) return std::nullopt;
  errno = 0;
  char* parada = nullptr;
  const double valor = strtod_l(numero.c_str(), &parada, LocaleC());
  if (parada != numero.c_str() + numero.size()) return std::nullopt;
  if (errno == ERANGE && std::isinf(valor)) return std::nullopt;
  return valor;
}

}  // namespace tavolux
