#include "comum/Separadores.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "comum/Plataforma.h"

namespace tavolux {

namespace {

// The locale the environment names, or "" when it names none.
std::string NomeDoAmbiente() {
  for (const char* variavel : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const char* valor = std::getenv(variavel);
    if (valor != nullptr && *valor != '\0') return valor;
  }
  return "";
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
  // Without a name, the user's regional settings where the system has them
  // (Windows); POSIX programs take the C locale then.
  const std::optional<Separadores> do_sistema = SeparadoresDoSistema(nome);
  if (!do_sistema) return nome.empty() ? Separadores::EnUS() : SeparadoresDoNome(nome);
  const std::string& decimal = do_sistema->Decimal;
  const std::string& grupo = do_sistema->Grupo;
  if (decimal.empty()) return Separadores::EnUS();
  // A locale without a grouping separator still needs one for the money
  // pattern; take the one that is not its decimal separator.
  if (grupo.empty() || grupo == decimal) {
    return decimal == "," ? Separadores::PtBR() : Separadores::EnUS();
  }
  return *do_sistema;
}

}  // namespace tavolux
