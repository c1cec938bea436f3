// The sheet "Eventos": one row per event a run read, in the order read, with
// what an audit asks of it (the correction's text, the justification, the
// replacing key, the authority's protocol and result).
#pragma once

#include <optional>

#include "comum/EventoNFe.h"
#include "comum/OpcoesExecucao.h"
#include "report/PlanilhaSimples.h"
#include "report/excel/Excel.h"

namespace tavolux {

class PlanilhaEventos {
 public:
  // Adds the sheet to `pasta`; keys and dates as `opcoes` say.
  PlanilhaEventos(excel::Pasta& pasta, const OpcoesExecucao& opcoes);

  void Escrever(const EventoNFe& evento);

 private:
  PlanilhaSimples planilha_;
  bool formatar_chave_;
  bool datas_;
};

}  // namespace tavolux
