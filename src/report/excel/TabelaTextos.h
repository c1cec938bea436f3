// A workbook's table of texts: every distinct cell text is stored once, in one
// buffer, and cells refer to it by index. Texts are never removed one by one
// (a cleared cell leaves its text in the table); Limpar frees them all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavolux::excel {

class TabelaTextos {
 public:
  // The index of `texto`, adding it when new. Throws Erro when the table
  // would exceed 4 GiB of text.
  std::uint32_t Internar(std::string_view texto);
  // The text at `indice`; its data() is followed by a NUL, so it can be handed
  // to C functions as it is.
  std::string_view Texto(std::uint32_t indice) const {
    const Posicao& p = posicoes_[indice];
    return std::string_view(dados_.data() + p.inicio, p.tamanho);
  }
  // Frees every text; earlier indices become invalid.
  void Limpar();

 private:
  struct Posicao {
    std::uint32_t inicio;
    std::uint32_t tamanho;
  };
  void Crescer();

  std::string dados_;                 // the texts, each followed by a NUL
  std::vector<Posicao> posicoes_;     // by index
  std::vector<std::uint32_t> slots_;  // open addressing: index + 1, 0 free
};

}  // namespace tavolux::excel
