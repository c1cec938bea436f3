// Making the store file from the schema compiled into the program: what the
// build does to put Banco/database.sqlite beside the executables, and what
// tests and benchmarks do for a store of their own. The program itself never
// calls it.
#pragma once

#include <string>

namespace tavolux {

// Creates `destino` (and its folder) holding the table NotasXML and its
// index. The file is written under a temporary name beside `destino` and
// renamed over it only when complete, so a failure leaves no half-made file
// and an existing `destino` untouched. Throws Erro saying what failed.
void CriarBanco(const std::string& destino);

}  // namespace tavolux
