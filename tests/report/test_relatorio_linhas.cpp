// The note rows: which sheet a row goes to, its cell texts in both modes,
// how the sheet cursor moves, and a row interrupted by an error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comum/Erro.h"
#include "report/test_relatorio_ambiente.h"

namespace tavolux {
namespace {

using testes::AmbienteRelatorio;
using testes::ChaveTeste;
using testes::NotaNumero;

// The default options give the 29-column layout and a cancelled sheet, so one authorised note
// shows both its own cells and the state of a sheet in use that receives no row.
TEST(EscreverNota, NotaAutorizadaNoModoAnalitico) {
  AmbienteRelatorio a;
  NotaFiscal n = NotaNumero(7, "1234.56");
  n[CampoDaNota("ValorIcms")] = "18";
  a.Escrever(Situacao::Autorizada, n);
  // The box text is streamed only when the assertion fails, so Caixas[0] is not read while the
  // list is empty.
  ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];

  const Relatorio& r = a.relatorio;
  const excel::Folha& f = *r.Folha(Situacao::Autorizada).Planilha;
  EXPECT_EQ(f.Cells(1, 1), "Numero da NF-e/NFC-e");
  EXPECT_EQ(f.Cells(2, 1), "7");
  EXPECT_EQ(f.Cells(2, 2), "Comércio Ação Ltda");
  EXPECT_EQ(f.Cells(2, 3), "55");
  EXPECT_EQ(f.Cells(2, 6), "SP");
  EXPECT_EQ(f.Exibicao(2, 7), "00");  // the CST stays text
  // Key formatting on: hyphens after characters 2, 6, 19, 21, 24, 33, 43.
  EXPECT_EQ(f.Cells(2, 8), "35-2401-1234567800019-55-500-100000000-7100000001-6");
  // Amounts go in with a decimal comma and are read back as typed.
  EXPECT_EQ(f.Exibicao(2, 9), "100,00");
  // An amount typed without decimals stays that way: "18" is not shown as "18,00".
  EXPECT_EQ(f.Exibicao(2, 10), "18");
  EXPECT_EQ(f.Exibicao(2, 13), "2,00");  // vICMSUFRemet in column M
  EXPECT_EQ(f.Exibicao(2, 29), "1234,56");
  // The decimal point must become a comma before the cell is set, or "1234.56" would not be taken
  // as a number under these separators.
  EXPECT_EQ(f.Tipo(2, 29), excel::TipoCelula::Numero);
  EXPECT_EQ(f.Cells(2, 30), "");

  // Linha is the next free row: it starts at 2, below the headers, and one note moves it to 3. The
  // field UltimaLinha takes the same value, one past the last note, unlike the sheet's own
  // UltimaLinha(), which gives the last row with content.
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Linha, 3);
  EXPECT_EQ(r.Folha(Situacao::Autorizada).UltimaLinha, 3);
  EXPECT_EQ(r.Folha(Situacao::Cancelada).Linha, 2);
  EXPECT_EQ(r.Folha(Situacao::Cancelada).UltimaLinha, 0);
  EXPECT_EQ(r.NotasEscritas(Situacao::Autorizada), 1);
  // The cancelled sheet is in use (headers) but got no row; Planilha1 is gone.
  EXPECT_EQ(r.Folha(Situacao::Cancelada).Planilha->Cells(1, 8), "Chave de Acesso");
  EXPECT_EQ(r.Folha(Situacao::Cancelada).Planilha->UltimaLinha(), 1);
  EXPECT_EQ(r.ExcelWorkbook->WorksheetsCount(), 2);
}

