/*
 * Builds the Portuguese sentences for failed saves by joining fixed words to a quoted path and a
 * cause; the cause comes without its full stop, added here.
 */
#include "report/excel/MensagensDeGravacao.h"

namespace tavolux::excel {

std::string Citar(const std::string& texto) { return "\"" + texto + "\""; }

std::string FalhaAoGravar(const std::string& caminho, const std::string& causa) {
  return "Não foi possível gravar o arquivo " + Citar(caminho) + ": " + causa + ".";
}

std::string FalhaDosTemporarios(const std::string& caminho, const std::string& causa) {
  return "Não foi possível usar os arquivos temporários ao salvar " + Citar(caminho) + ": " +
         causa + ".";
}

}  // namespace tavolux::excel
