// tavolux-cli: the extraction run from the command line.
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/ListagemPasta.h"
#include "app/cli/LinhaDeComando.h"
#include "comum/Interrupcao.h"

namespace {

void AoReceberSinal(int sinal) { tavolux::PedirInterrupcao(sinal); }

}  // namespace

int main(int argc, char** argv) {
  // Ctrl+C and SIGTERM stop the run where it can clean up (see Interrupcao.h)
  // instead of killing it with a half-written temporary workbook behind.
  struct sigaction acao {};
  acao.sa_handler = AoReceberSinal;
  sigemptyset(&acao.sa_mask);
  sigaction(SIGINT, &acao, nullptr);
  sigaction(SIGTERM, &acao, nullptr);
  std::vector<std::string> argumentos(argv + 1, argv + argc);
  return tavolux::ExecutarLinhaDeComando(argumentos, std::cout, std::cerr,
                                         tavolux::PastaDoExecutavel(), isatty(STDERR_FILENO) != 0);
}
