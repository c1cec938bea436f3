/*
 * Measures, builds and repairs UTF-8 text. The validity test and the repair walk the text by the
 * length the first function returns, and both take 0 to mean a malformed byte: the test stops
 * there, the repair writes U+FFFD and goes on. No state is kept between calls.
 */
#include "comum/TextoUtf8.h"

#include <cstddef>

namespace tavolux {

// The caller must pass `i` below s.size(), since s[i] is read unchecked.
std::size_t TamanhoDoCaractereUtf8(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  std::size_t tamanho = 0;
  // The range of the second byte, narrowed for some lead bytes: E0 80 80 fails because 80 is below
  // A0.
  unsigned char min2 = 0x80, max2 = 0xBF;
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
  // Must come before the reads of s[i + 1] and beyond.
  if (i + tamanho > s.size()) return 0;
  const auto b1 = static_cast<unsigned char>(s[i + 1]);
  if (b1 < min2 || b1 > max2) return 0;
  for (std::size_t k = 2; k < tamanho; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return tamanho;
}

void AcrescentarUtf8(std::string& saida, char32_t cp) {
  if (cp < 0x80) {
    saida += static_cast<char>(cp);
  } else if (cp < 0x800) {
    saida += static_cast<char>(0xC0 | (cp >> 6));
    saida += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC, for example, becomes E2 82 AC.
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
    // Only one byte is skipped, so E2 82 followed by "a" gives two U+FFFD and keeps the "a".
    copiado = ++i;
  }
  saida.append(texto, copiado);
  return saida;
}

}  // namespace tavolux
