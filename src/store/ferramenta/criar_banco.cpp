// Build tool: creates the note store file (its folder, the file, the table and
// its index) from schema.sql. Usage: criar_banco SCHEMA.sql DESTINO.sqlite.
#include <cstdio>
#include <exception>

#include "store/CriarBanco.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: criar_banco SCHEMA.sql DESTINO.sqlite\n");
    return 2;
  }
  try {
    tavolux::CriarBancoDoSchema(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "criar_banco: %s\n", e.what());
    return 1;
  }
  return 0;
}
