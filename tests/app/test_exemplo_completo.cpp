// A whole first run over four files, through the reader, the store and the
// report, saved as .xlsx and read back from the file: an authorised note N1,
// a cancellation of N2, N2 itself and a denied N3, in mode 0 with both the
// cancelled and the denied sheets. Listing the cancellation after N2 gives
// the same workbook.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Extracao.h"
#include "support/DocumentosTeste.h"
#include "support/InstalacaoDeTeste.h"
#include "support/LeituraXlsx.h"
#include "support/LinhasBanco.h"
#include "support/MensagensGravadas.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

namespace fs = std::filesystem;

const std::string kN1 = "35240112345678000195550010000000011000000016";
const std::string kN2 = "35240112345678000195550010000000021000000021";
const std::string kN3 = "35240112345678000195550010000000031000000037";
const std::string kAutorizadas = "Notas Autorizadas";
const std::string kCanceladas = "Notas Canceladas";
const std::string kDenegadas = "Notas Denegadas";

std::string Nota(const std::string& chave, const std::string& numero, const std::string& vnf,
                 const std::string& motivo = "Autorizado o uso da NF-e") {
  testes::OpcoesNotaTeste o;
  o.Chave = chave;
  o.NumNF = numero;
  o.VNF = vnf;
  o.Motivo = motivo;
  return testes::NotaTeste(o);
}

class ExemploCompleto : public ::testing::Test {
 protected:
  // Writes the files (name -> content) and runs once; returns the workbook.
  testes::PastaLida Executar(const std::vector<std::pair<std::string, std::string>>& arquivos) {
    const testes::InstalacaoDeTeste instalacao(raiz_);
    banco_ = raiz_ / "exe/Banco/database.sqlite";
    for (const auto& [nome, conteudo] : arquivos) instalacao.Gravar(nome, conteudo);
    OpcoesExecucao opcoes = instalacao.Opcoes();
    opcoes.CaminhoExcel = raiz_ / "relatório.xlsx";
    opcoes.EmiteDenegados = true;
    EXPECT_TRUE(instalacao.Executar(mensagens_, opcoes).PlanilhaSalva);
    return testes::LerXlsx(opcoes.CaminhoExcel);
  }

  testes::PastaTemporaria raiz_;
  testes::MensagensGravadas mensagens_;
  std::string banco_;
};

// The label row of mode 0: columns A to I empty, J to AC labelled.
std::vector<std::string> Rotulos() {
  std::vector<std::string> r(9, "");
  for (const char* rotulo : {"Total Somado ICMS",
                             "Total Somado ICMS Desonerado",
                             "Total Somado ICMS de Partilha para a UF do Destinatário",
                             "Total Somado ICMS de Partilha para a UF do Remetente",
                             "Total Somado Fundo de Combate à Pobreza (FCP)",
                             "Total Somado Base de Calculo do ICMS ST",
                             "Total Somado ICMS ST",
                             "Total Somado FCP ST",
                             "Total Somado FCP Retido Por Substituição Tributária",
                             "Total Somado Bruto dos Produtos ou Serviços",
                             "Total Somado do Frete",
                             "Total Somado do Seguro",
                             "Total Somado do Desconto",
                             "Total Somado do II",
                             "Total Somado do IPI",
                             "Total Somado do IPI Devolvido",
                             "Total Somado do PIS",
                             "Total Somado do COFINS",
                             "Total Somado de Outras Despesas Acessórias",
                             "Total Somado de Totas NFs"}) {
    r.push_back(rotulo);
  }
  return r;
}

// The totals row of one note of the test documents (columns J..AC), or of
// none, as a reader sees it: the money texts ("18,00", "1.234,56") are typed
// input under pt_BR, so they arrive as numbers shown as written.
std::vector<std::string> Totais(const std::string& vnf) {
  std::vector<std::string> r(9, "");
  if (vnf.empty()) {
    r.insert(r.end(), 20, "0");
    return r;
  }
  for (const char* v : {"18", "0", "1", "2", "3", "4", "5", "6", "7", "100", "8", "9", "10", "11",
                        "12", "13", "14", "15", "16"}) {
    r.push_back(v);
  }
  r.push_back(vnf);
  return r;
}

