// The per-document step: which documents become rows, on which sheet, with
// which cell texts, how the sheet cursor moves, and how one bad document is
// reported while the run goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/test_relatorio_ambiente.h"

namespace tavolux {
namespace {

using testes::AmbienteRelatorio;
using testes::CancelamentoTeste;
using testes::ChaveTeste;
using testes::NotaTeste;
using testes::OpcoesNotaTeste;

OpcoesNotaTeste Nota(int n) {
  OpcoesNotaTeste o;
  o.Chave = ChaveTeste(n);
  o.NumNF = std::to_string(n);
  return o;
}

TEST(ExportarXML, CancelamentoNaoEscreveNemIniciaOMotor) {
  AmbienteRelatorio a;
  a.Exportar("c.xml", CancelamentoTeste(ChaveTeste(1)));
  EXPECT_FALSE(a.relatorio.ExcelAtivo());
  EXPECT_EQ(a.relatorio.Planilha, nullptr);
  EXPECT_TRUE(a.mensagens.Caixas.empty());
}

TEST(ExportarXML, CaminhoVazio) {
  AmbienteRelatorio a;
  a.relatorio.ExportarXML("");
  EXPECT_EQ(a.mensagens.Caixas, std::vector<std::string>{"Alerta: Nome do arquivo inválido."});
  EXPECT_FALSE(a.relatorio.ExcelAtivo());
}

TEST(ExportarXML, NotaAutorizadaNoModoAnalitico) {
  AmbienteRelatorio a;
  OpcoesNotaTeste o = Nota(7);
  o.VNF = "1234.56";
  o.VICMS = "18";
  a.Exportar("n.xml", NotaTeste(o));
  ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];

  const Relatorio& r = a.relatorio;
  const excel::Folha& f = *r.Planilha;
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
  EXPECT_EQ(f.Exibicao(2, 10), "18");
  EXPECT_EQ(f.Exibicao(2, 13), "2,00");  // vICMSUFRemet in column M
  EXPECT_EQ(f.Exibicao(2, 29), "1234,56");
  EXPECT_EQ(f.Tipo(2, 29), excel::TipoCelula::Numero);
  EXPECT_EQ(f.Cells(2, 30), "");

  EXPECT_EQ(r.Linha, 3);
  EXPECT_EQ(r.UltimaLinha, 3);
  EXPECT_EQ(r.LinhaCancelados, 2);
  EXPECT_EQ(r.UltimaLinhaCancelados, 0);
  EXPECT_EQ(a.barra.Posicao(), 1);
  // The cancelled sheet is in use (headers) but got no row; Planilha1 is gone.
  EXPECT_EQ(r.Planilha2->Cells(1, 8), "Chave de Acesso");
  EXPECT_EQ(r.Planilha2->UltimaLinha(), 1);
  EXPECT_EQ(r.ExcelWorkbook->WorksheetsCount(), 2);
}

TEST(ExportarXML, ChaveSemFormatacaoFicaTexto) {
  AmbienteRelatorio a;
  a.opcoes.FormatoChave = false;
  a.Exportar("n.xml", NotaTeste(Nota(3)));
  const excel::Folha& f = *a.relatorio.Planilha;
  EXPECT_EQ(f.Tipo(2, 8), excel::TipoCelula::Texto);
  EXPECT_TRUE(f.PrefixoAspas(2, 8));
  EXPECT_EQ(f.Exibicao(2, 8), ChaveTeste(3));
}

TEST(ExportarXML, ChaveFormatadaPorPosicoesFixas) {
  struct Caso {
    std::string chave;
    const char* celula;  // nullptr: the cell stays empty
  };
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
    OpcoesNotaTeste o = Nota(4);
    o.Chave = c.chave;
    a.Exportar("n.xml", NotaTeste(o));
    ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];
    const excel::Folha& f = *a.relatorio.Planilha;
    EXPECT_EQ(f.Cells(2, 1), "4");
    if (c.celula == nullptr) {
      EXPECT_EQ(f.Tipo(2, 8), excel::TipoCelula::Vazia);
    } else {
      EXPECT_EQ(f.Cells(2, 8), c.celula);
    }
  }
}

TEST(ExportarXML, ModoSinteticoEscreveVinteETresColunas) {
  AmbienteRelatorio a;
  a.opcoes.ModeloExcel = 1;
  a.Exportar("n.xml", NotaTeste(Nota(5)));
  const excel::Folha& f = *a.relatorio.Planilha;
  EXPECT_EQ(f.Exibicao(2, 11), "2,00");    // vICMSUFRemet
  EXPECT_EQ(f.Exibicao(2, 14), "6,00");    // vFCPST
  EXPECT_EQ(f.Exibicao(2, 17), "10,00");   // vDesc
  EXPECT_EQ(f.Exibicao(2, 23), "100,00");  // vNF
  EXPECT_EQ(f.UltimaColuna(), 23);
}

