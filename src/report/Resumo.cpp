/*
 * Sums the items' amounts by CST, CFOP and ICMS rate, and the operation's value by CFOP alone,
 * then writes both tables side by side on the sheet "Resumo" with a total row and a bar chart.
 * Acrescentar must have taken the items before Escrever, which reads the sums without changing
 * them. Completed rows are final and the tables share rows, so both are filled in step.
 */
#include "report/Resumo.h"

#include <array>

#include "report/Celulas.h"
#include "report/NumeroTexto.h"
#include "report/PlanilhaSimples.h"

namespace tavolux {

namespace {

// The order here is that of the column numbers 1 to 9 in Escrever; a column moved here must move
// there too.
constexpr std::array<ColunaSimples, 9> kColunas = {{
    {"CST do ICMS", 14},
    {"CFOP", 10},
    {"Alíquota do ICMS", 18},
    {"Valor da Operação", 22},
    {"Base de Cálculo do ICMS", 24},
    {"Valor do ICMS", 20},
    {"Base de Cálculo do ICMS ST", 26},
    {"Valor do ICMS ST", 20},
    {"Valor do IPI", 20},
}};

constexpr int kColunaCFOP = 12;  // L: the table of the operation's value by CFOP

// The amount at `item[campo]`, zero when absent or not a number.
double Valor(const ItemNota& item, std::size_t campo) {
  // A text such as "1.234,56" does not parse and adds zero.
  return LerNumeroComPonto(item[campo]).value_or(0.0);
}

}  // namespace

void ResumoDosItens::Acrescentar(const ItemNota& item) {
  const std::string cst = item[CampoDoItem("Origem")] + item[CampoDoItem("CSTICMS")];
  const std::string& cfop = item[CampoDoItem("CFOP")];
  // A rate that is not a number counts as no rate: the group of items
  // without one, whose cell stays empty whichever item came first.
  const std::string& texto_aliquota = item[CampoDoItem("AliquotaICMS")];
  std::optional<double> aliquota;
  if (!texto_aliquota.empty()) aliquota = LerNumeroComPonto(texto_aliquota);
  // The rate is keyed as a number, so "18" and "18.00" share a group, shown with the text of its
  // first item.
  auto [posicao, novo] = grupos_.try_emplace(Grupo{cst, cfop, aliquota});
  Somas& s = posicao->second;
  if (novo && aliquota) s.aliquota = texto_aliquota;
  // The value of the operation, as the EFD sums it for the item.
  const double operacao =
      Valor(item, CampoDoItem("ValorProduto")) + Valor(item, CampoDoItem("Frete")) +
      Valor(item, CampoDoItem("Seguro")) + Valor(item, CampoDoItem("OutrasDespesas")) -
      Valor(item, CampoDoItem("Desconto")) + Valor(item, CampoDoItem("ValorICMSST")) +
      Valor(item, CampoDoItem("ValorFCPST")) + Valor(item, CampoDoItem("ValorIPI"));
  // Product 100, freight 10, discount 5, ICMS ST 8 and IPI 4 give 117; the item's own ICMS is not
  // added.
  SomarAoDinheiro(s.operacao, operacao);
  SomarAoDinheiro(s.base, Valor(item, CampoDoItem("BaseICMS")));
  SomarAoDinheiro(s.icms, Valor(item, CampoDoItem("ValorICMS")));
  SomarAoDinheiro(s.base_st, Valor(item, CampoDoItem("BaseICMSST")));
  SomarAoDinheiro(s.icms_st, Valor(item, CampoDoItem("ValorICMSST")));
  SomarAoDinheiro(s.ipi, Valor(item, CampoDoItem("ValorIPI")));
  SomarAoDinheiro(por_cfop_[cfop], operacao);
}

void ResumoDosItens::Escrever(excel::Pasta& pasta, const Separadores& sep) const {
  PlanilhaSimples planilha(pasta, "Resumo", kColunas);
  excel::Folha& f = planilha.Folha();
  // The table by CFOP is titled above its header.
  f.SetColumnWidth(excel::LetraDaColuna(kColunaCFOP), 12);
  f.SetColumnWidth(excel::LetraDaColuna(kColunaCFOP + 1), 22);
  f.SetTexto(1, kColunaCFOP, "Valor da Operação por CFOP");
  f.SetTexto(2, kColunaCFOP, "CFOP");
  f.SetTexto(2, kColunaCFOP + 1, "Valor da Operação");
  const auto dinheiro = [&](int linha, int coluna, Dinheiro valor) {
    f.SetCells(linha, coluna, TextoDinheiro(valor, sep));
  };

  Somas total{};
  auto cfop = por_cfop_.begin();
  int linha_cfop = 3;
  // Must run before row `linha` is completed. At group row 2 it writes nothing, as the CFOP rows
  // begin at 3; from then on each group row takes one CFOP along.
  const auto escrever_cfop = [&](int linha) {
    // The CFOP table's rows share the sheet's rows with the groups'.
    while (cfop != por_cfop_.end() && linha_cfop <= linha) {
      celulas::Codigo(f, linha_cfop, kColunaCFOP, cfop->first);
      dinheiro(linha_cfop, kColunaCFOP + 1, cfop->second);
      ++cfop;
      ++linha_cfop;
    }
  };
  for (const auto& [grupo, s] : grupos_) {
    const int l = planilha.Linha();
    escrever_cfop(l);
    celulas::Codigo(f, l, 1, std::get<0>(grupo));
    celulas::Codigo(f, l, 2, std::get<1>(grupo));
    celulas::Valor(f, l, 3, s.aliquota);
    dinheiro(l, 4, s.operacao);
    dinheiro(l, 5, s.base);
    dinheiro(l, 6, s.icms);
    dinheiro(l, 7, s.base_st);
    dinheiro(l, 8, s.icms_st);
    dinheiro(l, 9, s.ipi);
    for (auto [soma, parcela] : {std::pair{&total.operacao, s.operacao},
                                 {&total.base, s.base},
                                 {&total.icms, s.icms},
                                 {&total.base_st, s.base_st},
                                 {&total.icms_st, s.icms_st},
                                 {&total.ipi, s.ipi}}) {
      soma->DezMilesimos += parcela.DezMilesimos;
    }
    planilha.ConcluirLinha();
  }
  // Three groups fill rows 2 to 4, row 5 stays blank and the total goes to row 6.
  planilha.Pular(1);
  const int l = planilha.Linha();
  // The bound lies past the last CFOP still to write, so the loop ends with the map and the rest
  // may run below the total row.
  escrever_cfop(linha_cfop + static_cast<int>(por_cfop_.size()));
  celulas::Codigo(f, l, 1, "Total");
  dinheiro(l, 4, total.operacao);
  dinheiro(l, 5, total.base);
  dinheiro(l, 6, total.icms);
  dinheiro(l, 7, total.base_st);
  dinheiro(l, 8, total.icms_st);
  dinheiro(l, 9, total.ipi);
  // Without a CFOP the chart's rows would be 3 to 2.
  if (!por_cfop_.empty()) {
    f.InserirGraficoDeBarras("Valor da Operação por CFOP", excel::LetraDaColuna(kColunaCFOP),
                             excel::LetraDaColuna(kColunaCFOP + 1), 3, linha_cfop - 1, 2,
                             kColunaCFOP + 3);
  }
  // Completes the blank row, the total and the CFOP rows left: one group puts the total on row 4,
  // but five CFOPs reach row 7, so 7 is used.
  f.ConcluirLinhas(std::max(l, linha_cfop - 1));
}

}  // namespace tavolux
