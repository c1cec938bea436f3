// The items' sheets and the summary by CST, CFOP and rate, written on the
// engine directly: cells, continuation sheets, sums, the order of the groups
// and the table by CFOP with its chart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comum/CamposItem.h"
#include "report/Itens.h"
#include "report/Resumo.h"
#include "support/DocumentosTeste.h"
#include "support/LeituraXlsx.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

// An item with the facts given by column name, the rest empty.
ItemNota Item(const std::vector<std::pair<std::string_view, std::string>>& valores) {
  ItemNota item;
  for (const auto& [coluna, valor] : valores) {
    bool achou = false;
    for (std::size_t i = 0; i < kCamposItem.size(); ++i) {
      if (kCamposItem[i].Coluna == coluna) {
        item[i] = valor;
        achou = true;
      }
    }
    EXPECT_TRUE(achou) << coluna;
  }
  return item;
}

std::shared_ptr<excel::Pasta> PastaNova(std::shared_ptr<excel::Aplicacao>& app) {
  app = excel::Aplicacao::Criar(Separadores::PtBR());
  return app->WorkbooksAdd();
}

TEST(PlanilhaItens, CelulasContinuacaoETotais) {
  std::shared_ptr<excel::Aplicacao> app;
  auto pasta = PastaNova(app);
  OpcoesExecucao opcoes;
  opcoes.FormatoChave = false;
  PlanilhaItens itens(*pasta, opcoes, Separadores::PtBR());
  // Rows 2 to 4 take items on each sheet.
  itens.LimitarLinhasParaTeste(4);
  NotaFiscal nota = testes::RegistroTeste();
  nota[campo::CNPJEmitente] = "12345678000195";
  nota[campo::NomeDestinatario] = "1234";
  for (int n = 1; n <= 5; ++n) {
    itens.Escrever(n <= 4 ? Situacao::Autorizada : Situacao::Cancelada, nota,
                   Item({{"Item", std::to_string(n)},
                         {"CFOP", "5102"},
                         {"CSTICMS", "00"},
                         {"Quantidade", "2.0000"},
                         {"ValorProduto", "10.05"},
                         {"AliquotaICMS", "18.00"}}));
  }
  itens.EscreverTotais();
  ASSERT_EQ(pasta->WorksheetsCount(), 4);  // the default sheet, "Itens", "Itens (2)", "(3)"
  excel::Folha& primeira = *pasta->Worksheets("Itens");
  excel::Folha& segunda = *pasta->Worksheets("Itens (2)");
  EXPECT_EQ(primeira.Cells(1, 13), "Item");
  EXPECT_EQ(segunda.Cells(1, 13), "Item");
  EXPECT_EQ(primeira.Cells(2, 1), "Autorizada");
  EXPECT_EQ(primeira.Exibicao(2, 2), testes::RegistroTeste()[campo::ChaveXml]);
  // Codes and names stay text, CNPJ included; numbers keep their decimals.
  EXPECT_EQ(primeira.Tipo(2, 7), excel::TipoCelula::Texto);
  EXPECT_EQ(primeira.Tipo(2, 11), excel::TipoCelula::Texto);
  EXPECT_EQ(primeira.Exibicao(2, 18), "5102");
  EXPECT_EQ(primeira.Tipo(2, 18), excel::TipoCelula::Texto);
  EXPECT_EQ(primeira.Exibicao(2, 28), "00");
  EXPECT_EQ(primeira.Tipo(2, 20), excel::TipoCelula::Numero);
  EXPECT_EQ(primeira.Exibicao(2, 20), "2,0000");
  EXPECT_EQ(primeira.Exibicao(4, 13), "3");
  EXPECT_EQ(segunda.Exibicao(2, 13), "4");
  EXPECT_EQ(segunda.Cells(3, 1), "Cancelada");
  // The totals need two rows: row 4 is left, so they go on a third sheet.
  excel::Folha& terceira = *pasta->Worksheets("Itens (3)");
  EXPECT_EQ(terceira.Cells(3, 1), "Total");
  EXPECT_EQ(terceira.Exibicao(3, 22), "50,25");  // Valor do Produto summed
  EXPECT_EQ(terceira.Cells(3, 20), "");          // quantities are not
  EXPECT_EQ(terceira.Cells(3, 30), "");          // nor rates
}

