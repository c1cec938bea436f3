// Reading back a saved .xlsx to confirm it holds every row that was written:
// libxlsxwriter does not check the writes to the temporary files that hold
// the rows of a large sheet, so a disk that fills, a quota or a file size
// limit met while the rows go out leaves a cut sheet inside a workbook it
// calls complete. Counting the rows of each sheet in the file tells.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavolux::excel {

// The number of row elements of each worksheet of the .xlsx at `caminho`,
// for xl/worksheets/sheet1.xml, sheet2.xml... in that order. Throws Erro
// when the file is not a zip the library could have written (cut short, a
// member missing or damaged).
std::vector<std::size_t> LinhasPorPlanilha(const std::string& caminho);

}  // namespace tavolux::excel
