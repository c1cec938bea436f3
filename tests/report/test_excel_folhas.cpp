// The spreadsheet engine's workbooks and sheets: default sheet, Add before
// the active sheet, names, Delete, bounds, and references after Quit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comum/Erro.h"
#include "report/excel/Excel.h"

namespace tavolux::excel {
namespace {

// Sheet indexes start at 1 and follow tab order, so comparing this list with an expected one
// checks the order of the tabs as well as their names.
std::vector<std::string> Nomes(const Pasta& pasta) {
  std::vector<std::string> nomes;
  for (int i = 1; i <= pasta.WorksheetsCount(); ++i) nomes.push_back(pasta.Worksheets(i)->Name());
  return nomes;
}

// GoogleTest builds a new fixture for each test, so sheets, names and a Quit in one test don't
// reach the next. app must stay declared before pasta, because members initialise in declaration
// order and pasta is created from app.
class ExcelFolhas : public ::testing::Test {
 protected:
  std::shared_ptr<Aplicacao> app = Aplicacao::Criar(Separadores::PtBR());
  std::shared_ptr<Pasta> pasta = app->WorkbooksAdd();
};

TEST_F(ExcelFolhas, PastaNovaTemSoPlanilha1) {
  EXPECT_EQ(Nomes(*pasta), std::vector<std::string>{"Planilha1"});
  // Compares shared pointers: the lookup has to return the same workbook object, not an equal
  // copy.
  EXPECT_EQ(app->Workbooks(1), pasta);
  EXPECT_THROW(app->Workbooks(2), Erro);
}

TEST_F(ExcelFolhas, AddEntraAntesDaAtivaETornaSeAtiva) {
  // The order the report requests its sheets in ends up as the tab order
  // authorised, cancelled, denied.
  pasta->WorksheetsAdd()->SetName("Notas Denegadas");
  pasta->WorksheetsAdd()->SetName("Notas Canceladas");
  pasta->WorksheetsAdd()->SetName("Notas Autorizadas");
  EXPECT_EQ(Nomes(*pasta), (std::vector<std::string>{"Notas Autorizadas", "Notas Canceladas",
                                                     "Notas Denegadas", "Planilha1"}));
  // Deleted only after the other sheets exist, since a workbook refuses to lose its last one.
  pasta->Worksheets("Planilha1")->Delete();
  EXPECT_EQ(pasta->WorksheetsCount(), 3);
  EXPECT_THROW(pasta->Worksheets("Planilha1"), Erro);
}

TEST_F(ExcelFolhas, NomesPadraoUsamOProximoNumeroLivre) {
  EXPECT_EQ(pasta->WorksheetsAdd()->Name(), "Planilha2");
  // This rename frees the name Planilha1 and takes number 3 in lower case. The next default is
  // Planilha4: the freed 1 is not reused, and planilha3 blocks Planilha3 despite its case.
  pasta->Worksheets(2)->SetName("planilha3");  // Planilha1 is now second
  EXPECT_EQ(pasta->WorksheetsAdd()->Name(), "Planilha4");
}

TEST_F(ExcelFolhas, ApagarAAtivaAtivaAVizinhaDaDireita) {
  auto b = pasta->WorksheetsAdd();  // [b, Planilha1], b active
  b->SetName("B");
  b->Delete();  // Planilha1 becomes active
  pasta->WorksheetsAdd()->SetName("C");
  EXPECT_EQ(Nomes(*pasta), (std::vector<std::string>{"C", "Planilha1"}));
}

TEST_F(ExcelFolhas, NomesRecusados) {
  // Fetched before the Add, which moves Planilha1 to position 2. The reference follows the sheet,
  // not the position.
  auto folha = pasta->Worksheets(1);
  pasta->WorksheetsAdd()->SetName("Notas Autorizadas");
  const std::vector<std::string> recusados = {
      "",
      "NOTAS AUTORIZADAS",  // another sheet's name in other letter case
      "notas autorizadas",
      std::string(32, 'a'),
      "a[b",
      "a]b",
      "a:b",
      "a*b",
      "a?b",
      "a/b",
      "a\\b",
      "'inicio",
      "fim'",
      // The workbook's XML could not hold these as they are.
      "a\tb",
      "a\nb",
      "\x1b[2J",
      "a\xEF\xBF\xBE",
      "a\xFF",
  };
  for (const std::string& nome : recusados) {
    SCOPED_TRACE(nome);
    EXPECT_THROW(folha->SetName(nome), Erro);
    // A refused rename must leave the old name, which also gives each case the same starting
    // point.
    EXPECT_EQ(folha->Name(), "Planilha1");
  }
  // 31 characters is allowed, counted as characters, not bytes (31 "é" are
  // 62 bytes).
  std::string acentos;
  for (int i = 0; i < 31; ++i) acentos += "é";
  EXPECT_NO_THROW(folha->SetName(acentos));
  // 32 characters, one over the limit.
  EXPECT_THROW(folha->SetName(acentos + "é"), Erro);
  EXPECT_NO_THROW(folha->SetName(std::string(31, 'x')));
  // Renaming a sheet to its own name in other case is not a clash.
  EXPECT_NO_THROW(pasta->Worksheets(1)->SetName("NOTAS autorizadas"));
}

TEST_F(ExcelFolhas, AcrescentarPlanilhaVaiParaOFim) {
  pasta->WorksheetsAdd();  // before the active one
  auto eventos = pasta->AcrescentarPlanilha("Eventos", 3);
  // Planilha2 is active when Eventos is appended; an insert before the active sheet would have put
  // Eventos first.
  EXPECT_EQ(Nomes(*pasta), (std::vector<std::string>{"Planilha2", "Planilha1", "Eventos"}));
  EXPECT_EQ(eventos->HorizontalAlignment(), 3);
  // The next sheet added without a name goes before the one just added.
  pasta->WorksheetsAdd();
  EXPECT_EQ(Nomes(*pasta).back(), "Eventos");
  EXPECT_THROW(pasta->AcrescentarPlanilha("EVENTOS"), Erro);
  EXPECT_THROW(pasta->AcrescentarPlanilha("a/b"), Erro);
  EXPECT_THROW(pasta->AcrescentarPlanilha("Itens", 9), Erro);
  // Planilha2, Planilha1, the unnamed sheet and Eventos. The three refused calls added nothing,
  // even "Itens", whose name is valid and whose alignment is not.
  EXPECT_EQ(pasta->WorksheetsCount(), 4);
}

TEST_F(ExcelFolhas, TextoFicaTextoEDataMostraDiaEHora) {
  auto f = pasta->Worksheets(1);
  // Digits alone stay text here, and without a quote prefix on the cell.
  f->SetTexto(1, 1, "110111");
  EXPECT_EQ(f->Tipo(1, 1), TipoCelula::Texto);
  EXPECT_FALSE(f->PrefixoAspas(1, 1));
  EXPECT_EQ(f->Cells(1, 1), "110111");
  // Empty text empties the cell instead of storing a zero-length string.
  f->SetTexto(1, 1, "");
  EXPECT_EQ(f->Tipo(1, 1), TipoCelula::Vazia);
  EXPECT_THROW(f->SetTexto(1, 2, std::string(32768, 'x')), Erro);

  // The whole part counts days, 46086 being 5 March 2026. The fraction is the time: 0.432303240741
  // × 86400 = 37351 seconds, or 10:22:31.
  f->SetData(2, 1, 46086.432303240741);
  EXPECT_EQ(f->Tipo(2, 1), TipoCelula::Numero);
  EXPECT_EQ(f->Exibicao(2, 1), "05/03/2026 10:22:31");
  f->SetData(3, 1, 61.5);
  EXPECT_EQ(f->Exibicao(3, 1), "01/03/1900 12:00:00");
  EXPECT_THROW(f->SetData(4, 1, -1), Erro);
  // 3e6 lies past 2958465, the serial of 31/12/9999.
  EXPECT_THROW(f->SetData(4, 1, 3e6), Erro);
}

TEST_F(ExcelFolhas, BuscaPorNomeSemDistinguirCaixa) {
  pasta->WorksheetsAdd()->SetName("Notas Canceladas");
  EXPECT_EQ(pasta->Worksheets("notas CANCELADAS"), pasta->Worksheets(1));
  pasta->Worksheets(1)->SetName("Ação");
  // Case folding covers accented letters too, not just ASCII.
  EXPECT_EQ(pasta->Worksheets("AÇÃO"), pasta->Worksheets(1));
  EXPECT_THROW(pasta->Worksheets("Notas"), Erro);
  EXPECT_THROW(pasta->Worksheets(0), Erro);
  EXPECT_THROW(pasta->Worksheets(3), Erro);
}

TEST_F(ExcelFolhas, AUltimaFolhaNaoPodeSerApagada) {
  auto folha = pasta->Worksheets(1);
  // A try block instead of EXPECT_THROW, so that the message can be checked for the name of the
  // sheet.
  try {
    folha->Delete();
    FAIL() << "apagou a última planilha";
  } catch (const Erro& e) {
    EXPECT_NE(std::string(e.what()).find("Planilha1"), std::string::npos) << e.what();
  }
  EXPECT_EQ(pasta->WorksheetsCount(), 1);
}

TEST_F(ExcelFolhas, LimitesDeCelulaELarguraELetra) {
  auto folha = pasta->Worksheets(1);
  EXPECT_THROW(folha->SetCells(0, 1, "x"), Erro);
  EXPECT_THROW(folha->SetCells(kMaxLinhas + 1, 1, "x"), Erro);
  EXPECT_THROW(folha->SetCells(1, 0, "x"), Erro);
  EXPECT_THROW(folha->SetCells(1, kMaxColunas + 1, "x"), Erro);
  EXPECT_THROW(folha->Cells(0, 1), Erro);
  EXPECT_NO_THROW(folha->SetCells(kMaxLinhas, kMaxColunas, "canto"));
  EXPECT_EQ(folha->Cells(kMaxLinhas, kMaxColunas), "canto");
  EXPECT_EQ(folha->UltimaLinha(), kMaxLinhas);
  // Clearing the only filled cell takes it out of the used range; 0 means the sheet has no cells.
  folha->SetCells(kMaxLinhas, kMaxColunas, "");
  EXPECT_EQ(folha->UltimaLinha(), 0);
  EXPECT_EQ(folha->UltimaColuna(), 0);

  EXPECT_THROW(folha->SetColumnWidth("A", -1), Erro);
  EXPECT_THROW(folha->SetColumnWidth("A", 255.5), Erro);
  // XFE is one column past XFD, the last valid one.
  for (const char* letra : {"", "1", "A1", "XFE", "AAAA", "Ç"}) {
    EXPECT_THROW(folha->SetColumnWidth(letra, 10), Erro) << letra;
  }
  folha->SetColumnWidth("XFD", 255);
  // Letters are accepted in lower case: ac is 1 × 26 + 3 = 29. Width 0 is a real setting, distinct
  // from a column never set, which reads as negative.
  folha->SetColumnWidth("ac", 0);
  EXPECT_EQ(folha->ColumnWidth(kMaxColunas), 255);
  EXPECT_EQ(folha->ColumnWidth(29), 0);
  EXPECT_LT(folha->ColumnWidth(1), 0);

  EXPECT_THROW(folha->SetCellsHorizontalAlignment(99), Erro);
  folha->SetCellsHorizontalAlignment(3);
  EXPECT_EQ(folha->HorizontalAlignment(), 3);
}

TEST_F(ExcelFolhas, UltimaLinhaEColunaSeguemAsCelulas) {
  auto folha = pasta->Worksheets(1);
  // The last row and last column come from different cells: row 7 from (7, 2), column 5 from (3,
  // 5).
  folha->SetCells(3, 5, "a");
  folha->SetCells(7, 2, "1");
  EXPECT_EQ(folha->UltimaLinha(), 7);
  EXPECT_EQ(folha->UltimaColuna(), 5);
  folha->SetCells(7, 2, "");
  // Emptying (7, 2) shrinks the range back to row 3, so the limits follow the present contents,
  // not the furthest cell ever written.
  EXPECT_EQ(folha->UltimaLinha(), 3);
  folha->SetCells(3, 5, "b");  // overwriting replaces
  EXPECT_EQ(folha->Cells(3, 5), "b");
}

TEST_F(ExcelFolhas, TextoQueOArquivoNaoGuardariaERecusado) {
  auto folha = pasta->Worksheets(1);
  // The explicit length keeps the NUL byte; built from the literal alone, the string would stop at
  // "a" and be accepted.
  EXPECT_THROW(folha->SetCells(1, 1, std::string("a\0b", 3)), Erro);
  EXPECT_THROW(folha->SetCells(1, 1, "caf\xc3"), Erro);  // truncated UTF-8
  EXPECT_THROW(folha->SetCells(1, 1, std::string(32768, 'x')), Erro);
  EXPECT_NO_THROW(folha->SetCells(1, 1, std::string(32767, 'x')));
  EXPECT_EQ(folha->Cells(1, 1).size(), 32767u);
}

TEST_F(ExcelFolhas, FolhaApagadaRecusaTudo) {
  auto velha = pasta->WorksheetsAdd();
  velha->SetCells(1, 1, "x");
  velha->Delete();
  EXPECT_THROW(velha->Name(), Erro);
  EXPECT_THROW(velha->SetCells(1, 1, "y"), Erro);
  EXPECT_THROW(velha->Cells(1, 1), Erro);
  EXPECT_THROW(velha->Delete(), Erro);
  EXPECT_THROW(velha->SetColumnWidth("A", 1), Erro);
  // Planilha1 is still there: the second Delete on the dead reference removed no other sheet.
  EXPECT_EQ(pasta->WorksheetsCount(), 1);
}

TEST_F(ExcelFolhas, DepoisDeQuitTudoERecusado) {
  // Taken before Quit, because the workbook hands out no sheets afterwards.
  auto folha = pasta->Worksheets(1);
  folha->SetCells(1, 1, "x");
  app->Quit();
  // Quit is not repeatable; a second call is refused like any other use.
  EXPECT_THROW(app->Quit(), Erro);
  EXPECT_THROW(app->WorkbooksAdd(), Erro);
  EXPECT_THROW(app->Workbooks(1), Erro);
  EXPECT_THROW(pasta->WorksheetsCount(), Erro);
  EXPECT_THROW(pasta->WorksheetsAdd(), Erro);
  EXPECT_THROW(pasta->SaveAs("/tmp/nao-deve-existir.xlsx"), Erro);
  EXPECT_THROW(folha->Cells(1, 1), Erro);
  EXPECT_THROW(folha->SetCells(1, 1, "y"), Erro);
  EXPECT_THROW(folha->Name(), Erro);
  // The references outlive the application without dangling.
  app.reset();
  pasta.reset();
  EXPECT_THROW(folha->Name(), Erro);
}

}  // namespace
}  // namespace tavolux::excel
