// The workbook and its sheets: starting the engine on the first request,
// finding sheets by their exact name, deleting the default sheet, and the
// column layout of both sheet modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comum/Erro.h"
#include "report/test_relatorio_ambiente.h"

namespace tavolux {
namespace {

using testes::AmbienteRelatorio;

std::vector<std::string> NomesDasFolhas(const excel::Pasta& pasta) {
  std::vector<std::string> nomes;
  for (int i = 1; i <= pasta.WorksheetsCount(); ++i) nomes.push_back(pasta.Worksheets(i)->Name());
  return nomes;
}

TEST(ObterPlanilha, PrimeiroPedidoIniciaOMotorEUmaPasta) {
  AmbienteRelatorio a;
  Relatorio& r = a.relatorio;
  r.Folha(Situacao::Autorizada).Linha = r.Folha(Situacao::Cancelada).Linha =
      r.Folha(Situacao::Denegada).Linha = 40;
  auto folha = r.ObterPlanilha(kFolhaAutorizadas);

  ASSERT_TRUE(r.ExcelAtivo());
  EXPECT_EQ(r.ExcelWorkbook, r.ProgExcel->Workbooks(1));
  EXPECT_EQ(folha->Name(), kFolhaAutorizadas);
  EXPECT_EQ(NomesDasFolhas(*r.ExcelWorkbook),
            (std::vector<std::string>{kFolhaAutorizadas, "Planilha1"}));
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Linha, 2);
  EXPECT_EQ(r.Folha(Situacao::Cancelada).Linha, 2);
  EXPECT_EQ(r.Folha(Situacao::Denegada).Linha, 2);

  // Later requests take the running engine's workbook and leave the counters.
  r.Folha(Situacao::Autorizada).Linha = 9;
  EXPECT_EQ(r.ObterPlanilha(kFolhaAutorizadas), folha);
  EXPECT_EQ(r.ExcelWorkbook->WorksheetsCount(), 2);
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Linha, 9);
}

TEST(ObterPlanilha, OrdemDosPedidosDaAOrdemDasAbas) {
  AmbienteRelatorio a;
  Relatorio& r = a.relatorio;
  r.ObterPlanilha(kFolhaDenegadas);
  r.ObterPlanilha(kFolhaCanceladas);
  r.ObterPlanilha(kFolhaAutorizadas);
  r.ExcluirPlanilha("Planilha1");
  EXPECT_EQ(NomesDasFolhas(*r.ExcelWorkbook),
            (std::vector<std::string>{kFolhaAutorizadas, kFolhaCanceladas, kFolhaDenegadas}));
  // No "Planilha1" is left: a second deletion changes nothing.
  r.ExcluirPlanilha("Planilha1");
  EXPECT_EQ(r.ExcelWorkbook->WorksheetsCount(), 3);
}

TEST(ObterPlanilha, NomeComparadoComMaiusculasEMinusculas) {
  AmbienteRelatorio a;
  Relatorio& r = a.relatorio;
  r.ObterPlanilha("Outra");
  r.ExcelWorkbook->Worksheets(1)->SetName("notas autorizadas");
  // The exact scan finds no match, so a new sheet is added and named; the
  // engine refuses a name that differs only in letter case.
  EXPECT_THROW(r.ObterPlanilha(kFolhaAutorizadas), Erro);
  EXPECT_EQ(r.ExcelWorkbook->Worksheets(2)->Name(), "notas autorizadas");
}

TEST(ObterPlanilha, NomeVazioAcrescentaUmaFolhaACadaPedido) {
  AmbienteRelatorio a;
  Relatorio& r = a.relatorio;
  auto primeira = r.ObterPlanilha("");
  auto segunda = r.ObterPlanilha("");
  EXPECT_NE(primeira, segunda);
  EXPECT_EQ(r.ExcelWorkbook->WorksheetsCount(), 3);
  EXPECT_FALSE(primeira->Name().empty());
  EXPECT_NE(primeira->Name(), segunda->Name());
}

TEST(ExcluirPlanilha, SemMotorNaoFazNada) {
  AmbienteRelatorio a;
  a.relatorio.ExcluirPlanilha("Planilha1");
  EXPECT_FALSE(a.relatorio.ExcelAtivo());
  EXPECT_EQ(a.relatorio.ExcelWorkbook, nullptr);
}

TEST(ExcluirPlanilha, SoONomeExato) {
  AmbienteRelatorio a;
  Relatorio& r = a.relatorio;
  r.ObterPlanilha(kFolhaAutorizadas);
  r.ExcluirPlanilha("planilha1");
  EXPECT_EQ(r.ExcelWorkbook->WorksheetsCount(), 2);
  r.ExcluirPlanilha("Planilha1");
  EXPECT_EQ(NomesDasFolhas(*r.ExcelWorkbook), (std::vector<std::string>{kFolhaAutorizadas}));
}

