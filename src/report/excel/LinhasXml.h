// The rows of a worksheet as the XML of an .xlsx holds them (<row> elements
// of <sheetData>, texts inline in their cells), built row by row, and the
// range they cover. The markup is the one libxlsxwriter writes for a sheet in
// its constant-memory mode, so a file put together from these rows reads
// as one written by the library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "report/excel/Excel.h"

namespace tavolux::excel {

// Why a cell was refused.
enum class CelulaRecusada {
  Nenhuma,
  // Outside the sheet's kMaxLinhas rows or kMaxColunas columns, or in a row
  // above the current one.
  ForaDosLimites,
  // A text longer than kMaxTextoCelula characters.
  TextoLongo,
};

// Appends rows to a text the caller takes away in pieces as it grows (the
// XML of a row never depends on the rows before it).
class LinhasXml {
 public:
  std::string& Xml() { return xml_; }

  // For a sheet of very many rows: a cell that comes right after the
  // previous cell of its row is written without its reference (<c s="4">
  // instead of <c r="B2" s="4">), which readers take as the next column. Its
  // XML is about a fifth smaller and compresses in two thirds of the time.
  // The first cell of a row and a cell after a gap keep theirs.
  void ReferenciasSeguidasImplicitas(bool implicitas) { implicitas_ = implicitas; }

  // Starts row `linha` (from 0); rows come in increasing order.
  void IniciarLinha(std::uint32_t linha);
  // A cell's `estilo` when it has no format at all.
  static constexpr int kSemFormato = -1;

  // The cells of the row, by increasing column (from 0). `estilo` is the
  // index of the cell's format in the workbook's styles (0, the default
  // format, is not written), or kSemFormato.
  CelulaRecusada Numero(std::uint32_t coluna, double valor, int estilo);
  // An empty text is a blank cell: kept when it has a format, else no cell.
  CelulaRecusada Texto(std::uint32_t coluna, std::string_view texto, int estilo);
  // Ends the row: true when it held a cell (a row without one is not written).
  bool TerminarLinha();

  bool Vazia() const { return linha_min_ > linha_max_; }
  std::uint32_t LinhaMin() const { return linha_min_; }
  std::uint32_t LinhaMax() const { return linha_max_; }
  std::uint32_t ColunaMin() const { return coluna_min_; }
  std::uint32_t ColunaMax() const { return coluna_max_; }

 private:
  // Whether a cell may go to `coluna` of the current row.
  CelulaRecusada Lugar(std::uint32_t coluna) const;
  // Checks the cell's place, counts it in the range and opens the row.
  CelulaRecusada Celula(std::uint32_t coluna);
  void Referencia(std::uint32_t coluna, int estilo);

  std::string xml_;
  std::uint32_t linha_ = 0;
  bool linha_aberta_ = false;  // its <row> element written
  bool implicitas_ = false;
  // The column right after the row's last cell (none before its first).
  std::uint32_t proxima_coluna_ = kNenhumaColuna;
  static constexpr std::uint32_t kNenhumaColuna = 0xFFFFFFFF;
  char numero_linha_[12] = {};
  std::size_t tamanho_numero_linha_ = 0;
  std::uint32_t linha_min_ = kMaxLinhas, linha_max_ = 0;
  std::uint32_t coluna_min_ = kMaxColunas, coluna_max_ = 0;
};

// "A1", "AC10005": the reference of a cell (row and column from 0).
std::string ReferenciaDaCelula(std::uint32_t linha, std::uint32_t coluna);

}  // namespace tavolux::excel
