/*
 * Measures, decodes, encodes, repairs and escapes UTF-8 text one character at a time. The loops
 * over a text share one step: TamanhoDoCaractereUtf8 measures the character at a byte index, with
 * 0 for a malformed one, and only a nonzero size may go on to CodigoDoCaractere, which checks
 * nothing itself. The validity tests stop at the first bad character, the repairs put U+FFFD in
 * its place, and ComControlesVisiveis writes escapes instead.
 */
#include "comum/TextoUtf8.h"

#include <cstddef>
#include <cstdint>

namespace tavolux {

namespace {

// The code point of the well-formed character of `tamanho` bytes that
// starts at byte `i` of `s` (as TamanhoDoCaractereUtf8 measured it).
char32_t CodigoDoCaractere(std::string_view s, std::size_t i, std::size_t tamanho) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (tamanho == 1) return b0;
  static constexpr unsigned char kBitsDoPrimeiro[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t cp = b0 & kBitsDoPrimeiro[tamanho];
  // Each continuation byte adds six bits: for E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
  for (std::size_t k = 1; k < tamanho; ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  return cp;
}

void AcrescentarHex(std::string& saida, const char* prefixo, std::uint32_t valor, int digitos) {
  static constexpr char kHex[] = "0123456789abcdef";
  saida += prefixo;
  // Highest digit first, zero-padded: 0x7 in two digits gives "07". Digits beyond `digitos` are
  // dropped, so the value must fit.
  for (int d = digitos - 1; d >= 0; --d) saida += kHex[(valor >> (4 * d)) & 0xF];
}

// Characters that are no control yet move or break the text around them.
bool MudaALinha(char32_t cp) {
  return cp == 0x2028 || cp == 0x2029 || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

// Needs i < s.size(), since the first byte is read unchecked.
std::size_t TamanhoDoCaractereUtf8(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t tamanho = 0;
  // The first byte can narrow the range of the second only; later bytes just have to be
  // continuation bytes.
  unsigned char min2 = 0x80, max2 = 0xBF;
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) {
    tamanho = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    tamanho = 3;
    if (c == 0xE0) min2 = 0xA0;  // overlong
    if (c == 0xED) max2 = 0x9F;  // UTF-16 surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    tamanho = 4;
    if (c == 0xF0) min2 = 0x90;  // overlong
    if (c == 0xF4) max2 = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  // Must come before the reads below: a character cut off by the end of the text counts as
  // malformed.
  if (i + tamanho > s.size()) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  if (b1 < min2 || b1 > max2) return 0;
  for (std::size_t k = 2; k < tamanho; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return tamanho;
}

// `cp` must be a valid code point, as no range is checked here. U+00E7 becomes C3 A7.
void AcrescentarUtf8(std::string& saida, char32_t cp) {
  if (cp < 0x80) {
    saida += static_cast<char>(cp);
  } else if (cp < 0x800) {
    saida += static_cast<char>(0xC0 | (cp >> 6));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    saida += static_cast<char>(0xE0 | (cp >> 12));
    saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    saida += static_cast<char>(0xF0 | (cp >> 18));
    saida += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    saida += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool EhUtf8Valido(std::string_view texto) {
  for (std::size_t i = 0; i < texto.size();) {
    const std::size_t n = TamanhoDoCaractereUtf8(texto, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ComoUtf8Valido(std::string_view texto) {
  // Runs of well-formed characters are copied whole.
  std::string saida;
  std::size_t copiado = 0;
  for (std::size_t i = 0; i < texto.size();) {
    const std::size_t n = TamanhoDoCaractereUtf8(texto, i);
    if (n != 0) {
      i += n;
      continue;
    }
    saida.append(texto, copiado, i - copiado);
    saida += "\xEF\xBF\xBD";
    // Only one byte is skipped, so a final E2 82 with its third byte absent gives two U+FFFD.
    copiado = ++i;
  }
  saida.append(texto, copiado);
  return saida;
}

bool EhTextoXml(std::string_view texto) {
  for (std::size_t i = 0; i < texto.size();) {
    const std::size_t n = TamanhoDoCaractereUtf8(texto, i);
    // The size is tested first, so malformed bytes are never decoded.
    if (n == 0 || !EhCaractereXml(CodigoDoCaractere(texto, i, n))) return false;
    i += n;
  }
  return true;
}

std::string ComoTextoXml(std::string_view texto) {
  std::string saida;
  std::size_t copiado = 0;
  for (std::size_t i = 0; i < texto.size();) {
    const std::size_t n = TamanhoDoCaractereUtf8(texto, i);
    if (n != 0 && EhCaractereXml(CodigoDoCaractere(texto, i, n))) {
      i += n;
      continue;
    }
    saida.append(texto, copiado, i - copiado);
    saida += "\xEF\xBF\xBD";
    // A well-formed character that XML forbids is replaced whole by one mark; a malformed byte
    // advances by one, or the loop would never end.
    i += n == 0 ? 1 : n;
    copiado = i;
  }
  // Every replacement moves `copiado` past at least one byte, so zero means nothing was replaced
  // and `saida` is still empty.
  if (copiado == 0) return std::string(texto);
  saida.append(texto, copiado);
  return saida;
}

std::string ComControlesVisiveis(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size();) {
    const std::size_t n = TamanhoDoCaractereUtf8(texto, i);
    if (n == 0) {
      AcrescentarHex(saida, "\\x", static_cast<unsigned char>(texto[i]), 2);
      ++i;
      continue;
    }
    const char32_t cp = CodigoDoCaractere(texto, i, n);
    if (cp == '\t') {
      saida += "\\t";
    } else if (cp == '\n') {
      saida += "\\n";
    } else if (cp == '\r') {
      saida += "\\r";
    } else if (cp < 0x20 || cp == 0x7F) {
      AcrescentarHex(saida, "\\x", cp, 2);
    } else if ((cp >= 0x80 && cp <= 0x9F) || MudaALinha(cp)) {
      // Four digits are enough: the highest code point that gets here is U+2069.
      AcrescentarHex(saida, "\\u", cp, 4);
    } else {
      saida.append(texto, i, n);
    }
    i += n;
  }
  return saida;
}

}  // namespace tavolux
