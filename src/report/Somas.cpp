// The column sums: a summed cell read back into a money accumulator; a cell
// that does not convert is left out and its text given for the message.
#include "report/Somas.h"

#include <algorithm>
#include <string>

#include "report/NumeroTexto.h"

namespace tavolux {

bool SomarTextoDaCelula(std::string& texto, Dinheiro& acumulador) {
  if (texto.empty()) return true;
  // Either decimal separator is read as the point.
  for (char& c : texto) {
    if (c == ',') c = '.';
  }
  const std::optional<double> numero = LerNumeroComPonto(texto);
  // A number beyond what the accumulator holds is refused like text, so
  // the total is never silently wrong.
  return numero && SomarAoDinheiro(acumulador, *numero);
}

bool SomarCelula(const excel::Folha& folha, int linha, int coluna, Dinheiro& acumulador,
                 std::string& texto) {
  // A number cell reads back as its shortest exact digits, which parse back
  // to the same number (past 15 significant digits too, which typed input
  // would not take): it is added as it is, without the text.
  if (folha.Tipo(linha, coluna) == excel::TipoCelula::Numero) {
    if (SomarAoDinheiro(acumulador, folha.Numero(linha, coluna))) return true;
    texto = folha.Cells(linha, coluna);
    std::replace(texto.begin(), texto.end(), ',', '.');
    return false;
  }
  texto = folha.Cells(linha, coluna);
  return SomarTextoDaCelula(texto, acumulador);
}

}  // namespace tavolux
