// The command-line twin: in-process with swapped streams (exact stderr and
// exit status), and once as the built binary on a generated folder with an
// accented name, in both sheet modes, reading the workbook back from the file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/cli/LinhaDeComando.h"
#include "gerador/GeradorNFe.h"
#include "support/DocumentosTeste.h"
#include "support/LeituraXlsx.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

namespace fs = std::filesystem;

class LinhaDeComandoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(raiz_.Caminho() / "exe" / "Banco");
    fs::create_directories(raiz_.Caminho() / "xml");
    testes::CriarBancoDeTeste(raiz_ / "exe/Banco/database.sqlite");
  }
  int Executar(std::vector<std::string> args) {
    saida_.str("");
    erro_.str("");
    return ExecutarLinhaDeComando(args, saida_, erro_, raiz_ / "exe/", false);
  }

  testes::PastaTemporaria raiz_;
  std::ostringstream saida_, erro_;
};

TEST_F(LinhaDeComandoTeste, ArgumentosInvalidosSaemComDois) {
  struct Caso {
    std::vector<std::string> args;
    std::string erro;
  };
  const std::string dica = "\nUse tavolux-cli --help para ver as opções.\n";
  const std::vector<Caso> casos = {
      {{"--pasta", "x"}, "tavolux-cli: opção desconhecida \"--pasta\"" + dica},
      {{"--xml"}, "tavolux-cli: a opção --xml precisa de um valor" + dica},
      {{"--modo", "resumido"},
       "tavolux-cli: modo desconhecido \"resumido\" (use analitico ou sintetico)" + dica},
      {{"--abrir=sim"}, "tavolux-cli: a opção --abrir não aceita valor" + dica},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(Executar(caso.args), 2);
    EXPECT_EQ(erro_.str(), caso.erro);
    EXPECT_EQ(saida_.str(), "");
  }
}

TEST_F(LinhaDeComandoTeste, AjudaEVersao) {
  EXPECT_EQ(Executar({"--help"}), 0);
  EXPECT_NE(saida_.str().find("Uso: tavolux-cli --xml PASTA --saida ARQUIVO.xlsx"),
            std::string::npos);
  EXPECT_NE(saida_.str().find("--sem-formatacao-chave"), std::string::npos);
  EXPECT_EQ(Executar({"--version"}), 0);
  EXPECT_EQ(saida_.str(), "tavolux-cli (Tavolux v_1.0)\n");
}

TEST_F(LinhaDeComandoTeste, VerificacoesSaemComUmEMensagemNaSaidaDeErro) {
  EXPECT_EQ(Executar({"--xml", raiz_ / "xml"}), 1);
  EXPECT_EQ(erro_.str(), "Alerta: Por favor selecione os caminhos corretamente\n");
  EXPECT_EQ(saida_.str(), "");
  EXPECT_EQ(Executar({"--saida", raiz_ / "s.xlsx"}), 1);
  EXPECT_EQ(erro_.str(), "Alerta: Por favor, selecione um caminho válido para o arquivo XML.\n");
  EXPECT_EQ(Executar({"--xml", raiz_ / "xml", "--saida", raiz_ / "s.xlsx"}), 1);
  EXPECT_EQ(erro_.str(), "Alerta: Nenhum arquivo XML encontrado no diretório.\n");
}

TEST_F(LinhaDeComandoTeste, ExecucaoCompletaComResumo) {
  testes::GravarArquivo(raiz_ / "xml/a.xml", testes::NotaTeste());
  testes::GravarArquivo(raiz_ / "xml/b.xml", "lixo");
  EXPECT_EQ(Executar({"--xml", raiz_ / "xml", "--saida=" + (raiz_ / "s.xlsx")}), 0);
  const std::string erro = erro_.str();
  EXPECT_EQ(erro.rfind("Tavolux: Ocorreu um erro: ", 0), 0u) << erro;
  EXPECT_NE(erro.find("Alerta: Dados exportados para Excel com sucesso!\n"
                      "Confirme: Você deseja abrir o Arquivo Excel agora? Não\n"),
            std::string::npos)
      << erro;
  EXPECT_EQ(saida_.str(),
            "Arquivos lidos: 2; notas autorizadas: 1, canceladas: 0, denegadas: 0; arquivos com "
            "erro: 1.\n");
  EXPECT_TRUE(fs::exists(raiz_ / "s.xlsx"));
}

