// Build tool: creates the note store file (its folder, the file, the table and
// its index) from the schema compiled in. Usage: criar_banco DESTINO.sqlite.
#include <cstdio>
#include <exception>

#include "store/CriarBanco.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: criar_banco DESTINO.sqlite\n");
    return 2;
  }
  try {
    tavolux::CriarBanco(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "criar_banco: %s\n", e.what());
    return 1;
  }
  return 0;
}