TEST(DescartarExcel, FechaSemSalvarEEsquece) {
  AmbienteRelatorio a;
  Relatorio& r = a.relatorio;
  auto folha = r.ObterPlanilha(kFolhaAutorizadas);
  r.DescartarExcel();
  EXPECT_FALSE(r.ExcelAtivo());
  EXPECT_THROW(folha->SetCells(2, 1, "x"), Erro);
  // The next request starts a new engine with fresh counters.
  r.Folha(Situacao::Autorizada).Linha = 50;
  r.ObterPlanilha(kFolhaAutorizadas);
  EXPECT_TRUE(r.ExcelAtivo());
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Linha, 2);
}

// Obtains the sheets in use, as the document export does, and lays them out.
void Preparar(AmbienteRelatorio& a) {
  Relatorio& r = a.relatorio;
  if (a.opcoes.EmiteDenegados)
    r.Folha(Situacao::Denegada).Planilha = r.ObterPlanilha(kFolhaDenegadas);
  if (a.opcoes.EmiteCancelados)
    r.Folha(Situacao::Cancelada).Planilha = r.ObterPlanilha(kFolhaCanceladas);
  r.Folha(Situacao::Autorizada).Planilha = r.ObterPlanilha(kFolhaAutorizadas);
  r.FormatarColunas();
  r.EscreverCabecalhos();
}

TEST(Layout, AnaliticoEmTodasAsFolhas) {
  AmbienteRelatorio a;
  a.opcoes.EmiteDenegados = true;
  Preparar(a);
  const Relatorio& r = a.relatorio;
  const int larguras[29] = {20, 40, 12, 12, 25, 15, 12, 50, 17, 21, 28, 64, 50, 45, 40,
                            36, 25, 45, 40, 22, 25, 25, 20, 25, 25, 25, 25, 40, 25};
  for (const auto& folha :
       {r.Folha(Situacao::Autorizada).Planilha, r.Folha(Situacao::Cancelada).Planilha,
        r.Folha(Situacao::Denegada).Planilha}) {
    SCOPED_TRACE(folha->Name());
    EXPECT_EQ(folha->HorizontalAlignment(), 3);
    for (int c = 1; c <= 29; ++c) {
      EXPECT_EQ(folha->ColumnWidth(c), larguras[c - 1]) << c;
      EXPECT_FALSE(folha->Cells(1, c).empty()) << c;
    }
    EXPECT_EQ(folha->Cells(1, 30), "");
    EXPECT_EQ(folha->Cells(1, 1), "Numero da NF-e/NFC-e");
    EXPECT_EQ(folha->Cells(1, 11), "Valor do ICMS Desonerado");
    // Columns L..Q are titled after the field written into them.
    EXPECT_EQ(folha->Cells(1, 12), "Valor do ICMS de Partilha para a UF do Destinatário");
    EXPECT_EQ(folha->Cells(1, 13), "Valor do ICMS de Partilha para a UF do Remetente");
    EXPECT_EQ(folha->Cells(1, 14), "Valor do Fundo de Combate à Pobreza (FCP)");
    EXPECT_EQ(folha->Cells(1, 15), "Valor da Base de Calculo do ICMS ST");
    EXPECT_EQ(folha->Cells(1, 16), "Valor do ICMS ST");
    EXPECT_EQ(folha->Cells(1, 17), "Valor do FCP ST");
    EXPECT_EQ(folha->Cells(1, 29), "Valor da NF-e/NFC-e");
  }
}

TEST(Layout, SinteticoSoNaFolhaDeAutorizadasEDeixaXAteACIntocadas) {
  AmbienteRelatorio a;
  a.opcoes.ModeloExcel = 1;
  a.opcoes.EmiteCancelados = false;
  Preparar(a);
  const Relatorio& r = a.relatorio;
  EXPECT_EQ(r.Folha(Situacao::Cancelada).Planilha, nullptr);
  EXPECT_EQ(r.ExcelWorkbook->WorksheetsCount(), 2);  // with the default sheet
  const auto& f = *r.Folha(Situacao::Autorizada).Planilha;
  EXPECT_EQ(f.ColumnWidth(12), 64);
  EXPECT_EQ(f.ColumnWidth(23), 20);
  for (int c = 24; c <= 29; ++c) {
    EXPECT_LT(f.ColumnWidth(c), 0) << c;
    EXPECT_EQ(f.Cells(1, c), "") << c;
  }
  EXPECT_EQ(f.Cells(1, 11), "Valor do ICMS de Partilha para a UF do Remetente");
  EXPECT_EQ(f.Cells(1, 12), "Valor do Fundo de Combate à Pobreza (FCP)");
  EXPECT_EQ(f.Cells(1, 13), "Valor do ICMS ST");
  EXPECT_EQ(f.Cells(1, 14), "Valor do FCP ST");
  EXPECT_EQ(f.Cells(1, 15), "Valor Bruto dos Produtos ou Serviços");
  EXPECT_EQ(f.Cells(1, 23), "Valor da NF-e/NFC-e");
}

TEST(Layout, FolhaEmUsoNuncaObtidaEhUmErro) {
  AmbienteRelatorio a;
  a.relatorio.Folha(Situacao::Autorizada).Planilha = a.relatorio.ObterPlanilha(kFolhaAutorizadas);
  // "Gravar XMLs Cancelados" is ticked by default, but its sheet was not
  // obtained.
  EXPECT_THROW(a.relatorio.FormatarColunas(), Erro);
}

}  // namespace
}  // namespace tavolux
