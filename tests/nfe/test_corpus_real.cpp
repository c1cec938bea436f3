// Every public document of the corpus through the loader, the reader and the
// store, checked against the outcome its manifest expects.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "comum/Erro.h"
#include "nfe/DocumentoXML.h"
#include "nfe/LeitorNFe.h"
#include "store/BancoNotas.h"
#include "support/LeitorDeTeste.h"
#include "support/LinhasBanco.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

struct LinhaManifesto {
  std::string Arquivo;
  std::string Esperado;
};

std::vector<LinhaManifesto> LerManifesto() {
  std::ifstream arquivo(testes::CaminhoCorpus() + "/real/MANIFEST.tsv");
  std::vector<LinhaManifesto> linhas;
  std::string linha;
  std::getline(arquivo, linha);  // header
  while (std::getline(arquivo, linha)) {
    std::vector<std::string> colunas;
    std::stringstream ss(linha);
    std::string coluna;
    while (std::getline(ss, coluna, '\t')) colunas.push_back(coluna);
    if (colunas.size() >= 9) linhas.push_back({colunas[0], colunas[8]});
  }
  return linhas;
}

TEST(CorpusReal, CadaDocumentoTemOResultadoDoManifesto) {
  const auto manifesto = LerManifesto();
  ASSERT_GT(manifesto.size(), 240u);

  testes::LeitorDeTeste teste;
  const std::string& caminho_banco = teste.CaminhoBanco;
  BancoNotas& banco = teste.Banco;
  testes::MensagensGravadas& mensagens = teste.Mensagens;
  LeitorNFe& leitor = teste.Leitor;

  int notas_nao_assinadas = 0;
  for (const auto& [arquivo, esperado] : manifesto) {
    SCOPED_TRACE(arquivo + " -> " + esperado);
    banco.LimparNotas();
    const std::string caminho = testes::CaminhoCorpus() + "/real/" + arquivo;
    if (esperado == "error") {
      EXPECT_THROW(leitor.XMLLeitor->CarregarArquivo(caminho), Erro);
      continue;
    }
    ASSERT_NO_THROW(leitor.XMLLeitor->CarregarArquivo(caminho));
    bool nota = false;
    ASSERT_NO_THROW(nota = leitor.LerXML());
    const auto linhas = testes::LinhasDoBanco(caminho_banco);
    ASSERT_EQ(linhas.size(), 1u);
    const char codigo = esperado[0];
    std::string chave = esperado.substr(2);
    if (chave == "(empty key)") chave.clear();
    EXPECT_EQ(linhas[0].ChaveXml, chave);
    switch (codigo) {
      case 'A':
        EXPECT_TRUE(nota);
        EXPECT_EQ(linhas[0].Situacao, "A");
        EXPECT_EQ(linhas[0].Denegado, "");
        break;
      case 'D':
        EXPECT_TRUE(nota);
        EXPECT_EQ(linhas[0].Situacao, "D");
        EXPECT_EQ(linhas[0].Denegado, "S");
        break;
      case 'C':
        EXPECT_FALSE(nota);
        EXPECT_EQ(linhas[0].Situacao, "C");
        break;
      default:
        ADD_FAILURE() << "resultado desconhecido no manifesto";
    }
    // An NFe under the root holding neither 2 nor 3 child nodes (its infNFe
    // alone, unsigned) is read as the note it is; count them to show the
    // rule is exercised.
    if (codigo == 'A') {
      const auto nfe = leitor.XMLLeitor->Raiz().LocalizarNoNamespace("NFe", kNamespaceNFe);
      const int filhos = nfe ? nfe.QuantidadeFilhos() : 0;
      if (nfe && filhos != 2 && filhos != 3) ++notas_nao_assinadas;
    }
  }
  EXPECT_TRUE(mensagens.Caixas.empty());
  EXPECT_GE(notas_nao_assinadas, 10);
}

}  // namespace
}  // namespace tavolux
