// Texts that must be valid UTF-8 before they reach a person: messages go to
// Qt and to terminals, and may quote a file name, which on Linux is any bytes.
// Names are also shown in the workbook, whose XML cannot carry every
// character, and on terminals, which take some characters as commands.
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

// Whether the code point `cp` is a character XML 1.0 allows (its Char
// production): tab, line feed, carriage return, U+0020 to U+D7FF, U+E000 to
// U+FFFD and U+10000 to U+10FFFF.
constexpr bool EhCaractereXml(char32_t cp) {
  return cp >= 0x20
             ? (cp <= 0xD7FF || (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF))
             : (cp == '\t' || cp == '\n' || cp == '\r');
}

// True when `texto` is well-formed UTF-8 holding only characters XML 1.0
// allows.
bool EhTextoXml(std::string_view texto);

// `texto` as a name is shown in messages and in the workbook: every byte
// that is not part of a well-formed UTF-8 character, and every character
// XML 1.0 does not allow (controls other than tab, line feed and carriage
// return; U+FFFE, U+FFFF), replaced by U+FFFD. A text without them comes
// back unchanged. File and member names come from the disk and from
// archives, where any bytes may stand.
std::string ComoTextoXml(std::string_view texto);

// `texto` with what a terminal or a list on screen would take as a command
// or a line break written as visible text, so that a name cannot clear the
// screen, move the cursor, rewrite a line or turn the text around:
// \t \n \r for those controls, \xHH for the other controls (U+0000 to
// U+001F, U+007F) and for each byte that is not part of a well-formed UTF-8
// character, \uHHHH for the C1 controls (U+0080 to U+009F), the line and
// paragraph separators (U+2028, U+2029) and the bidirectional embeddings,
// overrides and isolates (U+202A to U+202E, U+2066 to U+2069). Everything
// else, the backslash included, is kept as it is.
std::string ComControlesVisiveis(std::string_view texto);

}  // namespace tavolux
