#include "comum/Separadores.h"

#include <langinfo.h>
#include <locale.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace tavolux {

namespace {

std::string NomeDoAmbiente() {
  for (const char* variavel : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* valor = std::getenv(variavel);
    if (valor != nullptr && *valor != '\0') return valor;
  }
  return "C";
}

}  // namespace

Separadores SeparadoresDoNome(const std::string& nome_locale) {
  const std::string_view nome(nome_locale);
  const std::string_view lingua = nome.substr(0, nome.find_first_of("_.@"));
  // Languages whose countries write 1.234,56.
  static constexpr std::array<std::string_view, 14> virgula = {
      "pt", "es", "de", "it", "nl", "da", "id", "tr", "el", "ro", "hr", "sl", "sr", "is"};
  for (std::string_view l : virgula) {
    if (lingua == l) return Separadores::PtBR();
  }
  return Separadores::EnUS();
}

Separadores SeparadoresDoAmbiente() {
  const std::string nome = NomeDoAmbiente();
  if (nome == "C" || nome == "POSIX" || nome.rfind("C.", 0) == 0) return Separadores::EnUS();
  locale_t local = newlocale(LC_NUMERIC_MASK, nome.c_str(), static_cast<locale_t>(0));
  if (local == static_cast<locale_t>(0)) return SeparadoresDoNome(nome);
  const std::string decimal = nl_langinfo_l(RADIXCHAR, local);
  const std::string grupo = nl_langinfo_l(THOUSEP, local);
  freelocale(local);
  if (decimal.empty()) return Separadores::EnUS();
  // A locale without a grouping separator still needs one for the money
  // pattern; take the one that is not its decimal separator.
  if (grupo.empty() || grupo == decimal) {
    return decimal == "," ? Separadores::PtBR() : Separadores::EnUS();
  }
  return Separadores{decimal, grupo};
}

}  // namespace tavolux
