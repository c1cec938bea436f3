// Putting the .xlsx together: the parts libxlsxwriter wrote for a workbook
// whose sheets had no rows (styles, workbook, each sheet's columns and page
// set-up), with the rows of each sheet, compressed beforehand, put in their
// sheet's <sheetData>.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavolux::excel {

// A sheet's rows: the <row> elements, compressed as a stream that other
// compressed bytes may follow (see Compressao), waiting in a file.
struct LinhasComprimidas {
  std::string arquivo;
  std::uint32_t crc = 0;
  std::uint64_t tamanho = 0;  // of the XML
  std::uint64_t tamanho_comprimido = 0;
  // The range the sheet's cells cover, for its <dimension>: "A1:AC10005".
  std::string dimensao;
};

// Writes into `destino` (an existing file, emptied first) the workbook in
// `modelo`, the zip libxlsxwriter wrote, with folhas[i], when present, as the
// rows of its sheet i + 1. `caminho` names the workbook in messages. Throws
// Erro when a file cannot be read or written, or the model is not as the
// library writes it.
void MontarXlsx(const std::string& modelo,
                const std::vector<std::optional<LinhasComprimidas>>& folhas,
                const std::string& destino, const std::string& caminho);

}  // namespace tavolux::excel
