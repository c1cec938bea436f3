// Encoding detection and conversion to UTF-8 for the XML document layer.
#include "nfe/xml/Codificacao.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "comum/TextoUtf8.h"

namespace tavolux::xml {

bool IguaisSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // namespace URIs are nearly always written as given
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

namespace {

enum class Familia { Utf8, Utf16, Latin1, Ascii, Cp1252, Desconhecida };

Familia FamiliaDoNome(std::string_view nome) {
  struct Nome {
    const char* nome;
    Familia familia;
  };
  static constexpr Nome kNomes[] = {
      {"utf-8", Familia::Utf8},       {"utf8", Familia::Utf8},
      {"utf-16", Familia::Utf16},     {"utf-16le", Familia::Utf16},
      {"utf-16be", Familia::Utf16},   {"iso-8859-1", Familia::Latin1},
      {"iso8859-1", Familia::Latin1}, {"iso_8859-1", Familia::Latin1},
      {"latin1", Familia::Latin1},    {"latin-1", Familia::Latin1},
      {"l1", Familia::Latin1},        {"us-ascii", Familia::Ascii},
      {"ascii", Familia::Ascii},      {"windows-1252", Familia::Cp1252},
      {"cp1252", Familia::Cp1252},
  };
  for (const Nome& n : kNomes) {
    if (IguaisSemCaixa(nome, n.nome)) return n.familia;
  }
  return Familia::Desconhecida;
}

bool EhEspaco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The value of the encoding pseudo-attribute of a declaration at the very start
// of `texto` (an ASCII-compatible text), or "" when there is none. A malformed
// declaration gives "" here; the parser reports it.
std::string_view CodificacaoDeclarada(std::string_view texto) {
  if (texto.size() < 6 || texto.substr(0, 5) != "<?xml" || !EhEspaco(texto[5])) return {};
  const std::size_t fim = texto.find("?>");
  if (fim == std::string_view::npos) return {};
  const std::string_view decl = texto.substr(0, fim);
  std::size_t i = decl.find("encoding");
  if (i == std::string_view::npos) return {};
  i += 8;
  while (i < decl.size() && EhEspaco(decl[i])) ++i;
  if (i >= decl.size() || decl[i] != '=') return {};
  ++i;
  while (i < decl.size() && EhEspaco(decl[i])) ++i;
  if (i >= decl.size() || (decl[i] != '"' && decl[i] != '\'')) return {};
  const char aspa = decl[i++];
  const std::size_t fecha = decl.find(aspa, i);
  if (fecha == std::string_view::npos) return {};
  return decl.substr(i, fecha - i);
}

bool ControleProibido(std::uint32_t cp) {
  return cp < 0x20 && cp != '\t' && cp != '\n' && cp != '\r';
}

std::string Hex(std::uint32_t valor, int digitos) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digitos, static_cast<unsigned>(valor));
  return buf;
}

bool FalharControle(std::uint32_t cp, std::size_t posicao, FalhaCodificacao& falha) {
  falha.motivo = "caractere de controle U+" + Hex(cp, 4) + " não é permitido em XML";
  falha.posicao = posicao;
  return false;
}

// U+FFFE and U+FFFF, which are no characters (XML leaves them out of the
// characters it allows, with the controls and the surrogates).
bool NaoCaractere(std::uint32_t cp) { return cp == 0xFFFE || cp == 0xFFFF; }

bool FalharNaoCaractere(std::uint32_t cp, std::size_t posicao, FalhaCodificacao& falha) {
  falha.motivo = "caractere U+" + Hex(cp, 4) + " não é permitido em XML";
  falha.posicao = posicao;
  return false;
}

