// The sheet "Itens": one row per item of every note written on a note sheet,
// the note's identification beside each item, going on in "Itens (2)",
// "Itens (3)"... past a sheet's last row, and a row of the amounts' sums under
// the last item. Rows leave memory as they are written.
#pragma once

#include <array>
#include <optional>

#include "comum/CamposItem.h"
#include "comum/NotaFiscal.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "report/Dinheiro.h"
#include "report/PlanilhaEmPartes.h"
#include "report/Relatorio.h"
#include "report/excel/Excel.h"

namespace tavolux {

class PlanilhaItens {
 public:
  // Adds the sheet to `pasta`; keys and dates as `opcoes` say, the sums in
  // the form of `sep`.
  PlanilhaItens(excel::Pasta& pasta, const OpcoesExecucao& opcoes, Separadores sep);

  // One item of `nota`, whose row is on the sheet of `situacao`.
  void Escrever(Situacao situacao, const NotaFiscal& nota, const ItemNota& item);
  // After one blank row, "Total" in column A and the sums of the amounts.
  void EscreverTotais();

  // The rows a sheet takes beneath its header.
  static constexpr int kLinhasPorFolha = PlanilhaEmPartes::kLinhasPorFolha;
  void LimitarLinhasParaTeste(int linhas) { partes_.LimitarLinhasParaTeste(linhas); }

 private:
  bool formatar_chave_, datas_;
  Separadores sep_;
  PlanilhaEmPartes partes_;
  // The key of the last note written and its cell's text, made once for all
  // its items.
  std::string chave_, texto_da_chave_;
  std::array<Dinheiro, kQuantidadeCamposItem> totais_{};
};

}  // namespace tavolux
