// The command-line twin of the window: the same run with the options as
// flags, messages on stderr as "Caption: text", a progress bar when stderr is
// a terminal, and an exit status (0 workbook saved, 1 no workbook, 2 bad
// arguments).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "comum/Cancelamento.h"

namespace tavolux {

// Runs `tavolux-cli` with `argumentos` (without the program name). The store
// is `pasta_exe` + "Banco/database.sqlite". `terminal` says whether `erro` is
// a terminal (progress bar). The run stops where it can clean up when
// `cancelamento` is asked to (the program forwards Ctrl+C and SIGTERM to
// it). Returns the exit status.
int ExecutarLinhaDeComando(const std::vector<std::string>& argumentos, std::ostream& saida,
                           std::ostream& erro, const std::string& pasta_exe, bool terminal,
                           const Cancelamento& cancelamento);

}  // namespace tavolux
