// The totals block: where its rows go on each sheet in use, what the label
// and totals rows hold in both modes, and a run without notes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/test_relatorio_ambiente.h"

namespace tavolux {
namespace {

using testes::AmbienteRelatorio;
using testes::NotaNumero;

// Columns 1..9 of `linha` hold nothing.
void EsperarSemTexto(const excel::Folha& f, int linha) {
  // Column 9 holds an amount in the note rows but gets no total: in both modes the totals start at
  // column 10.
  for (int c = 1; c <= 9; ++c) EXPECT_EQ(f.Cells(linha, c), "") << linha << "," << c;
}

TEST(EscreverTotais, SemNotaNaoEscreveNada) {
  AmbienteRelatorio a;
  // No note was written, so no engine is running, and asking for totals must not start one.
  a.relatorio.EscreverTotais();
  EXPECT_FALSE(a.relatorio.ExcelAtivo());
  // The cursor is still 0 because it is set to 2 only when the first sheet request starts the
  // engine.
  EXPECT_EQ(a.relatorio.Folha(Situacao::Autorizada).Linha, 0);
  EXPECT_EQ(a.relatorio.Folha(Situacao::Autorizada).UltimaLinha, 0);
  EXPECT_TRUE(a.mensagens.Caixas.empty());
}

TEST(EscreverTotais, PosicoesDoBlocoNoModoAnalitico) {
  AmbienteRelatorio a;
  a.relatorio.ZerarTotais();
  a.Escrever(Situacao::Autorizada, NotaNumero(1, "100.00"));
  // Four decimals show that the sum keeps more precision than the sheet displays.
  a.Escrever(Situacao::Autorizada, NotaNumero(2, "1234.5678"));
  a.relatorio.EscreverTotais();
  ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];

  const Relatorio& r = a.relatorio;
  // Two note rows (2, 3): blank rows 4 and 5, labels in 6, totals in 7.
  const excel::Folha& f = *r.Folha(Situacao::Autorizada).Planilha;
  // After two notes the cursor is at 4; two blank rows put the labels in 6 and the totals in 7,
  // where the cursor stays. In general n notes give labels in row n + 4 and totals in row n + 5.
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Linha, 7);
  EXPECT_EQ(r.Folha(Situacao::Autorizada).UltimaLinha, 7);
  EXPECT_EQ(f.UltimaLinha(), 7);
  for (int c = 1; c <= 29; ++c) {
    EXPECT_EQ(f.Cells(4, c), "") << c;
    EXPECT_EQ(f.Cells(5, c), "") << c;
  }
  EsperarSemTexto(f, 6);
  EsperarSemTexto(f, 7);
  EXPECT_EQ(f.Cells(6, 10), "Total Somado ICMS");
  EXPECT_EQ(f.Cells(6, 12), "Total Somado ICMS de Partilha para a UF do Destinatário");
  EXPECT_EQ(f.Cells(6, 17), "Total Somado FCP ST");
  EXPECT_EQ(f.Cells(6, 29), "Total Somado de Totas NFs");
  // Each of the two notes brings 18,00 of ICMS, and 2,00 in column 13.
  EXPECT_EQ(f.Exibicao(7, 10), "36,00");
  EXPECT_EQ(f.Exibicao(7, 13), "4,00");
  // Totals are shown with grouping and two decimals, while note cells show the amount as typed.
  EXPECT_EQ(f.Exibicao(7, 29), "1.334,57");
  // The accumulator counts ten-thousandths: 100.00 + 1234.5678 = 1334.5678, held as 13345678 and
  // rounded only for display.
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Total[CampoDaNota("ValorTotNF")].DezMilesimos, 13345678);

  // The cancelled sheet, in use without rows: labels in 4, zero totals in 5.
  const excel::Folha& c = *r.Folha(Situacao::Cancelada).Planilha;
  EXPECT_EQ(r.Folha(Situacao::Cancelada).Linha, 5);
  EXPECT_EQ(r.Folha(Situacao::Cancelada).UltimaLinha, 5);
  EXPECT_EQ(c.Cells(4, 11), "Total Somado ICMS Desonerado");
  // With no note rows the range to sum is empty, which gives zero and not an error, so the block
  // is still written.
  EXPECT_EQ(c.Exibicao(5, 29), "0,00");
  EXPECT_EQ(c.Cells(2, 10), "");
}

TEST(EscreverTotais, RotulosSeguemOsCabecalhos) {
  // Each label of a column whose header starts "Valor do "/"Valor da " added
  // in the layout is "Total Somado " and the rest of the header.
  for (int modo : {0, 1}) {
    SCOPED_TRACE(modo);
    AmbienteRelatorio a;
    a.opcoes.ModeloExcel = modo;
    a.Escrever(Situacao::Autorizada, NotaNumero(1));
    a.relatorio.EscreverTotais();
    const excel::Folha& f = *a.relatorio.Folha(Situacao::Autorizada).Planilha;
    // Columns 12 to 17 in the analytic mode correspond to 11 to 14 in the synthetic one, which
    // lacks two of the fields. Column 29 is outside the range because its label does not follow
    // its header.
    const int primeira = modo == 0 ? 12 : 11;
    const int ultima = 17 - (modo == 0 ? 0 : 3);
    for (int c = primeira; c <= ultima; ++c) {
      const std::string cabecalho = f.Cells(1, c);
      // Both prefixes are nine characters long, so substr(9) is right for either: "Valor do ICMS
      // ST" gives "Total Somado ICMS ST". The assertion comes first because substr throws on a
      // text shorter than nine.
      ASSERT_TRUE(cabecalho.rfind("Valor do ", 0) == 0 || cabecalho.rfind("Valor da ", 0) == 0)
          << cabecalho;
      EXPECT_EQ(f.Cells(5, c), "Total Somado " + cabecalho.substr(9)) << c;
    }
  }
}

