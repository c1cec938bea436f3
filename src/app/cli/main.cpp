// tavolux-cli: the extraction run from the command line.
#include "app/cli/LinhaDeComando.h"
#include "comum/Cancelamento.h"
#include "comum/Plataforma.h"

int main(int argc, char** argv) {
  // Before any thread: archives' members convert times, each of which would
  // otherwise look at the system's time zone file again.
  tavolux::LerFusoHorarioUmaVez();
  // Ctrl+C and SIGTERM stop the run where it can clean up (see
  // Cancelamento.h) instead of killing it with a half-written temporary
  // workbook behind.
  static tavolux::Cancelamento cancelamento;
  tavolux::EncaminharPedidosDeInterrupcao(cancelamento);
  return tavolux::ExecutarLinhaDeComando(
      tavolux::ArgumentosDoPrograma(argc, argv), tavolux::SaidaPadrao(), tavolux::SaidaDeErro(),
      tavolux::PastaDoExecutavel(), tavolux::SaidaDeErroEhTerminal(), cancelamento);
}