// Copies to `d` (at the same offsets) the bytes of `b` from `i` on while they
// are plain ASCII characters (0x20 to 0x7F), and returns the offset of the
// first that is not; `n` when there is none. Most of a document is such
// characters: they are checked and copied many bytes at a time, so a few
// bytes past that offset may be copied too (`d` holds `n` bytes, and each
// byte copied is the source's own).
std::size_t CopiarAsciiSimples(const unsigned char* b, unsigned char* d, std::size_t i,
                               std::size_t n) {
#if defined(__SSE2__)
  // As signed bytes, 0x80 to 0xFF are negative: one comparison with 0x1F
  // tells the plain characters from the controls and from the bytes of
  // longer sequences alike. A mask bit is set for each plain character.
  const __m128i controle = _mm_set1_epi8(0x1F);
  const auto ler = [&](std::size_t j) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + j));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), v);
    return _mm_cmpgt_epi8(v, controle);
  };
  constexpr unsigned kTodos = 0xFFFF;
  while (i + 64 <= n) {
    const __m128i todos =
        _mm_and_si128(_mm_and_si128(ler(i), ler(i + 16)), _mm_and_si128(ler(i + 32), ler(i + 48)));
    if (static_cast<unsigned>(_mm_movemask_epi8(todos)) != kTodos) break;
    i += 64;
  }
  for (; i + 16 <= n; i += 16) {
    const unsigned outros = ~static_cast<unsigned>(_mm_movemask_epi8(ler(i))) & kTodos;
    if (outros != 0) return i + static_cast<std::size_t>(std::countr_zero(outros));
  }
#endif
  while (i + 8 <= n) {
    std::uint64_t w;
    std::memcpy(&w, b + i, 8);
    std::memcpy(d + i, &w, 8);
    constexpr std::uint64_t kUns = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;
    if (((w | ((w - kUns * 0x20) & ~w)) & kAltos) != 0) break;
    i += 8;
  }
  for (; i < n && b[i] >= 0x20 && b[i] < 0x80; ++i) d[i] = b[i];
  return i;
}

// Checks the UTF-8 text and copies it to `saida` in one go. `saida` is sized
// first without being emptied: every byte is written, and only what it gains
// in size is cleared.
bool ValidarUtf8(std::string_view texto, std::string& saida, FalhaCodificacao& falha) {
  const auto* b = reinterpret_cast<const unsigned char*>(texto.data());
  const std::size_t n = texto.size();
  saida.resize(n);
  auto* d = reinterpret_cast<unsigned char*>(saida.data());
  std::size_t i = 0;
  while (i < n) {
    i = CopiarAsciiSimples(b, d, i, n);
    if (i >= n) break;
    const unsigned char c = b[i];
    if (c < 0x80) {
      if (ControleProibido(c)) {
        saida.resize(i);  // so that the caller can tell the line and column
        return FalharControle(c, i, falha);
      }
      d[i++] = c;
      continue;
    }
    const std::size_t tamanho = TamanhoDoCaractereUtf8(texto, i);
    if (tamanho == 0) {
      saida.resize(i);  // so that the caller can tell the line and column
      falha.motivo = "byte 0x" + Hex(c, 2) + " inválido para a codificação UTF-8";
      falha.posicao = i;
      return false;
    }
    // EF BF BE and EF BF BF are U+FFFE and U+FFFF.
    if (c == 0xEF && b[i + 1] == 0xBF && (b[i + 2] & 0xFE) == 0xBE) {
      saida.resize(i);
      return FalharNaoCaractere(0xFFFEu + (b[i + 2] & 1u), i, falha);
    }
    std::memcpy(d + i, b + i, tamanho);
    i += tamanho;
  }
  return true;
}

bool ConverterUtf16(std::string_view bytes, bool big_endian, std::string& saida,
                    FalhaCodificacao& falha) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  saida.reserve(n);
  auto unidade = [&](std::size_t i) -> std::uint32_t {
    return big_endian ? (b[i] << 8) | b[i + 1] : (b[i + 1] << 8) | b[i];
  };
  std::size_t i = 0;
  for (; i + 1 < n; i += 2) {
    std::uint32_t cp = unidade(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < n) {
      const std::uint32_t baixa = unidade(i + 2);
      if (baixa >= 0xDC00 && baixa <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (baixa - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      falha.motivo = "sequência UTF-16 inválida (surrogate U+" + Hex(cp, 4) + " sem par)";
      falha.posicao = saida.size();
      return false;
    }
    if (ControleProibido(cp)) return FalharControle(cp, saida.size(), falha);
    if (NaoCaractere(cp)) return FalharNaoCaractere(cp, saida.size(), falha);
    AcrescentarUtf8(saida, cp);
  }
  if (i < n) {
    falha.motivo = "o texto termina no meio de um caractere UTF-16";
    falha.posicao = saida.size();
    return false;
  }
  return true;
}

// Windows-1252 differs from ISO-8859-1 only in 0x80-0x9F; the five bytes it
// leaves undefined keep their ISO-8859-1 value, as Windows itself does.
constexpr std::uint16_t kCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool ConverterUmByte(std::string_view bytes, Familia familia, std::string& saida,
                     FalhaCodificacao& falha) {
  saida.reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      if (ControleProibido(c)) return FalharControle(c, saida.size(), falha);
      saida += ch;
    } else if (familia == Familia::Ascii) {
      falha.motivo = "byte 0x" + Hex(c, 2) + " inválido para a codificação US-ASCII";
      falha.posicao = saida.size();
      return false;
    } else if (familia == Familia::Cp1252 && c < 0xA0) {
      AcrescentarUtf8(saida, kCp1252[c - 0x80]);
    } else {
      AcrescentarUtf8(saida, c);
    }
  }
  return true;
}

