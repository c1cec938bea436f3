// The reader on small inline documents: classification, the info element, the
// CST choice, the denial test, the access key, and the errors of a document.
#include <gtest/gtest.h>

#include "comum/Erro.h"
#include "nfe/LeitorNFe.h"
#include "nfe/xml/DocumentoXML.h"
#include "store/BancoNotas.h"
#include "support/DocumentosTeste.h"
#include "support/LinhasBanco.h"
#include "support/MensagensGravadas.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

const std::string kChave = "35240112345678000195550010000000011000000016";
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

class LeitorTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    caminho_ = pasta_ / "database.sqlite";
    testes::CriarBancoDeTeste(caminho_);
    banco_.CaminhoBanco = caminho_;
    banco_.ConectarBanco();
    leitor_.XMLLeitor = std::make_unique<xml::DocumentoXML>();
  }

  DocumentoLido Ler(const std::string& xml) {
    leitor_.XMLLeitor->CarregarTexto(xml);
    return leitor_.LerXML();
  }
  // The rows the reader left, as the file holds them once written to it.
  std::vector<std::string> Situacoes() {
    banco_.PublicarNotas();
    return testes::SituacoesDoBanco(caminho_);
  }
  NotaFiscal Autorizada(const std::string& chave = kChave) {
    NotaFiscal s;
    banco_.LerNotaAutorizada(chave, s);
    return s;
  }

  testes::PastaTemporaria pasta_;
  std::string caminho_;
  BancoNotas banco_;
  testes::MensagensGravadas mensagens_;
  LeitorNFe leitor_{banco_, mensagens_};
};

TEST_F(LeitorTeste, NotaComProtocoloGuardaOs29CamposDoDocumento) {
  ASSERT_EQ(Ler(testes::NotaTeste()), DocumentoLido::Nota);
  EXPECT_EQ(Situacoes(), std::vector<std::string>{"A " + kChave});
  const NotaFiscal s = Autorizada();
  // The record the other tests write directly is the one read from the note.
  const NotaFiscal registro = testes::RegistroTeste();
  const std::vector<std::string> esperado = {"1",
                                             "Comércio Ação Ltda",
                                             "55",
                                             "1",
                                             "2024-01-15T10:30:00-03:00",
                                             "SP",
                                             "00",
                                             kChave,
                                             "100.00",
                                             "18.00",
                                             "0.00",
                                             "1.00",
                                             "2.00",
                                             "3.00",
                                             "4.00",
                                             "5.00",
                                             "6.00",
                                             "7.00",
                                             "100.00",
                                             "8.00",
                                             "9.00",
                                             "10.00",
                                             "11.00",
                                             "12.00",
                                             "13.00",
                                             "14.00",
                                             "15.00",
                                             "16.00",
                                             "100.00"};
  for (std::size_t i = 0; i < CamposNota.size(); ++i) {
    EXPECT_EQ(s.*CamposNota[i].Membro, esperado[i]) << CamposNota[i].Coluna;
    EXPECT_EQ(registro.*CamposNota[i].Membro, esperado[i]) << CamposNota[i].Coluna;
  }
}