// Runs the built binary; returns its exit status.
int ExecutarBinario(const std::string& ambiente, const std::string& argumentos) {
  const std::string comando =
      ambiente + " '" TAVOLUX_BUILD "/tavolux-cli' " + argumentos + " >/dev/null 2>&1";
  const int status = std::system(comando.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A cell of a note row: a number as the reader shows it, or the text the
// report wrote, always with a decimal comma.
double ValorDaCelula(const std::string& texto) {
  std::string limpo = texto;
  for (char& c : limpo) c = c == ',' ? '.' : c;
  return std::strtod(limpo.c_str(), nullptr);
}

// A money text of the totals row, under the locale's separators.
double Numero(const std::string& texto, char decimal, char grupo) {
  std::string limpo;
  for (char c : texto) {
    if (c == grupo) continue;
    limpo += c == decimal ? '.' : c;
  }
  return std::strtod(limpo.c_str(), nullptr);
}

TEST(LinhaDeComandoBinario, PastaGeradaNosDoisModos) {
  ASSERT_TRUE(fs::exists(TAVOLUX_BUILD "/tavolux-cli"));
  ASSERT_TRUE(fs::exists(TAVOLUX_BUILD "/Banco/database.sqlite"));
  testes::PastaTemporaria raiz;
  const std::string pasta = raiz / "notas de março ação";
  const auto resumo = gerador::GerarPasta(pasta, 60, 11, true);
  ASSERT_GT(resumo.Canceladas, 0);

  struct Modo {
    const char* nome;
    std::string ambiente, flags;
    int colunas;
    char decimal, grupo;
  };
  const std::vector<Modo> modos = {
      {"analitico", "LC_ALL=pt_BR.UTF-8", "--denegados", 29, ',', '.'},
      {"sintetico", "LC_ALL=C", "--modo sintetico --sem-formatacao-chave", 23, '.', ','},
  };
  for (const auto& modo : modos) {
    SCOPED_TRACE(modo.nome);
    const std::string saida = raiz / (std::string("relatório ") + modo.nome + ".xlsx");
    ASSERT_EQ(ExecutarBinario(modo.ambiente, "--silencioso --xml '" + pasta + "' --saida '" +
                                                 saida + "' " + modo.flags),
              0);
    const auto lida = testes::LerXlsx(saida);
    std::vector<std::string> folhas = {"Notas Autorizadas", "Notas Canceladas"};
    if (modo.colunas == 29) folhas.push_back("Notas Denegadas");
    ASSERT_EQ(lida.Folhas, folhas);

    const std::string folha = "Notas Autorizadas";
    EXPECT_EQ(lida.Valor(folha, "A1"), "Numero da NF-e/NFC-e");
    EXPECT_EQ(lida.Valor(folha, testes::LetraColuna(modo.colunas) + "1"), "Valor da NF-e/NFC-e");
    EXPECT_EQ(lida.Valor(folha, testes::LetraColuna(modo.colunas + 1) + "1"), "");

    // Rows from 2 down to the first blank one; then one more blank row, the
    // labels and the totals, whose last column is the sum of the notes' totals.
    int linha = 2;
    double soma = 0;
    const std::string ultima = testes::LetraColuna(modo.colunas);
    while (!lida.Valor(folha, "A" + std::to_string(linha)).empty()) {
      soma += ValorDaCelula(lida.Valor(folha, ultima + std::to_string(linha)));
      const std::string chave = lida.Valor(folha, "H" + std::to_string(linha));
      EXPECT_EQ(chave.size(), modo.colunas == 29 ? 51u : 44u) << chave;
      ++linha;
    }
    ASSERT_GT(linha, 10);
    EXPECT_EQ(lida.Valor(folha, ultima + std::to_string(linha + 2)), "Total Somado de Totas NFs");
    const std::string total = lida.Valor(folha, ultima + std::to_string(linha + 3));
    EXPECT_NEAR(Numero(total, modo.decimal, modo.grupo), soma, 0.005) << total;
  }
}

}  // namespace
}  // namespace tavolux
