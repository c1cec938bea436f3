#include "report/excel/LinhasXml.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "report/excel/Libxlsxwriter.h"
#include "report/excel/PotenciasDeDez.h"
#include "report/excel/Utf8.h"

namespace tavolux::excel {

namespace {

// Writes the letters of column `coluna` (from 0) at `p`; returns the end.
char* LetrasDaColuna(char* p, std::uint32_t coluna) {
  char invertidas[4];
  int n = 0;
  for (std::uint32_t c = coluna + 1; c > 0; c = (c - 1) / 26) {
    invertidas[n++] = static_cast<char>('A' + (c - 1) % 26);
  }
  while (n > 0) *p++ = invertidas[--n];
  return p;
}

// The bytes a cell's text writes otherwise than as themselves (below), and
// 0xEF, which starts U+FFFE and U+FFFF among others.
constexpr std::array<bool, 256> kEscapados = [] {
  std::array<bool, 256> escapados{};
  for (int c = 0; c < 0x20; ++c) escapados[c] = c != '\t' && c != '\n';
  escapados['&'] = escapados['<'] = escapados['>'] = true;
  escapados[0xEF] = true;
  return escapados;
}();

// The text as the cell holds it: the characters XML cannot carry (controls
// other than tab and line feed; U+FFFE and U+FFFF) as _xHHHH_, the way
// spreadsheets write them, and &, <, > as entities. The text is well-formed
// UTF-8 (the engine refuses any other before it stores it), so no character
// XML forbids is left in the file whatever the text holds.
void AcrescentarTextoEscapado(std::string& xml, std::string_view texto) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t inicio = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    if (!kEscapados[c]) continue;
    if (c == 0xEF) {
      // EF BF BE and EF BF BF; any other character is written as itself.
      if (i + 2 >= texto.size() || static_cast<unsigned char>(texto[i + 1]) != 0xBF ||
          (static_cast<unsigned char>(texto[i + 2]) & 0xFE) != 0xBE) {
        continue;
      }
      xml.append(texto, inicio, i - inicio);
      xml += (static_cast<unsigned char>(texto[i + 2]) & 1) != 0 ? "_xFFFF_" : "_xFFFE_";
      i += 2;
      inicio = i + 1;
      continue;
    }
    xml.append(texto, inicio, i - inicio);
    inicio = i + 1;
    switch (c) {
      case '&':
        xml += "&amp;";
        break;
      case '<':
        xml += "&lt;";
        break;
      case '>':
        xml += "&gt;";
        break;
      default: {
        const char codigo[] = {'_', 'x', '0', '0', kHex[c >> 4], kHex[c & 0xF], '_'};
        xml.append(codigo, sizeof codigo);
        break;
      }
    }
  }
  xml.append(texto, inicio, texto.size() - inicio);
}