// The note row as a reader sees it: amounts typed with a decimal comma are
// numbers under pt_BR, the formatted key and the CST stay text.
std::vector<std::string> LinhaNota(const std::string& numero, const std::string& chave,
                                   const std::string& vnf) {
  const std::string formatada = chave.substr(0, 2) + "-" + chave.substr(2, 4) + "-" +
                                chave.substr(6, 13) + "-" + chave.substr(19, 2) + "-" +
                                chave.substr(21, 3) + "-" + chave.substr(24, 9) + "-" +
                                chave.substr(33, 10) + "-" + chave.substr(43, 1);
  return {numero,
          "Comércio Ação Ltda",
          "55",
          "1",
          "2024-01-15T10:30:00-03:00",
          "SP",
          "00",
          formatada,
          "100",
          "18",
          "0",
          "1",
          "2",
          "3",
          "4",
          "5",
          "6",
          "7",
          "100",
          "8",
          "9",
          "10",
          "11",
          "12",
          "13",
          "14",
          "15",
          "16",
          vnf};
}

TEST_F(ExemploCompleto, CancelamentoAntesDaNota) {
  const auto pasta =
      Executar({{"1-n1.xml", Nota(kN1, "1", "1234.56")},
                {"2-evento-n2.xml", testes::CancelamentoTeste(kN2)},
                {"3-n2.xml", Nota(kN2, "2", "200.00")},
                {"4-n3.xml", Nota(kN3, "3", "300.50", "Uso Denegado : Irregularidade")}});
  EXPECT_EQ(testes::SituacoesDoBanco(banco_),
            (std::vector<std::string>{"A " + kN1, "C " + kN2, "AC " + kN2, "D " + kN3}));
  ASSERT_EQ(pasta.Folhas, (std::vector<std::string>{kAutorizadas, kCanceladas, kDenegadas}));

  struct Esperado {
    std::string folha, numero, chave, vnf;
  };
  for (const auto& e : std::vector<Esperado>{{kAutorizadas, "1", kN1, "1234.56"},
                                             {kCanceladas, "2", kN2, "200"},
                                             {kDenegadas, "3", kN3, "300.5"}}) {
    SCOPED_TRACE(e.folha);
    EXPECT_EQ(pasta.Valor(e.folha, "A1"), "Numero da NF-e/NFC-e");
    EXPECT_EQ(pasta.Linha(e.folha, 2, 29), LinhaNota(e.numero, e.chave, e.vnf));
    EXPECT_EQ(pasta.Linha(e.folha, 3, 30), std::vector<std::string>(30, ""));
    EXPECT_EQ(pasta.Linha(e.folha, 4, 30), std::vector<std::string>(30, ""));
    EXPECT_EQ(pasta.Linha(e.folha, 5, 29), Rotulos());
    EXPECT_EQ(pasta.Linha(e.folha, 6, 29), Totais(e.vnf));
    // Shown as the money text was written: two decimals, grouping by threes.
    EXPECT_EQ(pasta.Celulas.at(e.folha + "!J6").Formato, "0.00");
    EXPECT_EQ(pasta.Celulas.at(e.folha + "!AC6").Formato, e.vnf == "1234.56" ? "#,##0.00" : "0.00");
    EXPECT_EQ(pasta.Linha(e.folha, 7, 30), std::vector<std::string>(30, ""));
  }
}

TEST_F(ExemploCompleto, CancelamentoDepoisDaNotaDaAMesmaPasta) {
  const std::vector<std::pair<std::string, std::string>> antes = {
      {"1-n1.xml", Nota(kN1, "1", "1234.56")},
      {"2-evento-n2.xml", testes::CancelamentoTeste(kN2)},
      {"3-n2.xml", Nota(kN2, "2", "200.00")},
      {"4-n3.xml", Nota(kN3, "3", "300.50", "Uso Denegado : Irregularidade")}};
  const testes::PastaLida esperada = Executar(antes);
  fs::remove_all(raiz_.Caminho() / "xml");

  const auto pasta =
      Executar({{"1-n1.xml", Nota(kN1, "1", "1234.56")},
                {"2-n2.xml", Nota(kN2, "2", "200.00")},
                {"3-evento-n2.xml", testes::CancelamentoTeste(kN2)},
                {"4-n3.xml", Nota(kN3, "3", "300.50", "Uso Denegado : Irregularidade")}});
  // The cancellation read after N2 marks it all the same.
  EXPECT_EQ(testes::SituacoesDoBanco(banco_),
            (std::vector<std::string>{"A " + kN1, "AC " + kN2, "C " + kN2, "D " + kN3}));
  EXPECT_EQ(pasta.Folhas, esperada.Folhas);
  EXPECT_EQ(pasta.Celulas, esperada.Celulas);
  EXPECT_EQ(pasta.Linha(kCanceladas, 2, 29), LinhaNota("2", kN2, "200"));
}

}  // namespace
}  // namespace tavolux
