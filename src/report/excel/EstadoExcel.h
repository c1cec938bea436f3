// Inner state of the spreadsheet engine, shared by the engine and its .xlsx
// save. Cells are kept compact (16 bytes each) because a report may hold
// millions of them; a row keeps its cells and the bytes of its texts
// together, so a row handed to the file being written goes with all it
// holds.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comum/Separadores.h"
#include "report/excel/EntradaDigitada.h"
#include "report/excel/Excel.h"

namespace tavolux::excel {

class GravacaoXlsx;

// One cell. A number keeps the display it was typed with (decimals shown,
// digit grouping); a text keeps whether it was typed after an apostrophe.
struct Celula {
  static constexpr std::uint8_t kAgrupado = 1;
  static constexpr std::uint8_t kAspas = 2;
  // A number that is a date and time (days since 1899-12-30), shown
  // dd/mm/yyyy hh:mm:ss.
  static constexpr std::uint8_t kData = 4;

  // Where a text cell's bytes are in its row's `textos`.
  struct Trecho {
    std::uint32_t inicio;
    std::uint32_t tamanho;
  };
  union {
    double numero = 0;
    Trecho texto;
  };
  TipoCelula tipo = TipoCelula::Vazia;
  std::uint8_t decimais = 0;
  std::uint8_t marcas = 0;
};
static_assert(sizeof(Celula) == 16, "a cell must stay at 16 bytes");

// One row: its cells, from column 1, trailing empty cells trimmed, and the
// bytes of their texts, each followed by a NUL so it can be handed to C as it
// is. A text overwritten stays in `textos` until the row goes.
struct Linha {
  std::vector<Celula> celulas;
  std::string textos;

  std::string_view Texto(const Celula& c) const {
    return std::string_view(textos.data() + c.texto.inicio, c.texto.tamanho);
  }
};

// A bar chart of a sheet's own cells (Folha::InserirGraficoDeBarras).
struct GraficoDeBarras {
  std::string titulo;
  std::string categorias, valores;  // column letters
  int primeira = 0, ultima = 0;     // rows
  int linha = 0, coluna = 0;        // top-left cell
};

struct Folha::Estado {
  std::weak_ptr<Pasta> pasta;
  std::string nome;
  std::vector<GraficoDeBarras> graficos;
  // Rows 1 to `gravadas` were declared final and, while the workbook is
  // being written, have gone to the file; linhas[i] is row gravadas + 1 + i.
  // Trailing empty rows are trimmed, so gravadas + linhas.size() is the last
  // row in use (or the last one gone).
  int gravadas = 0;
  std::deque<Linha> linhas;
  // larguras[c - 1]; negative when the column's width was never set.
  std::vector<double> larguras;
  int alinhamento = 1;             // 1 general, 2 left, 3 centred, 4 right
  bool compressao_rapida = false;  // see Pasta::AcrescentarPlanilha
  bool excluida = false;
  // The application quit: the workbook's `fechada`, kept here too so a cell's
  // input tells without reaching the workbook.
  bool pasta_fechada = false;
  // The widest row that left for the file: cells and bytes of text.
  struct {
    std::size_t celulas = 0, textos = 0;
  } maior_linha;
};

struct Pasta::Estado {
  Separadores sep;
  // What a save of the workbook looks at to stop; nullptr when nothing does.
  const Cancelamento* cancelamento = nullptr;
  std::vector<std::shared_ptr<Folha>> folhas;  // tab order
  std::size_t ativa = 0;                       // index into folhas
  int ultimo_numero = 1;                       // N of the last default "PlanilhaN"
  bool fechada = false;                        // the application quit
  // The file being written since IniciarGravacao, and its target.
  std::unique_ptr<GravacaoXlsx> gravacao;
  std::string destino;

  Estado();
  ~Estado();
};

struct Aplicacao::Estado {
  Separadores sep;
  const Cancelamento* cancelamento = nullptr;
  bool encerrada = false;
  std::vector<std::shared_ptr<Pasta>> pastas;
};

}  // namespace tavolux::excel