TEST(EscreverTotais, SinteticoParaNaColunaW) {
  AmbienteRelatorio a;
  a.opcoes.ModeloExcel = 1;
  a.Escrever(Situacao::Autorizada, NotaNumero(1, "50.5"));
  a.relatorio.EscreverTotais();
  const excel::Folha& f = *a.relatorio.Folha(Situacao::Autorizada).Planilha;
  // One note row: labels in 5, totals in 6.
  EXPECT_EQ(f.Cells(5, 23), "Total Somado de Totas NFs");
  EXPECT_EQ(f.Cells(5, 11), "Total Somado ICMS de Partilha para a UF do Remetente");
  // The amount was given as "50.5"; the total is padded to two decimals.
  EXPECT_EQ(f.Exibicao(6, 23), "50,50");
  EXPECT_EQ(f.Exibicao(6, 11), "2,00");
  EsperarSemTexto(f, 5);
  EsperarSemTexto(f, 6);
  EXPECT_EQ(f.UltimaColuna(), 23);
}

TEST(EscreverTotais, SoDenegadasSemFolhaDeCanceladas) {
  AmbienteRelatorio a;
  a.opcoes.EmiteCancelados = false;
  a.opcoes.EmiteDenegados = true;
  a.Escrever(Situacao::Autorizada, NotaNumero(1));
  // This note has no sheet to go to: it must neither raise a message nor add its amount to another
  // sheet's total.
  a.Escrever(Situacao::Cancelada, NotaNumero(2));
  a.Escrever(Situacao::Denegada, NotaNumero(3, "70.00"));
  a.relatorio.EscreverTotais();
  ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];

  const Relatorio& r = a.relatorio;
  EXPECT_EQ(r.ExcelWorkbook->WorksheetsCount(), 2);
  // New sheets are placed in front of the existing ones, so the authorised sheet, requested last,
  // is the first tab.
  EXPECT_EQ(r.ExcelWorkbook->Worksheets(1)->Name(), kFolhaAutorizadas);
  EXPECT_EQ(r.ExcelWorkbook->Worksheets(2)->Name(), kFolhaDenegadas);
  EXPECT_EQ(r.Folha(Situacao::Cancelada).Planilha, nullptr);
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Planilha->Exibicao(6, 29), "100,00");
  EXPECT_EQ(r.Folha(Situacao::Denegada).Planilha->Cells(2, 1), "3");
  EXPECT_EQ(r.Folha(Situacao::Denegada).Planilha->Exibicao(6, 29), "70,00");
  EXPECT_EQ(r.Folha(Situacao::Denegada).UltimaLinha, 6);
}

TEST(EscreverTotais, ExecucaoCompletaComAsTresFolhas) {
  // N1 authorised, N2 cancelled, N3 denied: one note on each sheet, each
  // block totals that sheet's note only.
  AmbienteRelatorio a;
  a.opcoes.EmiteDenegados = true;
  a.relatorio.ZerarTotais();
  a.Escrever(Situacao::Autorizada, NotaNumero(1, "10.00"));
  a.Escrever(Situacao::Cancelada, NotaNumero(2, "20.00"));
  a.Escrever(Situacao::Denegada, NotaNumero(3, "30.00"));
  a.relatorio.EscreverTotais();
  ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];

  const Relatorio& r = a.relatorio;
  // The raw pointers stay valid because the report, which outlives this list, keeps owning the
  // sheets.
  const std::vector<std::pair<const excel::Folha*, std::string>> folhas = {
      {r.Folha(Situacao::Autorizada).Planilha.get(), "10,00"},
      {r.Folha(Situacao::Cancelada).Planilha.get(), "20,00"},
      {r.Folha(Situacao::Denegada).Planilha.get(), "30,00"}};
  for (const auto& [f, total] : folhas) {
    SCOPED_TRACE(f->Name());
    EXPECT_FALSE(f->Cells(2, 1).empty());
    // A second note in row 3 would mean that a note had reached the wrong sheet.
    EXPECT_EQ(f->Cells(3, 1), "");
    EXPECT_EQ(f->Cells(5, 29), "Total Somado de Totas NFs");
    EXPECT_EQ(f->Exibicao(6, 29), total);
    EXPECT_EQ(f->UltimaLinha(), 6);
  }
  EXPECT_EQ(r.Folha(Situacao::Autorizada).UltimaLinha, 6);
  EXPECT_EQ(r.Folha(Situacao::Cancelada).UltimaLinha, 6);
  EXPECT_EQ(r.Folha(Situacao::Denegada).UltimaLinha, 6);
}

TEST(EscreverTotais, CelulaInconvertivelEhRelatadaEOBlocoSaiMesmoAssim) {
  AmbienteRelatorio a;
  // An amount with two points cannot be read as a number. The note still takes its row, and the
  // bad cell is left out of the sum.
  a.Escrever(Situacao::Autorizada, NotaNumero(1, "1.234.56"));
  a.Escrever(Situacao::Autorizada, NotaNumero(2, "5"));
  a.relatorio.EscreverTotais();
  // One message is expected, since the other columns of both notes convert.
  EXPECT_EQ(a.mensagens.Caixas,
            std::vector<std::string>{"Tavolux: Erro ao converter 1.234.56 para um número."});
  // Both notes have a row, so the totals are in row 7, and the sum is the second note's 5 alone.
  EXPECT_EQ(a.relatorio.Folha(Situacao::Autorizada).Planilha->Exibicao(7, 29), "5,00");
}

}  // namespace
}  // namespace tavolux
