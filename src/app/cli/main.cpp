// tavolux-cli: the extraction run from the command line.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/ListagemPasta.h"
#include "app/cli/LinhaDeComando.h"

int main(int argc, char** argv) {
  std::vector<std::string> argumentos(argv + 1, argv + argc);
  return tavolux::ExecutarLinhaDeComando(argumentos, std::cout, std::cerr,
                                         tavolux::PastaDoExecutavel(), isatty(STDERR_FILENO) != 0);
}