// printf's "%.16G" of `valor` written at `p` without the general formatting
// (which costs as much as the rest of the cell), for the numbers a document
// gives: a double that is the nearest one to a decimal D = M / 10^d (M below
// 2^53) with nothing closer to it among the 16-digit decimals. Then "%.16G"
// rounds it to D, written plainly: from 1e-4 on, below 1e15, trailing zeros
// dropped. Returns nullptr, nothing written, for any other value.
char* NumeroSimples(char* p, double valor) {
  if (valor == 0) {
    if (std::signbit(valor)) return nullptr;
    *p = '0';
    return p + 1;
  }
  const double a = std::fabs(valor);
  if (!(a >= 1e-4 && a < 1e15)) return nullptr;
  static constexpr double k2a53 = 9007199254740992.0;
  for (int d = 0; d < 16; ++d) {
    const double escalado = a * kPotenciasDeDez[d];
    if (!(escalado < k2a53)) return nullptr;
    const double m = std::nearbyint(escalado);
    // Division of two exact integers is correctly rounded: `a` is the double
    // nearest to M / 10^d.
    if (m / kPotenciasDeDez[d] != a) continue;
    char digitos[24];
    char* fim_digitos =
        std::to_chars(digitos, digitos + sizeof digitos, static_cast<std::uint64_t>(m)).ptr;
    const int n = static_cast<int>(fim_digitos - digitos);
    const int expoente = n - 1 - d;  // of D's first digit
    if (expoente < -4) return nullptr;
    if (d > 0) {
      // D is one of the 16-digit decimals, 10^(expoente - 15) apart: `a` is
      // at most half its spacing from D, which must be less than half theirs
      // (a margin for the inexact negative power).
      int e2 = 0;
      std::frexp(a, &e2);
      const double espaco = std::ldexp(1.0, e2 - 53);
      static constexpr double kNegativas[] = {1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13,
                                              1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,
                                              1e-5,  1e-4,  1e-3,  1e-2,  1e-1};
      if (!(espaco < 0.999 * kNegativas[expoente + 4])) return nullptr;
    }
    if (valor < 0) *p++ = '-';
    if (d == 0) return std::copy(digitos, fim_digitos, p);
    while (fim_digitos[-1] == '0') {
      --fim_digitos;
      --d;
      if (d == 0) return std::copy(digitos, fim_digitos, p);
    }
    const int inteiros = n - d;
    if (inteiros <= 0) {
      *p++ = '0';
      *p++ = '.';
      p = std::fill_n(p, -inteiros, '0');
      return std::copy(digitos, fim_digitos, p);
    }
    p = std::copy(digitos, digitos + inteiros, p);
    *p++ = '.';
    return std::copy(digitos + inteiros, fim_digitos, p);
  }
  return nullptr;
}

// A cell's opening without its reference: "<c r=\"" without " r=\"".
constexpr std::string_view kAbreCelulaSemReferencia =
    xlsxwriter::kAbreCelula.substr(0, xlsxwriter::kAbreCelula.size() - 4);
static_assert(kAbreCelulaSemReferencia == "<c");

