#include "comum/Mensagens.h"

namespace tavolux {

std::string RelatoErroPadrao(const std::string& mensagem) {
  // Compared as an unsigned byte: any UTF-8 continuation byte (an accented
  // last letter) is above '.', as its character code is.
  if (!mensagem.empty() && static_cast<unsigned char>(mensagem.back()) > '.') {
    return mensagem + ".";
  }
  return mensagem;
}

}  // namespace tavolux
