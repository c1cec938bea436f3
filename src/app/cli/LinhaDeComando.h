// The command-line twin of the window: the same run with the options as
// flags, messages on stderr as "Caption: text", a progress bar when stderr is
// a terminal, and an exit status (0 workbook saved, 1 no workbook, 2 bad
// arguments).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tavolux {

// Runs `tavolux-cli` with `argumentos` (without the program name). The store
// is `pasta_exe` + "Banco/database.sqlite". `terminal` says whether `erro` is
// a terminal (progress bar). Returns the exit status.
int ExecutarLinhaDeComando(const std::vector<std::string>& argumentos, std::ostream& saida,
                           std::ostream& erro, const std::string& pasta_exe, bool terminal);

}  // namespace tavolux
