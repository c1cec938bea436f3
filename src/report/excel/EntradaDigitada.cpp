// Typed input of a cell text and the read-back of numbers (see
// EntradaDigitada.h).
#include "report/excel/EntradaDigitada.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "report/excel/PotenciasDeDez.h"

namespace tavolux::excel {

namespace {

constexpr int kMaxSignificativos = 15;

bool EhDigito(char c) { return c >= '0' && c <= '9'; }

std::size_t ContarDigitos(std::string_view s, std::size_t i) {
  std::size_t n = 0;
  while (i + n < s.size() && EhDigito(s[i + n])) ++n;
  return n;
}

bool ComecaCom(std::string_view s, std::size_t i, std::string_view prefixo) {
  return !prefixo.empty() && s.substr(i, prefixo.size()) == prefixo;
}

// A number as the locale writes it fills `d` (value, decimals, grouping) and
// gives true; anything else gives false.
bool LerNumero(std::string_view s, const Separadores& sep, Digitacao& d) {
  std::size_t i = 0;
  const bool negativo = !s.empty() && s[0] == '-';
  if (negativo) i = 1;
  const std::size_t inicio = i;

  // The number with a point and without grouping, as from_chars reads it:
  // the typed text itself when it has neither, else a copy made so.
  std::string normalizado;
  std::size_t n = ContarDigitos(s, i);
  if (n == 0) return false;
  const bool pode_agrupar = sep.Grupo != sep.Decimal;
  std::size_t inteiros = n;
  if (pode_agrupar && n <= 3 && s[i] != '0' && ComecaCom(s, i + n, sep.Grupo)) {
    normalizado.reserve(s.size());
    normalizado.append(s.substr(i, n));
    i += n;
    while (ComecaCom(s, i, sep.Grupo)) {
      i += sep.Grupo.size();
      if (ContarDigitos(s, i) != 3) return false;
      normalizado.append(s.substr(i, 3));
      i += 3;
    }
    inteiros = normalizado.size();
    d.agrupado = true;
  } else {
    if (n > 1 && s[i] == '0') return false;  // "00", "040": codes, not numbers
    i += n;
  }
  std::size_t decimais = 0;
  if (ComecaCom(s, i, sep.Decimal)) {
    i += sep.Decimal.size();
    decimais = ContarDigitos(s, i);
    if (decimais == 0) return false;
    if (d.agrupado || sep.Decimal != ".") {
      if (!d.agrupado) normalizado.append(s.substr(inicio, n));
      normalizado.push_back('.');
      normalizado.append(s.substr(i, decimais));
    }
    i += decimais;
  }
  if (i != s.size()) return false;
  if (decimais > static_cast<std::size_t>(kMaxDecimais)) return false;
  const std::string_view numero = normalizado.empty() ? s.substr(inicio) : normalizado;

  // More than 15 significant digits cannot be kept exactly: such a text (a
  // 44-digit access key, say) stays text rather than losing digits.
  const std::size_t primeiro = numero.find_first_of("123456789");
  if (primeiro != std::string_view::npos) {
    const std::size_t ultimo = numero.find_last_of("123456789");
    std::size_t significativos = ultimo - primeiro + 1;
    if (primeiro < inteiros && ultimo > inteiros) --significativos;
    if (significativos > static_cast<std::size_t>(kMaxSignificativos)) return false;
  }

  // from_chars is correctly rounded, like strtod, and unlike strtod ignores
  // the process locale (a window toolkit may have set LC_NUMERIC).
  double valor = 0;
  const char* fim = numero.data() + numero.size();
  const auto [p, ec] = std::from_chars(numero.data(), fim, valor, std::chars_format::fixed);
  if (ec != std::errc() || p != fim || !std::isfinite(valor)) return false;
  if (valor != 0 && std::fpclassify(valor) == FP_SUBNORMAL) return false;
  d.numero = negativo && valor != 0 ? -valor : valor;
  d.decimais = static_cast<std::uint8_t>(decimais);
  return true;
}

// The common case read at once: a plain decimal ("1234.56", "-0.5", "12"):
// optional minus, an integer part without a leading zero unless it is 0, and
// optionally a one-character decimal separator and digits, 15 digits at most
// in all. Gives false, `d` untouched, for anything else, which the general
// rules then read; for a plain decimal both give the same.
bool LerDecimalSimples(std::string_view s, const Separadores& sep, Digitacao& d) {
  if (sep.Decimal.size() != 1 || sep.Grupo == sep.Decimal) return false;
  const char separador = sep.Decimal[0];
  const bool negativo = !s.empty() && s[0] == '-';
  const std::string_view numero = negativo ? s.substr(1) : s;
  if (numero.empty() || numero.size() > kMaxSignificativos + 1) return false;
  // The digits as an integer M, below 10^15 < 2^53.
  std::uint64_t m = 0;
  std::size_t digitos = 0, decimais = 0;
  bool depois_do_separador = false;
  for (std::size_t i = 0; i < numero.size(); ++i) {
    const char c = numero[i];
    if (EhDigito(c)) {
      m = m * 10 + static_cast<std::uint64_t>(c - '0');
      ++digitos;
      if (depois_do_separador) ++decimais;
    } else if (c == separador && !depois_do_separador && i > 0) {
      depois_do_separador = true;
    } else {
      return false;
    }
  }
  if (digitos > static_cast<std::size_t>(kMaxSignificativos)) return false;
  if (depois_do_separador && decimais == 0) return false;
  if (digitos - decimais > 1 && numero[0] == '0') return false;  // "00", "040": codes
  // M and 10^decimais are exact doubles and their quotient is correctly
  // rounded: the double nearest the decimal, as from_chars reads it.
  const double valor = static_cast<double>(m) / kPotenciasDeDez[decimais];
  d.tipo = TipoCelula::Numero;
  d.numero = negativo && valor != 0 ? -valor : valor;
  d.decimais = static_cast<std::uint8_t>(decimais);
  return true;
}

void TrocarPonto(std::string& texto, const Separadores& sep) {
  const std::size_t ponto = texto.find('.');
  if (ponto != std::string::npos) texto.replace(ponto, 1, sep.Decimal);
}

}  // namespace

Digitacao Classificar(std::string_view digitado, const Separadores& sep) {
  Digitacao d;
  if (LerDecimalSimples(digitado, sep, d)) return d;
  return ClassificarPelasRegrasGerais(digitado, sep);
}

Digitacao ClassificarPelasRegrasGerais(std::string_view digitado, const Separadores& sep) {
  Digitacao d;
  if (digitado.empty()) return d;
  if (digitado[0] == '\'') {
    d.tipo = TipoCelula::Texto;
    d.texto = digitado.substr(1);
    d.aspas = true;
    return d;
  }
  if (LerNumero(digitado, sep, d)) {
    d.tipo = TipoCelula::Numero;
    return d;
  }
  d = Digitacao{};
  d.tipo = TipoCelula::Texto;
  d.texto = digitado;
  return d;
}

std::string NumeroComoTexto(double valor, const Separadores& sep) {
  if (valor == 0) valor = 0;  // no "-0"
  // The widest fixed form of a finite double is about 310 characters.
  char buffer[400];
  const auto [fim, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, valor, std::chars_format::fixed);
  std::string texto = ec == std::errc() ? std::string(buffer, fim) : std::string();
  TrocarPonto(texto, sep);
  return texto;
}

std::string NumeroExibido(double valor, int decimais, bool agrupado, const Separadores& sep) {
  if (decimais < 0) decimais = 0;
  if (decimais > kMaxDecimais) decimais = kMaxDecimais;
  char buffer[400];
  const auto [fim, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, valor, std::chars_format::fixed, decimais);
  std::string bruto = ec == std::errc() ? std::string(buffer, fim) : std::string();
  // A value that rounds to zero at the shown decimals is shown unsigned.
  if (bruto.find_first_of("123456789") == std::string::npos && !bruto.empty() && bruto[0] == '-') {
    bruto.erase(0, 1);
  }
  std::string texto;
  std::size_t i = 0;
  if (!bruto.empty() && bruto[0] == '-') {
    texto.push_back('-');
    i = 1;
  }
  std::size_t ponto = bruto.find('.');
  if (ponto == std::string::npos) ponto = bruto.size();
  for (std::size_t j = i; j < ponto; ++j) {
    if (agrupado && j > i && (ponto - j) % 3 == 0) texto.append(sep.Grupo);
    texto.push_back(bruto[j]);
  }
  if (ponto < bruto.size()) {
    texto.append(sep.Decimal);
    texto.append(bruto, ponto + 1);
  }
  return texto;
}

}  // namespace tavolux::excel
