// A workbook's table of texts (see TabelaTextos.h).
#include "report/excel/TabelaTextos.h"

#include <functional>
#include <limits>

#include "comum/Erro.h"

namespace tavolux::excel {

std::uint32_t TabelaTextos::Internar(std::string_view texto) {
  // Keep the table at most half full so probe runs stay short.
  if ((posicoes_.size() + 1) * 2 > slots_.size()) Crescer();
  // The slot count starts at 1024 and only doubles, so it stays a power of two and the mask works
  // as a modulo.
  const std::size_t mascara = slots_.size() - 1;
  std::size_t i = std::hash<std::string_view>{}(texto)&mascara;
  // Linear probing: a free slot proves the text is new, and the half-full limit guarantees that
  // one is reached.
  while (slots_[i] != 0) {
    const std::uint32_t indice = slots_[i] - 1;
    if (Texto(indice) == texto) return indice;
    i = (i + 1) & mascara;
  }
  constexpr std::size_t kLimite = std::numeric_limits<std::uint32_t>::max();
  // Checked before anything is stored, so a throw adds no text; offsets and index + 1 must both
  // fit in 32 bits.
  if (dados_.size() + texto.size() + 1 > kLimite || posicoes_.size() + 1 >= kLimite) {
    throw Erro("A pasta de trabalho excedeu o limite de 4 GiB de texto nas células.");
  }
  const auto indice = static_cast<std::uint32_t>(posicoes_.size());
  posicoes_.push_back(
      {static_cast<std::uint32_t>(dados_.size()), static_cast<std::uint32_t>(texto.size())});
  // This may reallocate the buffer, so views obtained earlier from Texto must not be kept across a
  // call.
  dados_.append(texto);
  dados_.push_back('\0');
  slots_[i] = indice + 1;
  return indice;
}

void TabelaTextos::Crescer() {
  // With 1024 slots, the 513th text triggers the doubling, since 513 * 2 exceeds 1024.
  std::vector<std::uint32_t> novos(slots_.empty() ? 1024 : slots_.size() * 2, 0);
  const std::size_t mascara = novos.size() - 1;
  for (std::uint32_t indice = 0; indice < posicoes_.size(); ++indice) {
    // Positions depend on the mask, so each text is hashed again; they are all distinct and need
    // no comparison.
    std::size_t i = std::hash<std::string_view>{}(Texto(indice)) & mascara;
    while (novos[i] != 0) i = (i + 1) & mascara;
    novos[i] = indice + 1;
  }
  slots_.swap(novos);
}

void TabelaTextos::Limpar() {
  // Swapping with temporaries releases the memory, which clear() need not do; the empty slots_
  // makes the next Internar grow first.
  std::string().swap(dados_);
  std::vector<Posicao>().swap(posicoes_);
  std::vector<std::uint32_t>().swap(slots_);
}

}  // namespace tavolux::excel
