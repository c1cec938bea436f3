// UTF-8 helpers of the spreadsheet engine: validity, length in characters and
// the letter-case folding by which sheet names are compared.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavolux::excel::utf8 {

// True when `texto` is well-formed UTF-8 (no overlong forms, no surrogates).
bool Valido(std::string_view texto);

// The number of characters (code points) of well-formed UTF-8.
std::size_t Caracteres(std::string_view texto);

// `texto` with upper-case letters folded to lower case: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic; other characters unchanged.
std::string SemCaixa(std::string_view texto);

}  // namespace tavolux::excel::utf8