bool FalharCodificacao(std::string_view nome, FalhaCodificacao& falha) {
  // The name comes from the file's own bytes: it may be anything.
  falha.motivo = "codificação desconhecida \"" + ComoTextoXml(nome) + "\"";
  falha.posicao = FalhaCodificacao::kSemPosicao;
  return false;
}

bool ComecaCom(std::string_view texto, std::initializer_list<unsigned char> bytes) {
  if (texto.size() < bytes.size()) return false;
  std::size_t i = 0;
  for (const unsigned char b : bytes) {
    if (static_cast<unsigned char>(texto[i++]) != b) return false;
  }
  return true;
}

}  // namespace

bool ConverterParaUtf8(std::string_view bruto, std::string& saida, FalhaCodificacao& falha) {
  // UTF-8 is checked and copied over what `saida` held (ValidarUtf8), which
  // spares clearing it first; every other way starts from an empty `saida`.
  if (ComecaCom(bruto, {0x00, 0x00, 0xFE, 0xFF}) || ComecaCom(bruto, {0xFF, 0xFE, 0x00, 0x00}) ||
      ComecaCom(bruto, {0x00, 0x00, 0x00, 0x3C}) || ComecaCom(bruto, {0x3C, 0x00, 0x00, 0x00})) {
    saida.clear();
    return FalharCodificacao("UTF-32", falha);
  }
  const bool utf16le = ComecaCom(bruto, {0xFF, 0xFE}) || ComecaCom(bruto, {0x3C, 0x00, 0x3F, 0x00});
  const bool utf16be = ComecaCom(bruto, {0xFE, 0xFF}) || ComecaCom(bruto, {0x00, 0x3C, 0x00, 0x3F});
  if (utf16le || utf16be) {
    saida.clear();
    const bool com_bom = ComecaCom(bruto, {0xFF, 0xFE}) || ComecaCom(bruto, {0xFE, 0xFF});
    if (!ConverterUtf16(bruto.substr(com_bom ? 2 : 0), utf16be, saida, falha)) return false;
    // The byte order mark decides; the declared name must still be one we know.
    const std::string_view nome = CodificacaoDeclarada(saida);
    if (!nome.empty() && FamiliaDoNome(nome) == Familia::Desconhecida) {
      return FalharCodificacao(nome, falha);
    }
    return true;
  }
  const bool bom_utf8 = ComecaCom(bruto, {0xEF, 0xBB, 0xBF});
  const std::string_view texto = bruto.substr(bom_utf8 ? 3 : 0);
  const std::string_view nome = CodificacaoDeclarada(texto);
  Familia familia = nome.empty() ? Familia::Utf8 : FamiliaDoNome(nome);
  if (familia == Familia::Desconhecida) {
    saida.clear();
    return FalharCodificacao(nome, falha);
  }
  // A UTF-8 byte order mark outweighs the declaration. A file declared UTF-16
  // without a byte order mark is plainly 8-bit: read it as UTF-8.
  if (bom_utf8 || familia == Familia::Utf16) familia = Familia::Utf8;
  if (familia == Familia::Utf8) return ValidarUtf8(texto, saida, falha);
  saida.clear();
  return ConverterUmByte(texto, familia, saida, falha);
}

Posicao PosicaoNoTexto(std::string_view texto, std::size_t posicao) {
  Posicao p;
  const std::size_t fim = posicao < texto.size() ? posicao : texto.size();
  for (std::size_t i = 0; i < fim; ++i) {
    const auto c = static_cast<unsigned char>(texto[i]);
    if (c == '\n' || (c == '\r' && (i + 1 >= texto.size() || texto[i + 1] != '\n'))) {
      ++p.linha;
      p.coluna = 1;
    } else if (c != '\r' && (c & 0xC0) != 0x80) {
      ++p.coluna;
    }
  }
  return p;
}

}  // namespace tavolux::xml
