#include "report/Colunas.h"

namespace tavolux::colunas {

const std::vector<Coluna>& ColunasDoModo(int modo) {
  static const std::vector<Coluna> analitico(kColunas.begin(), kColunas.end());
  static const std::vector<Coluna> sintetico = [] {
    std::vector<Coluna> colunas;
    for (const Coluna& c : kColunas) {
      if (c.Sintetico) colunas.push_back(c);
    }
    return colunas;
  }();
  return modo == 0 ? analitico : sintetico;
}

}  // namespace tavolux::colunas
