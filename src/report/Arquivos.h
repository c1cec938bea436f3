// The sheet "Arquivos": one row per listed document, in listing order, with
// what the run made of it (the sheet its note went to, a copy of a note
// already read, a registered cancellation, ignored and why, or an error and
// its message): the audit trail of a run. Past a sheet's last row it goes on
// in "Arquivos (2)"...
#pragma once

#include <string>

#include "comum/ArquivoLido.h"
#include "comum/OpcoesExecucao.h"
#include "report/PlanilhaEmPartes.h"
#include "report/excel/Excel.h"

namespace tavolux {

class PlanilhaArquivos {
 public:
  // Adds the sheet to `pasta`; keys as `opcoes` say.
  PlanilhaArquivos(excel::Pasta& pasta, const OpcoesExecucao& opcoes);

  // The row of `arquivo`, whose Resultado cell reads `resultado` and
  // Mensagem cell `mensagem`.
  void Escrever(const ArquivoLido& arquivo, const std::string& resultado,
                const std::string& mensagem);

  void LimitarLinhasParaTeste(int linhas) { partes_.LimitarLinhasParaTeste(linhas); }

 private:
  bool formatar_chave_;
  PlanilhaEmPartes partes_;
};

}  // namespace tavolux