TEST(ExportarXML, NotaCanceladaAntesLidaSoVaiParaCanceladas) {
  for (bool emite : {true, false}) {
    SCOPED_TRACE(emite);
    AmbienteRelatorio a;
    a.opcoes.EmiteCancelados = emite;
    a.Exportar("a.xml", CancelamentoTeste(ChaveTeste(2)));
    a.Exportar("b.xml", NotaTeste(Nota(2)));
    ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];
    const Relatorio& r = a.relatorio;
    // Headers and widths are applied even when no row is written.
    EXPECT_EQ(r.Planilha->Cells(1, 1), "Numero da NF-e/NFC-e");
    EXPECT_EQ(r.Planilha->ColumnWidth(8), 50);
    EXPECT_EQ(r.Planilha->UltimaLinha(), 1);
    EXPECT_EQ(r.Linha, 2);
    EXPECT_EQ(r.UltimaLinha, 2);
    if (emite) {
      EXPECT_EQ(r.Planilha2->Cells(2, 1), "2");
      EXPECT_EQ(r.LinhaCancelados, 3);
      EXPECT_EQ(r.UltimaLinhaCancelados, 3);
    } else {
      EXPECT_EQ(r.Planilha2, nullptr);
      EXPECT_EQ(r.ExcelWorkbook->WorksheetsCount(), 1);
      EXPECT_EQ(r.UltimaLinhaCancelados, 0);
    }
  }
}

TEST(ExportarXML, NotaDenegadaVaiParaDenegadas) {
  AmbienteRelatorio a;
  a.opcoes.EmiteDenegados = true;
  OpcoesNotaTeste o = Nota(9);
  o.Motivo = "Uso Denegado : Irregularidade fiscal do emitente";
  a.Exportar("d.xml", NotaTeste(o));
  ASSERT_TRUE(a.mensagens.Caixas.empty()) << a.mensagens.Caixas[0];
  const Relatorio& r = a.relatorio;
  EXPECT_EQ(r.Planilha3->Cells(2, 1), "9");
  EXPECT_EQ(r.LinhaDenegados, 3);
  EXPECT_EQ(r.UltimaLinhaDenegados, 3);
  EXPECT_EQ(r.Linha, 2);
  EXPECT_EQ(r.Planilha->UltimaLinha(), 1);
}

TEST(ExportarXML, MesmaNotaDuasVezesDaDuasLinhas) {
  AmbienteRelatorio a;
  a.Exportar("a.xml", NotaTeste(Nota(1)));
  a.Exportar("b.xml", NotaTeste(Nota(1)));
  const excel::Folha& f = *a.relatorio.Planilha;
  EXPECT_EQ(f.Cells(2, 8), f.Cells(3, 8));
  EXPECT_EQ(a.relatorio.Linha, 4);
}

TEST(ExportarXML, ErroNumDocumentoEhRelatadoEAExecucaoSegue) {
  AmbienteRelatorio a;
  a.Exportar("1.xml", "<nfeProc><NFe>");  // not well-formed
  ASSERT_EQ(a.mensagens.Caixas.size(), 1u);
  EXPECT_EQ(a.mensagens.Caixas[0].rfind("Tavolux: Ocorreu um erro: ", 0), 0u)
      << a.mensagens.Caixas[0];
  EXPECT_FALSE(a.relatorio.ExcelAtivo());

  a.Exportar("2.xml", NotaTeste(Nota(1)));
  EXPECT_EQ(a.relatorio.Planilha->Cells(2, 1), "1");
  EXPECT_EQ(a.mensagens.Caixas.size(), 1u);
}

TEST(ExportarXML, LinhaInterrompidaEhSobrescritaPelaSeguinte) {
  AmbienteRelatorio a;
  // A name longer than a cell holds fails at column 2, after column 1.
  OpcoesNotaTeste longa = Nota(11);
  std::string xml = NotaTeste(longa);
  const std::string nome = "Comércio Ação Ltda";
  xml.replace(xml.find(nome), nome.size(), std::string(40000, 'x'));
  a.Exportar("1.xml", xml);
  ASSERT_EQ(a.mensagens.Caixas.size(), 1u);
  EXPECT_NE(a.mensagens.Caixas[0].find("Ocorreu um erro: "), std::string::npos);
  const Relatorio& r = a.relatorio;
  EXPECT_EQ(r.Planilha->Cells(2, 1), "11");
  EXPECT_EQ(r.Linha, 2);

  a.Exportar("2.xml", NotaTeste(Nota(12)));
  EXPECT_EQ(r.Planilha->Cells(2, 1), "12");
  EXPECT_EQ(r.Planilha->Cells(2, 2), nome);
  EXPECT_EQ(r.Linha, 3);
  EXPECT_EQ(r.UltimaLinha, 3);
}

}  // namespace
}  // namespace tavolux
