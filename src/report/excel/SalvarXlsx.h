// Saving a workbook of the spreadsheet engine as an .xlsx file.
#pragma once

#include <string>

#include "report/excel/Excel.h"

namespace tavolux::excel {

// Writes the sheets of `pasta`, in tab order, to `caminho` through
// libxlsxwriter. The file is written beside the target under a temporary
// name, synced and renamed over the target; on any failure the temporary is
// removed, an existing target is left as it was, and Erro says why.
void SalvarXlsx(const Pasta::Estado& pasta, const std::string& caminho);

}  // namespace tavolux::excel
