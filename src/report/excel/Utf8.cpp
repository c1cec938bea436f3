// UTF-8 helpers of the spreadsheet engine (see Utf8.h).
#include "report/excel/Utf8.h"

#include <cstdint>

#include "comum/TextoUtf8.h"

namespace tavolux::excel::utf8 {

namespace {

// Decodes the character at `i` and advances `i`; -1 when malformed.
std::int32_t Decodificar(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extras = 0;
  std::int32_t cp = 0;
  // The smallest code point that needs this length; a lower result is an overlong form, such as C0
  // 80, which decodes to 0.
  std::int32_t minimo = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extras = 1, cp = b0 & 0x1F, minimo = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extras = 2, cp = b0 & 0x0F, minimo = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extras = 3, cp = b0 & 0x07, minimo = 0x10000;
  } else {
    return -1;
  }
  // i + extras is the index of the last byte needed, so it must lie inside the text.
  if (i + extras >= s.size()) return -1;  // truncated
  for (int k = 1; k <= extras; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits: C3 87 gives 3, then 3 * 64 + 7 = 0xC7.
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < minimo || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
  // The index moves only on success, so after a -1 it still points at the offending lead byte.
  i += extras + 1;
  return cp;
}

std::int32_t Minuscula(std::int32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp < 0xC0) return cp;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lowercase.
  if (cp <= 0xDE && cp != 0xD7) return cp + 32;
  if (cp >= 0x100 && cp <= 0x137 && cp % 2 == 0) return cp + 1;
  // Here the capitals are the odd code points, as in 0x139 to 0x13A, so the parity test is
  // reversed.
  if (cp >= 0x139 && cp <= 0x148 && cp % 2 == 1) return cp + 1;
  if (cp >= 0x14A && cp <= 0x177 && cp % 2 == 0) return cp + 1;
  if (cp == 0x178) return 0xFF;
  if (cp >= 0x179 && cp <= 0x17E && cp % 2 == 1) return cp + 1;
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 32;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 32;
  // This block lies 80 below its lowercase: 0x401 becomes 0x451.
  if (cp >= 0x400 && cp <= 0x40F) return cp + 80;
  return cp;
}

}  // namespace

std::size_t Caracteres(std::string_view texto) {
  std::size_t n = 0;
  for (char c : texto) {
    // Counts every byte that is not a continuation byte, without validating, so a stray lead byte
    // also counts as one.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string SemCaixa(std::string_view texto) {
  std::string saida;
  saida.reserve(texto.size());
  std::size_t i = 0;
  while (i < texto.size()) {
    const std::size_t inicio = i;
    const std::int32_t cp = Decodificar(texto, i);
    if (cp < 0) {
      // Malformed bytes are compared as they are.
      saida.push_back(texto[inicio]);
      // Skipping a single byte lets decoding resume at the next possible lead byte.
      i = inicio + 1;
      continue;
    }
    AcrescentarUtf8(saida, static_cast<char32_t>(Minuscula(cp)));
  }
  return saida;
}

}  // namespace tavolux::excel::utf8