TEST_F(LeitorTeste, ClassificaCadaFormaDeDocumento) {
  const DocumentoLido N = DocumentoLido::Nota, C = DocumentoLido::Cancelamento,
                      I = DocumentoLido::Ignorado;
  struct Caso {
    const char* nome;
    std::string xml;
    DocumentoLido lido;
    std::vector<std::string> situacoes;  // rows stored, "Situacao ChaveXml"
  };
  testes::OpcoesNotaTeste sem_protocolo;
  sem_protocolo.Motivo = "";
  const std::string nfe_sem_assinatura = "<nfeProc xmlns=\"" + kNs + "\"><NFe><infNFe Id=\"NFe" +
                                         kChave +
                                         "\"><ide><nNF>7</nNF></ide></infNFe></NFe></nfeProc>";
  const std::string nfe_com_comentario =
      "<nfeProc xmlns=\"" + kNs + "\"><NFe><!-- copia --><infNFe Id=\"NFe" + kChave +
      "\"><ide><nNF>7</nNF></ide></infNFe><Signature/><infNFeSupl/></NFe></nfeProc>";
  const std::string prefixado = "<nfe:nfeProc xmlns:nfe=\"" + kNs +
                                "\"><nfe:NFe><nfe:infNFe Id=\"NFe" + kChave +
                                "\"><nfe:ide><nfe:nNF>7</nfe:nNF></nfe:ide></nfe:infNFe>" +
                                "<Signature/></nfe:NFe></nfe:nfeProc>";
  const std::string A = "A " + kChave, CC = "C " + kChave;
  const std::vector<Caso> casos = {
      {"nfeProc autorizada", testes::NotaTeste(), N, {A}},
      {"NFe sem protocolo na raiz", testes::NotaTeste(sem_protocolo), N, {A}},
      {"NFe só com infNFe", nfe_sem_assinatura, N, {A}},
      {"NFe com comentário e três blocos", nfe_com_comentario, N, {A}},
      {"documento com prefixo", prefixado, N, {A}},
      // Only a registered cancellation is one: its type, a key, and the
      // authority's result when the document carries it.
      {"cancelamento sem retorno", testes::CancelamentoTeste(kChave), C, {CC}},
      {"cancelamento homologado (135)", testes::EventoTeste(kChave, "110111", "135"), C, {CC}},
      {"cancelamento fora de prazo (136)", testes::EventoTeste(kChave, "110111", "136"), C, {CC}},
      {"cancelamento (155)", testes::EventoTeste(kChave, "110111", "155"), C, {CC}},
      {"cancelamento por substituição", testes::EventoTeste(kChave, "110112", "135"), C, {CC}},
      {"cancelamento rejeitado (573)", testes::EventoTeste(kChave, "110111", "573"), I, {}},
      {"cancelamento rejeitado (501)", testes::EventoTeste(kChave, "110111", "501"), I, {}},
      {"carta de correção", testes::EventoTeste(kChave, "110110", "135"), I, {}},
      {"ciência da operação", testes::EventoTeste(kChave, "210210", ""), I, {}},
      {"cancelamento sem chave", testes::EventoTeste("", "110111", ""), I, {}},
      {"raiz evento",
       "<evento xmlns=\"" + kNs +
           "\"><infEvento><chNFe>1</chNFe><tpEvento>110111</tpEvento></infEvento></evento>",
       I,
       {}},
      {"outro XML qualquer", "<pedido><item>1</item></pedido>", I, {}},
      {"nfeProc sem namespace",
       "<nfeProc><NFe><infNFe Id=\"NFe1\"/><Signature/></NFe></nfeProc>",
       I,
       {}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    banco_.LimparNotas();
    EXPECT_EQ(Ler(caso.xml), caso.lido);
    EXPECT_EQ(Situacoes(), caso.situacoes);
  }
  EXPECT_TRUE(mensagens_.Caixas.empty());
}

TEST_F(LeitorTeste, EscolheOCSTDoPrimeiroItem) {
  auto nota_com_icms = [&](const std::string& icms, const std::string& pis) {
    return "<NFe xmlns=\"" + kNs + "\"><infNFe Id=\"NFe" + kChave + "\"><ide><nNF>1</nNF></ide>" +
           "<emit><xNome>X</xNome></emit>" + "<det nItem=\"1\"><imposto><ICMS>" + icms +
           "</ICMS><PIS>" + pis +
           "</PIS></imposto></det><det nItem=\"2\"><imposto><ICMS><ICMS00><CST>00</CST></ICMS00>"
           "</ICMS></imposto></det></infNFe></NFe>";
  };
  const std::string pis99 = "<PISOutr><CST>99</CST></PISOutr>";
  struct Caso {
    const char* nome;
    std::string icms, pis, cst;
  };
  const std::vector<Caso> casos = {
      {"ICMS00", "<ICMS00><CST>00</CST></ICMS00>", pis99, "00"},
      {"ICMS70 vence ICMS00", "<ICMS00><CST>00</CST></ICMS00><ICMS70><CST>70</CST></ICMS70>", pis99,
       "70"},
      {"ICMS40", "<ICMS40><CST>40</CST></ICMS40>", pis99, "40"},
      {"ICMS41", "<ICMS41><CST>41</CST></ICMS41>", pis99, "41"},
      {"ICMS60 sem CST", "<ICMS60><orig>0</orig></ICMS60>", pis99, ""},
      {"Simples Nacional usa o PISOutr", "<ICMSSN102><CSOSN>102</CSOSN></ICMSSN102>", pis99, "99"},
      {"grupo sem PISOutr", "<ICMS20><CST>20</CST></ICMS20>", "<PISAliq><CST>01</CST></PISAliq>",
       ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    banco_.LimparNotas();
    ASSERT_EQ(Ler(nota_com_icms(caso.icms, caso.pis)), DocumentoLido::Nota);
    EXPECT_EQ(Autorizada().CSTXML, caso.cst);
  }
}

TEST_F(LeitorTeste, SoOMotivoDoProtocoloDecideADenegacao) {
  struct Caso {
    std::string motivo;
    std::string situacao;
  };
  const std::vector<Caso> casos = {
      {"Uso Denegado : Irregularidade fiscal do destinatario", "D"},
      {"USO DENEGADO", "D"},
      {"nota denegado", "D"},
      {"Autorizado o uso da NF-e", "A"},
      {"Rejeicao: Duplicidade", "A"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.motivo);
    banco_.LimparNotas();
    testes::OpcoesNotaTeste o;
    o.Motivo = caso.motivo;
    ASSERT_EQ(Ler(testes::NotaTeste(o)), DocumentoLido::Nota);
    banco_.PublicarNotas();
    const auto linhas = testes::LinhasDoBanco(caminho_);
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].Situacao, caso.situacao);
    EXPECT_EQ(linhas[0].Denegado, caso.situacao == "D" ? "S" : "");
  }
}