TEST(EscreverNota, ChaveSemFormatacaoFicaTexto) {
  AmbienteRelatorio a;
  a.opcoes.FormatoChave = false;
  a.Escrever(Situacao::Autorizada, NotaNumero(3));
  const excel::Folha& f = *a.relatorio.Folha(Situacao::Autorizada).Planilha;
  // A number cell cannot hold 44 digits exactly, so the key goes in behind an apostrophe. The
  // apostrophe is kept as a prefix flag and is not part of the displayed text.
  EXPECT_EQ(f.Tipo(2, 8), excel::TipoCelula::Texto);
  EXPECT_TRUE(f.PrefixoAspas(2, 8));
  EXPECT_EQ(f.Exibicao(2, 8), ChaveTeste(3));
}

TEST(EscreverNota, ChaveFormatadaPorPosicoesFixas) {
  struct Caso {
    std::string chave;
    const char* celula;  // nullptr: the cell stays empty
  };
  // The hyphens depend on position, not on length: "12345" splits into 12 and 345, and the six
  // groups left empty still bring their hyphens, seven in all. Characters past the 44th are
  // dropped, as the added 99 shows. An empty key gets no hyphens.
  const Caso casos[] = {
      {"", nullptr},
      {"12345", "12-345------"},
      {ChaveTeste(1) + "99", "35-2401-1234567800019-55-500-100000000-1100000001-6"},
      // Positions count characters: the accented one is never split.
      {"1234567\u00e989", "12-3456-7\u00e989-----"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.chave);
    AmbienteRelatorio a;
    NotaFiscal n = NotaNumero(4);
    n[campo::ChaveXml] = c.chave;
    a.Escrever(Situacao::Autorizada, n);
    ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];
    const excel::Folha& f = *a.relatorio.Folha(Situacao::Autorizada).Planilha;
    // An empty or short key does not cost the note its row; a missing number does, as
    // NotaSemNumeroNaoDaLinha shows.
    EXPECT_EQ(f.Cells(2, 1), "4");
    if (c.celula == nullptr) {
      EXPECT_EQ(f.Tipo(2, 8), excel::TipoCelula::Vazia);
    } else {
      EXPECT_EQ(f.Cells(2, 8), c.celula);
    }
  }
}

TEST(EscreverNota, ModoSinteticoEscreveVinteETresColunas) {
  AmbienteRelatorio a;
  a.opcoes.ModeloExcel = 1;
  a.Escrever(Situacao::Autorizada, NotaNumero(5));
  const excel::Folha& f = *a.relatorio.Folha(Situacao::Autorizada).Planilha;
  // This mode leaves columns out, so the same field moves left by a varying distance: vICMSUFRemet
  // goes from 13 to 11, vFCPST from 17 to 14 and vNF from 29 to 23.
  EXPECT_EQ(f.Exibicao(2, 11), "2,00");    // vICMSUFRemet
  EXPECT_EQ(f.Exibicao(2, 14), "6,00");    // vFCPST
  EXPECT_EQ(f.Exibicao(2, 17), "10,00");   // vDesc
  EXPECT_EQ(f.Exibicao(2, 23), "100,00");  // vNF
  EXPECT_EQ(f.UltimaColuna(), 23);
}

