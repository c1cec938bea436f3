// Texts that must be valid UTF-8 before they reach a person: messages go to
// Qt and to terminals, and may quote a file name, which on Linux is any bytes.
#pragma once

#include <string>
#include <string_view>

namespace tavolux {

// True when `texto` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool EhUtf8Valido(std::string_view texto);

// `texto` with every byte that is not part of a well-formed UTF-8 character
// replaced by U+FFFD; a valid text comes back unchanged.
std::string ComoUtf8Valido(std::string_view texto);

}  // namespace tavolux
