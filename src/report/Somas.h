// Summing what value cells show into money accumulators: the run adds each
// note row as it is completed.
#pragma once

#include <string>

#include "report/Dinheiro.h"
#include "report/excel/Excel.h"

namespace tavolux {

// Adds the amount in `texto` (a cell read back, either decimal separator)
// to `acumulador`. An empty text adds nothing. Returns false, leaving the
// accumulator unchanged, when the text is no number or the sum would not
// fit; `texto` then holds the text as the message quotes it (commas made
// points).
bool SomarTextoDaCelula(std::string& texto, Dinheiro& acumulador);

// Adds what cell (`linha`, `coluna`) of `folha` holds to `acumulador`: a
// number cell its number (as its read-back text reads), a text cell as
// SomarTextoDaCelula reads it, an empty cell nothing. Returns false, leaving
// the accumulator unchanged, when the cell is no number or the sum would not
// fit; `texto` then holds the cell's text as the message quotes it.
bool SomarCelula(const excel::Folha& folha, int linha, int coluna, Dinheiro& acumulador,
                 std::string& texto);

}  // namespace tavolux
