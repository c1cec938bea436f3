// The strict number grammar of the column sums, independent of the process
// locale.
#include "report/NumeroTexto.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace tavolux {

namespace {

bool Digito(char c) { return c >= '0' && c <= '9'; }

// Whether a number of that grammar, without its sign, is below one in
// magnitude: the power of ten of its first non-zero digit plus its exponent
// is negative ("0.05" is -2, "5e-3" is -3, "0.001e400" is 397). A number
// beyond the range of a double is either far above one or far below.
bool AbaixoDeUm(std::string_view corpo) {
  long long ordem = 0;
  bool achou = false;
  bool ponto = false;
  long long zeros_depois_do_ponto = 0;
  std::size_t i = 0;
  for (; i < corpo.size() && corpo[i] != 'e' && corpo[i] != 'E'; ++i) {
    const char c = corpo[i];
    if (c == '.') {
      ponto = true;
    } else if (!achou && c == '0') {
      if (ponto) ++zeros_depois_do_ponto;
    } else if (!achou) {
      achou = true;
      ordem = ponto ? -(zeros_depois_do_ponto + 1) : 0;
    } else if (!ponto) {
      ++ordem;
    }
  }
  if (!achou) return true;
  long long expoente = 0;
  bool negativo = false;
  if (i < corpo.size()) {
    ++i;
    if (i < corpo.size() && (corpo[i] == '+' || corpo[i] == '-')) negativo = corpo[i++] == '-';
    // Capped far beyond any double, so that nothing overflows.
    for (; i < corpo.size(); ++i) {
      if (expoente < 1'000'000'000) expoente = expoente * 10 + (corpo[i] - '0');
    }
  }
  return ordem + (negativo ? -expoente : expoente) < 0;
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

  // from_chars reads the point whatever the process locale, rounds
  // correctly, and takes the grammar above but for a leading "+".
  std::string_view numero = texto.substr(inicio, fim - inicio);
  if (numero.front() == '+') numero.remove_prefix(1);
  double valor = 0;
  const auto [parada, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), valor);
  if (erro == std::errc::result_out_of_range) {
    // Too small for a double reads as zero, with its sign; too large is no
    // number.
    const bool negativo = numero.front() == '-';
    if (AbaixoDeUm(negativo ? numero.substr(1) : numero)) return negativo ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (erro != std::errc() || parada != numero.data() + numero.size()) return std::nullopt;
  return valor;
}

}  // namespace tavolux
