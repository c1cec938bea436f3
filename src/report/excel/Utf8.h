// UTF-8 helpers of the spreadsheet engine: length in characters and the
// letter-case folding by which sheet names are compared (validity is
// comum/TextoUtf8.h's).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavolux::excel::utf8 {

// The number of characters (code points) of well-formed UTF-8.
std::size_t Caracteres(std::string_view texto);

// `texto` with upper-case letters folded to lower case: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic; other characters unchanged.
std::string SemCaixa(std::string_view texto);

}  // namespace tavolux::excel::utf8
