// Whole runs with the tax reform's columns, the sheet "Eventos" and dates as
// date cells, read back with a real spreadsheet reader: when the columns
// appear, what they sum, the events' rows in the order read, and that a run
// without any of it gives the workbook it always gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/Extracao.h"
#include "support/DocumentosTeste.h"
#include "support/InstalacaoDeTeste.h"
#include "support/LeituraXlsx.h"
#include "support/MensagensGravadas.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

using Reforma = OpcoesExecucao::ColunasReforma;
using testes::ChaveDaNota;

const std::string kAut = "Notas Autorizadas", kCan = "Notas Canceladas";

// The reform's totals group of NT 2025.002 with these amounts.
std::string GrupoReforma(const std::string& base, const std::string& cbs) {
  return "<IBSCBSTot><vBCIBSCBS>" + base +
         "</vBCIBSCBS><gIBS><gIBSUF><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vIBSUF>0.10</vIBSUF>"
         "</gIBSUF><gIBSMun><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vIBSMun>0.00</vIBSMun>"
         "</gIBSMun><vIBS>0.10</vIBS><vCredPres>0.00</vCredPres><vCredPresCondSus>0.00"
         "</vCredPresCondSus></gIBS><gCBS><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vCBS>" +
         cbs +
         "</vCBS><vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gCBS>"
         "</IBSCBSTot>";
}

// Note n, with `totais` after its ICMSTot (and vNFTot when given).
std::string Nota(int n, const std::string& totais = "") {
  testes::OpcoesNotaTeste o;
  o.Chave = ChaveDaNota(n);
  o.NumNF = std::to_string(n);
  o.TotaisReforma = totais;
  return testes::NotaTeste(o);
}

class ExecucaoComExtras : public ::testing::Test {
 protected:
  // Writes the documents, in listing order, and runs with `opcoes` changed
  // by `ajustar`; returns the workbook read back.
  template <typename F>
  testes::PastaLida Executar(const std::vector<std::string>& documentos, F ajustar) {
    const testes::InstalacaoDeTeste instalacao(raiz_);
    // Each run reads only its own documents.
    for (const auto& e : std::filesystem::directory_iterator(raiz_.Caminho() / "xml")) {
      std::filesystem::remove(e.path());
    }
    for (std::size_t i = 0; i < documentos.size(); ++i) {
      instalacao.Gravar(std::to_string(100 + i) + ".xml", documentos[i]);
    }
    OpcoesExecucao opcoes = instalacao.Opcoes();
    ajustar(opcoes);
    mensagens_.Caixas.clear();
    resumo_ = instalacao.Executar(mensagens_, opcoes);
    return resumo_.PlanilhaSalva ? testes::LerXlsx(opcoes.CaminhoExcel) : testes::PastaLida{};
  }

  testes::PastaTemporaria raiz_;
  testes::MensagensGravadas mensagens_;
  ResumoExecucao resumo_;
};

