// Reading back a saved .xlsx, in C++ and without a spreadsheet reader, to
// count the rows of each of its sheets: tests that write many rows check
// the file holds them all.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavolux::excel {

// The number of row elements of each worksheet of the .xlsx at `caminho`,
// for xl/worksheets/sheet1.xml, sheet2.xml... in that order. Throws Erro
// when the file is not a whole zip (cut short, a member missing or
// damaged).
std::vector<std::size_t> LinhasPorPlanilha(const std::string& caminho);

}  // namespace tavolux::excel