// The "Total" row of "Itens" adds what each amount cell shows as a number: an
// amount that typed input keeps as text adds nothing, one it takes for a
// number (with the comma too) adds its value. The one text that adds is one
// an apostrophe kept as text although typed input reads it as a number: the
// column sums read a text cell so, by the same rule.
TEST(PlanilhaItens, TotalSomaSoOQueAsCelulasMostramComoNumero) {
  struct Caso {
    const char* valor;
    bool numero;
  };
  const std::vector<Caso> casos = {
      {"10.05", true},    {"1234,56", true},     {"1E5", false},
      {" 10.00 ", false}, {"+5.00", false},      {".5", false},
      {"5.", false},      {"0000012.50", false}, {"'7.00", false},
  };
  std::shared_ptr<excel::Aplicacao> app;
  auto pasta = PastaNova(app);
  PlanilhaItens itens(*pasta, OpcoesExecucao{}, Separadores::PtBR());
  const NotaFiscal nota = testes::RegistroTeste();
  for (const Caso& caso : casos) {
    itens.Escrever(Situacao::Autorizada, nota, Item({{"ValorProduto", caso.valor}}));
  }
  itens.EscreverTotais();
  excel::Folha& folha = *pasta->Worksheets("Itens");
  for (std::size_t i = 0; i < casos.size(); ++i) {
    EXPECT_EQ(folha.Tipo(static_cast<int>(i) + 2, 22) == excel::TipoCelula::Numero, casos[i].numero)
        << casos[i].valor;
  }
  const int total = static_cast<int>(casos.size()) + 3;
  EXPECT_EQ(folha.Cells(total, 1), "Total");
  EXPECT_EQ(folha.Exibicao(total, 22), "1.251,61");  // 10.05 + 1234.56 + 7.00
}

