// Inner state of the spreadsheet engine, shared by the engine and its .xlsx
// save. Cells are kept compact (16 bytes each) because a report may hold
// millions of them: a sheet is a vector of rows, a row a vector of cells, and
// a text cell holds an index into its workbook's table of texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comum/Separadores.h"
#include "report/excel/EntradaDigitada.h"
#include "report/excel/Excel.h"
#include "report/excel/TabelaTextos.h"

namespace tavolux::excel {

// One cell. A number keeps the display it was typed with (decimals shown,
// digit grouping); a text keeps whether it was typed after an apostrophe.
struct Celula {
  static constexpr std::uint8_t kAgrupado = 1;
  static constexpr std::uint8_t kAspas = 2;

  union {
    double numero = 0;
    std::uint32_t texto;  // index into the workbook's TabelaTextos
  };
  TipoCelula tipo = TipoCelula::Vazia;
  std::uint8_t decimais = 0;
  std::uint8_t marcas = 0;
};
static_assert(sizeof(Celula) == 16, "a cell must stay at 16 bytes");

struct Folha::Estado {
  std::weak_ptr<Pasta> pasta;
  std::string nome;
  // linhas[r - 1][c - 1]; trailing empty cells and rows are trimmed, so the
  // sizes are the last row and the last column in use.
  std::vector<std::vector<Celula>> linhas;
  // larguras[c - 1]; negative when the column's width was never set.
  std::vector<double> larguras;
  int alinhamento = 1;  // 1 general, 2 left, 3 centred, 4 right
  bool excluida = false;
};

struct Pasta::Estado {
  Separadores sep;
  std::vector<std::shared_ptr<Folha>> folhas;  // tab order
  std::size_t ativa = 0;                       // index into folhas
  int ultimo_numero = 1;                       // N of the last default "PlanilhaN"
  TabelaTextos textos;
  bool fechada = false;  // the application quit
};

struct Aplicacao::Estado {
  Separadores sep;
  bool visivel = false;
  bool encerrada = false;
  std::vector<std::shared_ptr<Pasta>> pastas;
};

}  // namespace tavolux::excel
