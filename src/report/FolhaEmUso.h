// The sheet reference a report operation is about to use, checked: a sheet
// in use that was never obtained in the run is an error of the document or
// the run, not a crash.
#pragma once

#include <memory>
#include <string>

#include "comum/Erro.h"
#include "report/excel/Excel.h"

namespace tavolux {

// The sheet behind `folha`; throws Erro naming `nome` when the reference is
// empty.
inline excel::Folha& FolhaEmUso(const std::shared_ptr<excel::Folha>& folha, const char* nome) {
  if (!folha) throw Erro(std::string("A planilha \"") + nome + "\" não foi obtida.");
  return *folha;
}

}  // namespace tavolux
