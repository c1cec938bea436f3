// Making the store file from schema.sql: what the build does to put
// Banco/database.sqlite beside the executables, and what tests and
// benchmarks do for a store of their own. The program itself never calls it.
#pragma once

#include <string>

namespace tavolux {

// Creates `destino` (and its folder) holding what the SQL file `schema`
// creates. The file is written under a temporary name beside `destino` and
// renamed over it only when complete, so a failure leaves no half-made file
// and an existing `destino` untouched. Throws Erro saying what failed.
void CriarBancoDoSchema(const std::string& schema, const std::string& destino);

}  // namespace tavolux