TEST_F(LeitorTeste, ChaveDeAcessoPerdeSoOPrimeiroNFe) {
  struct Caso {
    std::string id, chave;
  };
  const std::vector<Caso> casos = {
      {"NFe" + kChave, kChave},
      {"nfe" + kChave, kChave},
      {"ABCnFe123NFe", "ABC123NFe"},
      {"123", "123"},
      {"", ""},
  };
  for (const auto& caso : casos) {
    leitor_.InfNFeId = caso.id;
    EXPECT_EQ(leitor_.ObterChaveAcesso(), caso.chave) << caso.id;
  }
}

TEST_F(LeitorTeste, ErrosDoDocumentoNaoGravamNada) {
  const std::vector<std::string> documentos = {
      // An infNFe without Id.
      "<NFe xmlns=\"" + kNs + "\"><infNFe><ide><nNF>1</nNF></ide></infNFe></NFe>",
      // An element whose content is not plain text.
      "<NFe xmlns=\"" + kNs + "\"><infNFe Id=\"NFe1\"><ide><nNF><x/></nNF></ide></infNFe></NFe>",
  };
  for (const auto& xml : documentos) {
    banco_.LimparNotas();
    EXPECT_THROW(Ler(xml), Erro) << xml;
    EXPECT_TRUE(Situacoes().empty()) << xml;
  }
}

TEST_F(LeitorTeste, MotivoQueNaoEhTextoParaDepoisDeGravarANota) {
  // The reason is looked at after the insert: the note stays, unmarked.
  testes::OpcoesNotaTeste o;
  o.Motivo = "Uso <b>Denegado</b>";
  EXPECT_THROW(Ler(testes::NotaTeste(o)), Erro);
  EXPECT_EQ(Situacoes(), std::vector<std::string>{"A " + kChave});
}

TEST_F(LeitorTeste, SemDocumentoCarregadoMostraAMensagem) {
  leitor_.XMLLeitor.reset();
  EXPECT_EQ(leitor_.LerXML(), DocumentoLido::Ignorado);
  EXPECT_EQ(mensagens_.Caixas,
            std::vector<std::string>{"Tavolux: Erro: XML não carregado corretamente."});
  EXPECT_TRUE(Situacoes().empty());
}

}  // namespace
}  // namespace tavolux