TEST(ResumoDosItens, GruposOrdenadosSomasETabelaPorCFOP) {
  ResumoDosItens resumo;
  const auto item = [](std::string cst, std::string cfop, std::string aliquota,
                       std::string produto) {
    return Item({{"Origem", "0"},
                 {"CSTICMS", std::move(cst)},
                 {"CFOP", std::move(cfop)},
                 {"AliquotaICMS", std::move(aliquota)},
                 {"ValorProduto", std::move(produto)},
                 {"BaseICMS", "100.00"},
                 {"ValorICMS", "18.00"}});
  };
  resumo.Acrescentar(item("00", "5102", "18.00", "100.00"));
  resumo.Acrescentar(item("00", "5102", "7.00", "50.00"));
  resumo.Acrescentar(item("00", "5102", "18.0000", "100.00"));  // the same rate
  // A rate that is not a number counts as none; the cell stays empty even
  // when such an item opens the group.
  resumo.Acrescentar(item("00", "5102", "x,5", "0.50"));
  resumo.Acrescentar(item("00", "5102", "", "1.00"));  // no rate: first
  resumo.Acrescentar(item("00", "5101", "12.00", "2.00"));
  resumo.Acrescentar(item("102", "5102", "", "3.00"));
  // The value of the operation adds freight, insurance, other costs, ST, FCP
  // ST and IPI, and takes the discount off.
  resumo.Acrescentar(Item({{"Origem", "0"},
                           {"CSTICMS", "60"},
                           {"CFOP", "5405"},
                           {"ValorProduto", "100.00"},
                           {"Frete", "10.00"},
                           {"Seguro", "1.00"},
                           {"OutrasDespesas", "2.00"},
                           {"Desconto", "5.00"},
                           {"ValorICMSST", "3.00"},
                           {"ValorFCPST", "0.50"},
                           {"ValorIPI", "4.00"}}));

  testes::PastaTemporaria tmp;
  std::shared_ptr<excel::Aplicacao> app;
  auto pasta = PastaNova(app);
  resumo.Escrever(*pasta, Separadores::PtBR());
  pasta->SaveAs(tmp / "resumo.xlsx");
  const testes::PastaLida lida = testes::LerXlsx(tmp / "resumo.xlsx");
  const std::string r = "Resumo";
  const std::vector<std::vector<std::string>> esperadas = {
      {"000", "5101", "12", "2"},   {"000", "5102", "", "1.5"}, {"000", "5102", "7", "50"},
      {"000", "5102", "18", "200"}, {"0102", "5102", "", "3"},  {"060", "5405", "", "115.5"},
  };
  for (std::size_t i = 0; i < esperadas.size(); ++i) {
    const int linha = static_cast<int>(i) + 2;
    EXPECT_EQ(lida.Linha(r, linha, 4), esperadas[i]) << linha;
  }
  EXPECT_EQ(lida.Celulas.at(r + "!A2").Tipo, 's');
  EXPECT_EQ(lida.Celulas.at(r + "!C4").Tipo, 'n');
  EXPECT_EQ(lida.Valor(r, "A8"), "");
  EXPECT_EQ(lida.Valor(r, "A9"), "Total");
  EXPECT_EQ(lida.Valor(r, "D9"), "372");
  EXPECT_EQ(lida.Valor(r, "F9"), "126");  // seven items with ICMS of 18.00
  // The table by CFOP, sorted, and the chart drawn from it.
  EXPECT_EQ(lida.Valor(r, "L1"), "Valor da Operação por CFOP");
  EXPECT_EQ(lida.Linha(r, 2, 13).back(), "Valor da Operação");
  EXPECT_EQ(lida.Valor(r, "L3"), "5101");
  EXPECT_EQ(lida.Valor(r, "M4"), "254.5");
  EXPECT_EQ(lida.Valor(r, "L5"), "5405");
  EXPECT_EQ(lida.Valor(r, "L6"), "");
  int status = 0;
  const std::string grafico = testes::ExecutarComando(
      "/usr/bin/python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "print(z.read(\"xl/charts/chart1.xml\").decode())' '" +
          tmp / "resumo.xlsx" + "'",
      status);
  ASSERT_EQ(status, 0);
  EXPECT_NE(grafico.find("<c:barChart>"), std::string::npos);
  EXPECT_NE(grafico.find("Resumo'!$L$3:$L$5"), std::string::npos) << grafico;
  EXPECT_NE(grafico.find("Resumo'!$M$3:$M$5"), std::string::npos) << grafico;
}

// "Resumo" reads amounts and rates by the same rule: what typed input takes
// for a number with the point. "1E5" is no amount (zero), "1E1" no rate.
TEST(ResumoDosItens, ValoresQueNaoSaoNumeroContamZero) {
  ResumoDosItens resumo;
  const auto item = [](std::string aliquota, std::string produto) {
    return Item({{"Origem", "0"},
                 {"CSTICMS", "00"},
                 {"CFOP", "5102"},
                 {"AliquotaICMS", std::move(aliquota)},
                 {"ValorProduto", std::move(produto)}});
  };
  resumo.Acrescentar(item("18.00", "100.00"));
  resumo.Acrescentar(item("18.00", "1E5"));
  resumo.Acrescentar(item("18.00", "+5.00"));
  resumo.Acrescentar(item("1E1", "0000012.50"));
  resumo.Acrescentar(item("1E1", "2.00"));
  testes::PastaTemporaria tmp;
  std::shared_ptr<excel::Aplicacao> app;
  auto pasta = PastaNova(app);
  resumo.Escrever(*pasta, Separadores::PtBR());
  pasta->SaveAs(tmp / "resumo.xlsx");
  const testes::PastaLida lida = testes::LerXlsx(tmp / "resumo.xlsx");
  EXPECT_EQ(lida.Linha("Resumo", 2, 4), (std::vector<std::string>{"000", "5102", "", "2"}));
  EXPECT_EQ(lida.Linha("Resumo", 3, 4), (std::vector<std::string>{"000", "5102", "18", "100"}));
  EXPECT_EQ(lida.Valor("Resumo", "A4"), "");
}

}  // namespace
}  // namespace tavolux
