// Turns the bytes of an XML file into the UTF-8 text the parser works on:
// detects the encoding (byte order mark, then the declaration), converts
// UTF-16, ISO-8859-1 and Windows-1252, and checks that the result holds only
// characters XML allows. Private helper of the XML document layer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavolux::xml {

// Why a text could not be turned into XML characters, and where: `posicao` is
// the byte offset, in the UTF-8 text produced so far, of the offending spot,
// or kSemPosicao when the fault is the file as a whole (an unknown encoding).
struct FalhaCodificacao {
  static constexpr std::size_t kSemPosicao = static_cast<std::size_t>(-1);
  std::string motivo;
  std::size_t posicao = 0;
};

// Writes into `saida` (replacing its content, keeping its capacity) the UTF-8
// text of the XML bytes `bruto`, without byte order mark. Returns false and
// fills `falha` for an unknown or unsupported encoding, bytes that are not
// valid in the encoding, or characters XML forbids (controls other than tab,
// line feed and carriage return; U+FFFE and U+FFFF; surrogates and code
// points past U+10FFFF are no valid UTF-8 or UTF-16 already).
bool ConverterParaUtf8(std::string_view bruto, std::string& saida, FalhaCodificacao& falha);

// Line and column (both from 1, the column counted in characters) of the byte
// offset `posicao` of the UTF-8 text `texto`; an offset past the end counts as
// the end.
struct Posicao {
  std::size_t linha = 1;
  std::size_t coluna = 1;
};
Posicao PosicaoNoTexto(std::string_view texto, std::size_t posicao);

// True when `a` and `b` are equal once ASCII letters are lower-cased
// (encoding names, namespace URIs).
bool IguaisSemCaixa(std::string_view a, std::string_view b);

}  // namespace tavolux::xml