TEST(EscreverNota, CanceladaSoComAFolhaDeCanceladas) {
  // With the cancelled sheet switched off the note is dropped without an error or a message box,
  // and it is not counted as written.
  for (bool emite : {true, false}) {
    SCOPED_TRACE(emite);
    AmbienteRelatorio a;
    a.opcoes.EmiteCancelados = emite;
    a.Escrever(Situacao::Cancelada, NotaNumero(2));
    ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];
    const Relatorio& r = a.relatorio;
    // Headers and widths are applied even when no row is written.
    EXPECT_EQ(r.Folha(Situacao::Autorizada).Planilha->Cells(1, 1), "Numero da NF-e/NFC-e");
    EXPECT_EQ(r.Folha(Situacao::Autorizada).Planilha->ColumnWidth(8), 50);
    EXPECT_EQ(r.Folha(Situacao::Autorizada).Planilha->UltimaLinha(), 1);
    EXPECT_EQ(r.Folha(Situacao::Autorizada).Linha, 2);
    // The authorised record gets its UltimaLinha from the cursor even though the note was not
    // authorised. The cancelled record behaves differently: it stays at 0 when a note goes
    // elsewhere.
    EXPECT_EQ(r.Folha(Situacao::Autorizada).UltimaLinha, 2);
    EXPECT_EQ(r.NotasEscritas(Situacao::Cancelada), emite ? 1 : 0);
    if (emite) {
      EXPECT_EQ(r.Folha(Situacao::Cancelada).Planilha->Cells(2, 1), "2");
      EXPECT_EQ(r.Folha(Situacao::Cancelada).Linha, 3);
      EXPECT_EQ(r.Folha(Situacao::Cancelada).UltimaLinha, 3);
    } else {
      // A sheet that is not in use is never obtained, so its pointer stays null and callers must
      // check it before reading cells.
      EXPECT_EQ(r.Folha(Situacao::Cancelada).Planilha, nullptr);
      EXPECT_EQ(r.ExcelWorkbook->WorksheetsCount(), 1);
      EXPECT_EQ(r.Folha(Situacao::Cancelada).UltimaLinha, 0);
    }
  }
}

TEST(EscreverNota, DenegadaVaiParaDenegadas) {
  AmbienteRelatorio a;
  // The denied sheet is off by default, so it has to be switched on before the first note is
  // written.
  a.opcoes.EmiteDenegados = true;
  a.Escrever(Situacao::Denegada, NotaNumero(9));
  ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];
  const Relatorio& r = a.relatorio;
  EXPECT_EQ(r.Folha(Situacao::Denegada).Planilha->Cells(2, 1), "9");
  EXPECT_EQ(r.Folha(Situacao::Denegada).Linha, 3);
  EXPECT_EQ(r.Folha(Situacao::Denegada).UltimaLinha, 3);
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Linha, 2);
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Planilha->UltimaLinha(), 1);
}

TEST(EscreverNota, NotaSemNumeroNaoDaLinha) {
  AmbienteRelatorio a;
  NotaFiscal n = NotaNumero(6);
  // The sheet is still obtained and given its headers, but an empty number writes nothing and
  // leaves the cursor on row 2.
  n[campo::NUMNF].clear();
  a.Escrever(Situacao::Autorizada, n);
  EXPECT_EQ(a.relatorio.Folha(Situacao::Autorizada).Linha, 2);
  EXPECT_EQ(a.relatorio.Folha(Situacao::Autorizada).Planilha->UltimaLinha(), 1);
  EXPECT_EQ(a.relatorio.NotasEscritas(Situacao::Autorizada), 0);
}

TEST(EscreverNota, LinhaInterrompidaFicaVaziaEDaLugarASeguinte) {
  AmbienteRelatorio a;
  // A name longer than a cell holds fails at column 2, after column 1: the
  // row is emptied, not left half written, and its amounts are not summed.
  NotaFiscal longa = NotaNumero(11);
  // An Excel cell holds at most 32,767 characters, so 40,000 are refused.
  longa[CampoDaNota("NomeEmpresa")] = std::string(40000, 'x');
  EXPECT_THROW(a.Escrever(Situacao::Autorizada, longa), Erro);
  const Relatorio& r = a.relatorio;
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Planilha->Cells(2, 1), "");
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Planilha->UltimaLinha(), 1);
  // The cursor advances only after a complete row, so after the failure it still points at row 2
  // and the next note reuses it.
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Linha, 2);
  EXPECT_EQ(r.NotasEscritas(Situacao::Autorizada), 0);

  a.Escrever(Situacao::Autorizada, NotaNumero(12));
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Planilha->Cells(2, 1), "12");
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Planilha->Cells(2, 2), "Comércio Ação Ltda");
  EXPECT_EQ(r.Folha(Situacao::Autorizada).Linha, 3);
  EXPECT_EQ(r.Folha(Situacao::Autorizada).UltimaLinha, 3);
}

}  // namespace
}  // namespace tavolux
