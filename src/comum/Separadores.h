// Number separators of a locale. Code that parses or formats numbers takes
// them as values, so tests never depend on the locales a machine has.
#pragma once

#include <string>

namespace tavolux {

struct Separadores {
  std::string Decimal = ".";
  std::string Grupo = ",";

  static Separadores PtBR() { return {",", "."}; }
  static Separadores EnUS() { return {".", ","}; }
};

// The user's separators, from the process locale named by the environment
// (LC_ALL, then LC_NUMERIC, then LANG). A locale the system knows gives its
// own separators; one it lacks is recognised by its language (pt, es, de, it,
// nl, ... use a decimal comma). The C/POSIX locale and anything unknown give
// "." and ",". When the environment names no locale, Windows gives those of
// the user's regional settings; elsewhere that is the C locale.
Separadores SeparadoresDoAmbiente();

// The separators of a locale name such as "pt_BR.UTF-8", by its language only.
Separadores SeparadoresDoNome(const std::string& nome_locale);

}  // namespace tavolux