// Space that a reader would drop at either end of a text unless told to keep
// it (after escaping, only these are left of the C library's space class).
bool EhEspaco(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

std::string ReferenciaDaCelula(std::uint32_t linha, std::uint32_t coluna) {
  char texto[16];
  char* fim = LetrasDaColuna(texto, coluna);
  fim = std::to_chars(fim, texto + sizeof texto, linha + 1).ptr;
  return std::string(texto, fim);
}

void LinhasXml::IniciarLinha(std::uint32_t linha) {
  linha_ = linha;
  linha_aberta_ = false;
  proxima_coluna_ = kNenhumaColuna;
  tamanho_numero_linha_ = static_cast<std::size_t>(
      std::to_chars(numero_linha_, numero_linha_ + sizeof numero_linha_, linha + 1).ptr -
      numero_linha_);
}

CelulaRecusada LinhasXml::Lugar(std::uint32_t coluna) const {
  // Rows go out one after the other: none may come back above the last
  // one that got a cell.
  const bool fora = linha_ >= static_cast<std::uint32_t>(kMaxLinhas) ||
                    coluna >= static_cast<std::uint32_t>(kMaxColunas) ||
                    (!Vazia() && linha_ < linha_max_);
  return fora ? CelulaRecusada::ForaDosLimites : CelulaRecusada::Nenhuma;
}

CelulaRecusada LinhasXml::Celula(std::uint32_t coluna) {
  if (const CelulaRecusada r = Lugar(coluna); r != CelulaRecusada::Nenhuma) return r;
  linha_min_ = std::min(linha_min_, linha_);
  linha_max_ = std::max(linha_max_, linha_);
  coluna_min_ = std::min(coluna_min_, coluna);
  coluna_max_ = std::max(coluna_max_, coluna);
  if (!linha_aberta_) {
    xml_ += xlsxwriter::kAbreLinha;
    xml_.append(numero_linha_, tamanho_numero_linha_);
    xml_ += xlsxwriter::kFechaAberturaDaLinha;
    linha_aberta_ = true;
  }
  return CelulaRecusada::Nenhuma;
}

void LinhasXml::Referencia(std::uint32_t coluna, int estilo) {
  char texto[48];
  char* p = texto;
  if (implicitas_ && coluna == proxima_coluna_) {
    p = std::copy(kAbreCelulaSemReferencia.begin(), kAbreCelulaSemReferencia.end(), p);
  } else {
    p = std::copy(xlsxwriter::kAbreCelula.begin(), xlsxwriter::kAbreCelula.end(), p);
    p = LetrasDaColuna(p, coluna);
    p = std::copy_n(numero_linha_, tamanho_numero_linha_, p);
    *p++ = '"';
  }
  proxima_coluna_ = coluna + 1;
  if (estilo > 0) {
    p = std::copy(xlsxwriter::kEstilo.begin(), xlsxwriter::kEstilo.end(), p);
    p = std::to_chars(p, texto + sizeof texto, estilo).ptr;
    *p++ = '"';
  }
  xml_.append(texto, static_cast<std::size_t>(p - texto));
}

CelulaRecusada LinhasXml::Numero(std::uint32_t coluna, double valor, int estilo) {
  if (const CelulaRecusada r = Celula(coluna); r != CelulaRecusada::Nenhuma) return r;
  Referencia(coluna, estilo);
  // 16 significant digits, trailing zeros dropped, an exponent in capitals:
  // printf's "%.16G", the C rules whatever the locale. The only letters are
  // the exponent's "e" and those of "inf" and "nan", all ASCII.
  char texto[40];
  char* fim = NumeroSimples(texto, valor);
  if (fim == nullptr) {
    fim = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::general,
                        xlsxwriter::kDigitosDoNumero)
              .ptr;
    for (char* p = texto; p < fim; ++p) {
      if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    }
  }
  xml_ += xlsxwriter::kAbreNumero;
  xml_.append(texto, static_cast<std::size_t>(fim - texto));
  xml_ += xlsxwriter::kFechaNumero;
  return CelulaRecusada::Nenhuma;
}

CelulaRecusada LinhasXml::Texto(std::uint32_t coluna, std::string_view texto, int estilo) {
  // A text ends at its first NUL, as for any C string.
  texto = texto.substr(0, texto.find('\0'));
  if (texto.empty()) {
    // A blank cell is only written with a format.
    if (estilo == kSemFormato) return CelulaRecusada::Nenhuma;
    if (const CelulaRecusada r = Celula(coluna); r != CelulaRecusada::Nenhuma) return r;
    Referencia(coluna, estilo);
    xml_ += xlsxwriter::kCelulaVazia;
    return CelulaRecusada::Nenhuma;
  }
  if (const CelulaRecusada r = Lugar(coluna); r != CelulaRecusada::Nenhuma) return r;
  // Characters are counted only when the bytes alone might be too many.
  if (texto.size() > kMaxTextoCelula && utf8::Caracteres(texto) > kMaxTextoCelula) {
    return CelulaRecusada::TextoLongo;
  }
  Celula(coluna);
  Referencia(coluna, estilo);
  xml_ += xlsxwriter::kAbreTexto;
  const std::size_t inicio = xml_.size() + 1;
  xml_ += '>';
  AcrescentarTextoEscapado(xml_, texto);
  if (EhEspaco(xml_[inicio]) || EhEspaco(xml_.back())) {
    xml_.insert(inicio - 1, xlsxwriter::kPreservarEspacos);
  }
  xml_ += xlsxwriter::kFechaTexto;
  return CelulaRecusada::Nenhuma;
}

bool LinhasXml::TerminarLinha() {
  if (!linha_aberta_) return false;
  xml_ += xlsxwriter::kFechaLinha;
  linha_aberta_ = false;
  return true;
}

}  // namespace tavolux::excel