TEST_F(ExecucaoComExtras, QuandoAsColunasDaReformaAparecem) {
  const std::string com = GrupoReforma("100.00", "0.90");
  const std::string zerado = GrupoReforma("0.00", "0.00");
  struct Caso {
    const char* nome;
    std::vector<std::string> documentos;
    Reforma reforma;
    bool cancelados;
    bool colunas;  // AD1 holds the first reform header
  };
  const std::vector<Caso> casos = {
      {"sem grupos, automático", {Nota(1), Nota(2)}, Reforma::Automatico, true, false},
      {"uma nota com o grupo", {Nota(1), Nota(2, com)}, Reforma::Automatico, true, true},
      {"grupo com valores zerados conta", {Nota(1, zerado)}, Reforma::Automatico, true, true},
      {"só o Imposto Seletivo",
       {Nota(1, "<ISTot><vIS>5.00</vIS></ISTot>")},
       Reforma::Automatico,
       true,
       true},
      {"grupo numa nota cancelada, com a folha de canceladas",
       {Nota(1), Nota(2, com), testes::CancelamentoTeste(ChaveDaNota(2))},
       Reforma::Automatico,
       true,
       true},
      {"grupo numa nota cancelada, sem a folha de canceladas",
       {Nota(1), Nota(2, com), testes::CancelamentoTeste(ChaveDaNota(2))},
       Reforma::Automatico,
       false,
       false},
      // The row of a key is read from its first note: a later copy with the
      // groups is not written.
      {"grupo só numa segunda cópia da nota",
       {Nota(1), Nota(1, com)},
       Reforma::Automatico,
       true,
       false},
      {"sempre, sem grupos", {Nota(1)}, Reforma::Sempre, true, true},
      {"nunca, com grupos", {Nota(1, com)}, Reforma::Nunca, true, false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const testes::PastaLida lida = Executar(caso.documentos, [&](OpcoesExecucao& o) {
      o.Reforma = caso.reforma;
      o.EmiteCancelados = caso.cancelados;
    });
    ASSERT_TRUE(resumo_.PlanilhaSalva);
    for (const std::string& folha : lida.Folhas) {
      EXPECT_EQ(lida.Valor(folha, "AD1"), caso.colunas ? "Valor da Base de Cálculo do IBS/CBS" : "")
          << folha;
    }
  }
}

TEST_F(ExecucaoComExtras, ColunasDaReformaNosDoisModosComTotais) {
  const std::vector<std::string> documentos = {
      Nota(1, GrupoReforma("100.00", "0.90") +
                  "<ISTot><vIS>2.50</vIS></ISTot><vNFTot>103.50</vNFTot>"),
      Nota(2), Nota(3, GrupoReforma("200.00", "1.80"))};
  for (int modo : {0, 1}) {
    SCOPED_TRACE(modo);
    const testes::PastaLida lida =
        Executar(documentos, [&](OpcoesExecucao& o) { o.ModeloExcel = modo; });
    // After the last column of the mode: 29 in "Analitico", 23 in "Sintético".
    const int primeira = modo == 0 ? 30 : 24;
    const auto celula = [&](int coluna, int linha) {
      return testes::LetraColuna(primeira + coluna) + std::to_string(linha);
    };
    EXPECT_EQ(lida.Valor(kAut, celula(-1, 1)), "Valor da NF-e/NFC-e");
    const std::vector<std::string> cabecalhos = {"Valor da Base de Cálculo do IBS/CBS",
                                                 "Valor do IBS da UF",
                                                 "Valor do IBS do Município",
                                                 "Valor do IBS",
                                                 "Valor da CBS",
                                                 "Valor do IBS Monofásico",
                                                 "Valor da CBS Monofásica",
                                                 "Valor do Imposto Seletivo",
                                                 "Valor Total da NF com IBS/CBS/IS"};
    for (int i = 0; i < 9; ++i)
      EXPECT_EQ(lida.Valor(kAut, celula(i, 1)), cabecalhos[static_cast<std::size_t>(i)]);
    // Row 2: note 1's amounts, numbers; row 3: note 2 has none, empty cells.
    EXPECT_EQ(lida.Valor(kAut, celula(0, 2)), "100");
    EXPECT_EQ(lida.Celulas.at(kAut + "!" + celula(0, 2)).Tipo, 'n');
    EXPECT_EQ(lida.Valor(kAut, celula(4, 2)), "0.9");
    EXPECT_EQ(lida.Valor(kAut, celula(7, 2)), "2.5");
    EXPECT_EQ(lida.Valor(kAut, celula(8, 2)), "103.5");
    EXPECT_EQ(lida.Valor(kAut, celula(0, 3)), "");
    // The totals block: labels in row 7, sums in row 8.
    EXPECT_EQ(lida.Valor(kAut, celula(0, 7)), "Total Somado Base de Cálculo do IBS/CBS");
    EXPECT_EQ(lida.Valor(kAut, celula(8, 7)), "Total Somado das NFs com IBS/CBS/IS");
    EXPECT_EQ(lida.Valor(kAut, celula(0, 8)), "300");
    EXPECT_EQ(lida.Valor(kAut, celula(4, 8)), "2.7");
    EXPECT_EQ(lida.Valor(kAut, celula(5, 8)), "0");
    EXPECT_EQ(lida.Valor(kAut, celula(9, 1)), "");
  }
}

// A folder without the groups gives, under the automatic choice, the very
// workbook a run that never shows them gives.
TEST_F(ExecucaoComExtras, SemGruposAPlanilhaEhAMesma) {
  const std::vector<std::string> documentos = {Nota(1), Nota(2),
                                               testes::CancelamentoTeste(ChaveDaNota(2))};
  const testes::PastaLida automatica = Executar(documentos, [](OpcoesExecucao&) {});
  const testes::PastaLida nunca =
      Executar(documentos, [](OpcoesExecucao& o) { o.Reforma = Reforma::Nunca; });
  EXPECT_EQ(automatica.Folhas, nunca.Folhas);
  EXPECT_EQ(automatica.Celulas, nunca.Celulas);
  EXPECT_FALSE(automatica.Celulas.empty());
}

TEST_F(ExecucaoComExtras, PlanilhaDeEventosNaOrdemLida) {
  const std::string k1 = ChaveDaNota(1), k2 = ChaveDaNota(2), k3 = ChaveDaNota(3);
  std::string carta = testes::EventoTeste(k1, "110110", "135");
  carta.replace(carta.find("<descEvento>Evento</descEvento>"), 31,
                "<descEvento>Carta de Correcao</descEvento><xCorrecao>Onde se lê 10, leia-se "
                "12</xCorrecao>");
  std::string substituicao = testes::EventoTeste(k2, "110112", "");
  substituicao.replace(substituicao.find("<descEvento>Evento</descEvento>"), 31,
                       "<descEvento>Cancelamento por substituicao</descEvento><xJust>Emitida em "
                       "duplicidade</xJust><chNFeRef>" +
                           k3 + "</chNFeRef>");
  testes::OpcoesNotaTeste com_retorno;
  com_retorno.Chave = k3;
  com_retorno.NumNF = "3";
  com_retorno.Anexos = testes::RetornoTeste(k3, "110111", "573");
  const std::vector<std::string> documentos = {
      Nota(1),
      carta,
      substituicao,
      testes::NotaTeste(com_retorno),
      testes::RetornoTeste(k1, "110111", "135", true),
      "<envEvento "
      "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><idLote>1</idLote><evento><infEvento>"
      "<chNFe>" +
          k1 + "</chNFe><tpEvento>110110</tpEvento></infEvento></evento></envEvento>",
      Nota(2)};
  const testes::PastaLida lida = Executar(documentos, [](OpcoesExecucao& o) {
    o.Eventos = true;
    o.Datas = true;
    o.FormatoChave = false;
  });
  ASSERT_EQ(lida.Folhas,
            (std::vector<std::string>{"Notas Autorizadas", "Notas Canceladas", "Eventos"}));
  const std::string ev = "Eventos";
  EXPECT_EQ(lida.Linha(ev, 1, 10),
            (std::vector<std::string>{"Chave de Acesso", "Tipo", "Descrição", "Sequência",
                                      "Data do Evento", "Protocolo", "Situação", "Registrado",
                                      "Texto", "Chave Substituta"}));
  // The correction letter with its own return.
  EXPECT_EQ(lida.Valor(ev, "A2"), k1);
  EXPECT_EQ(lida.Celulas.at(ev + "!B2").Tipo, 's');
  EXPECT_EQ(lida.Valor(ev, "B2"), "110110");
  EXPECT_EQ(lida.Valor(ev, "C2"), "Carta de Correcao");
  EXPECT_EQ(lida.Valor(ev, "G2"), "135 - Resultado");
  EXPECT_EQ(lida.Valor(ev, "H2"), "Sim");
  EXPECT_EQ(lida.Valor(ev, "I2"), "Onde se lê 10, leia-se 12");
  // The substitution, without a return: no result, the replacing key.
  EXPECT_EQ(lida.Valor(ev, "B3"), "110112");
  EXPECT_EQ(lida.Valor(ev, "G3"), "");
  EXPECT_EQ(lida.Valor(ev, "H3"), "");
  EXPECT_EQ(lida.Valor(ev, "I3"), "Emitida em duplicidade");
  EXPECT_EQ(lida.Valor(ev, "J3"), k3);
  // The rejected return appended to note 3, then the return saved alone, with
  // its date and protocol; the lot gives no row.
  EXPECT_EQ(lida.Valor(ev, "A4"), k3);
  EXPECT_EQ(lida.Valor(ev, "H4"), "Não");
  EXPECT_EQ(lida.Valor(ev, "A5"), k1);
  EXPECT_EQ(lida.Valor(ev, "F5"), "135240000000001");
  EXPECT_EQ(lida.Celulas.at(ev + "!F5").Tipo, 's');
  EXPECT_EQ(lida.Celulas.at(ev + "!E5").Tipo, 'd');
  EXPECT_EQ(lida.Valor(ev, "E5"), "2024-01-16 09:00:00");
  EXPECT_EQ(lida.Valor(ev, "H5"), "Sim");
  EXPECT_EQ(lida.Valor(ev, "A6"), "");
  // The returns count: note 1 is cancelled, note 2 by its substitution.
  EXPECT_EQ(lida.Valor(kCan, "A2"), "1");
  EXPECT_EQ(lida.Valor(kCan, "A3"), "2");
  EXPECT_EQ(lida.Valor(kAut, "A2"), "3");
  // Dates on the note sheets too.
  EXPECT_EQ(lida.Celulas.at(kAut + "!E2").Tipo, 'd');
  EXPECT_EQ(lida.Valor(kAut, "E2"), "2024-01-15 10:30:00");
}

// Items follow the rows: the authorised sheet's notes first, then the
// cancelled and the denied ones; a note without a row gives no item, and the
// summary takes the authorised notes' items alone.
TEST_F(ExecucaoComExtras, ItensNaOrdemDasLinhasEResumoDasAutorizadas) {
  testes::OpcoesNotaTeste denegada;
  denegada.Chave = ChaveDaNota(4);
  denegada.NumNF = "4";
  denegada.Motivo = "Uso Denegado : Irregularidade fiscal";
  const std::vector<std::string> documentos = {Nota(3), testes::NotaTeste(denegada), Nota(2),
                                               testes::CancelamentoTeste(ChaveDaNota(2)), Nota(1)};
  for (bool denegados : {true, false}) {
    SCOPED_TRACE(denegados);
    const testes::PastaLida lida = Executar(documentos, [&](OpcoesExecucao& o) {
      o.Itens = true;
      o.Resumo = true;
      o.EmiteDenegados = denegados;
    });
    std::vector<std::string> esperadas = {"Autorizada 3", "Autorizada 1", "Cancelada 2"};
    if (denegados) esperadas.push_back("Denegada 4");
    std::vector<std::string> lidas;
    for (int linha = 2; !lida.Valor("Itens", "A" + std::to_string(linha)).empty(); ++linha) {
      const std::string l = std::to_string(linha);
      lidas.push_back(lida.Valor("Itens", "A" + l) + " " + lida.Valor("Itens", "C" + l));
    }
    EXPECT_EQ(lidas, esperadas);
    EXPECT_EQ(lida.Valor("Itens", "A" + std::to_string(static_cast<int>(esperadas.size()) + 3)),
              "Total");
    // Each test note has one item of 100.00 with CST 00 and CFOP 5102: the
    // summary counts the two authorised ones.
    EXPECT_EQ(lida.Valor("Resumo", "A2"), "000");
    EXPECT_EQ(lida.Valor("Resumo", "D2"), "200");
    EXPECT_EQ(lida.Valor("Resumo", "A4"), "Total");
  }
}

TEST_F(ExecucaoComExtras, SoEventosNaoGravamPlanilha) {
  const testes::PastaLida lida = Executar(
      {testes::EventoTeste(ChaveDaNota(1), "110110"), testes::CancelamentoTeste(ChaveDaNota(2))},
      [](OpcoesExecucao& o) { o.Eventos = true; });
  EXPECT_FALSE(resumo_.PlanilhaSalva);
  EXPECT_EQ(mensagens_.Caixas,
            std::vector<std::string>{"Alerta: Nenhuma nota fiscal encontrada nos arquivos XML; "
                                     "nenhuma planilha foi gerada."});
}

}  // namespace
}  // namespace tavolux
