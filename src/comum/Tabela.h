// Lookups in the tables of facts (CamposNota.h, CamposItem.h), whose entries
// name their store column in a member Coluna.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavolux {

// The index of the entry of `tabela` whose Coluna is `coluna`; a name that is
// not in the table does not compile.
template <typename Tabela>
consteval std::size_t IndiceDaColuna(const Tabela& tabela, std::string_view coluna) {
  for (std::size_t i = 0; i < tabela.size(); ++i) {
    if (tabela[i].Coluna == coluna) return i;
  }
  throw "coluna desconhecida";
}

}  // namespace tavolux
