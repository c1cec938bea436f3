// The columns of the note sheets, made from the table of a note's facts: in
// "Analitico" every fact with a header, in "Sintético" those marked for it,
// in the table's order; the tax reform's columns only when the run shows them.
#pragma once

#include <cstddef>
#include <vector>

#include "comum/CamposNota.h"

namespace tavolux::colunas {

// The access key column; the value columns start right after it.
inline constexpr int kColunaChave = 8;
inline constexpr int kPrimeiraColunaValor = kColunaChave + 1;

struct Coluna {
  std::size_t Campo;       // index into kCamposNota
  const CampoNota* Dados;  // kCamposNota[Campo]
  // The sheets' own columns keep the width of their letter in both modes
  // (so "Sintético" column L is as wide as "Analitico" column L); a column
  // added after them has its fact's own width.
  int Largura;
};

// The columns of sheet mode `modo` in sheet order: 0 "Analitico", any other
// "Sintético". Column n of the sheet is element n - 1.
const std::vector<Coluna>& ColunasDoModo(int modo, bool reforma);

}  // namespace tavolux::colunas
