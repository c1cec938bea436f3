// Texts that must be valid UTF-8 before they reach a person: messages go to
// Qt and to terminals, and may quote a file name, which on Linux is any bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavolux {

// The length in bytes of the well-formed UTF-8 character that starts at byte
// `i` of `texto`, or 0 when the bytes there do not form one (a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, cut short).
std::size_t TamanhoDoCaractereUtf8(std::string_view texto, std::size_t i);

// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF) to `saida`.
void AcrescentarUtf8(std::string& saida, char32_t cp);

// True when `texto` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool EhUtf8Valido(std::string_view texto);

// `texto` with every byte that is not part of a well-formed UTF-8 character
// replaced by U+FFFD; a valid text comes back unchanged.
std::string ComoUtf8Valido(std::string_view texto);

}  // namespace tavolux
