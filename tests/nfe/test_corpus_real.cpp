// Every public document of the corpus through the loader, the reader and the
// store, checked against the outcome its manifest expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "comum/Erro.h"
#include "nfe/LeitorNFe.h"
#include "nfe/xml/DocumentoXML.h"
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

// The manifest's rows, its columns found by their header names.
std::vector<LinhaManifesto> LerManifesto() {
  std::ifstream arquivo(testes::CaminhoCorpus() + "/real/MANIFEST.tsv");
  auto colunas_de = [](const std::string& linha) {
    std::vector<std::string> colunas;
    std::stringstream ss(linha);
    std::string coluna;
    while (std::getline(ss, coluna, '\t')) colunas.push_back(coluna);
    return colunas;
  };
  std::string linha;
  std::getline(arquivo, linha);
  const std::vector<std::string> cabecalho = colunas_de(linha);
  auto indice = [&](const std::string& nome) {
    for (std::size_t i = 0; i < cabecalho.size(); ++i) {
      if (cabecalho[i] == nome) return i;
    }
    throw std::runtime_error("MANIFEST.tsv sem a coluna " + nome);
  };
  const std::size_t arquivo_col = indice("file"), esperado_col = indice("expected");
  std::vector<LinhaManifesto> linhas;
  while (std::getline(arquivo, linha)) {
    const auto colunas = colunas_de(linha);
    if (colunas.size() <= std::max(arquivo_col, esperado_col)) continue;
    linhas.push_back({colunas[arquivo_col], colunas[esperado_col]});
  }
  return linhas;
}

TEST(CorpusReal, CadaDocumentoTemOResultadoDoManifesto) {
  const auto manifesto = LerManifesto();
  ASSERT_GT(manifesto.size(), 240u);

  testes::LeitorDeTeste teste;
  BancoNotas& banco = teste.Banco;
  testes::MensagensGravadas& mensagens = teste.Mensagens;
  LeitorNFe& leitor = teste.Leitor;

  int notas_nao_assinadas = 0, ignorados = 0, cancelamentos = 0;
  for (const auto& [arquivo, esperado] : manifesto) {
    SCOPED_TRACE(arquivo + " -> " + esperado);
    banco.LimparNotas();
    const std::string caminho = testes::CaminhoCorpus() + "/real/" + arquivo;
    if (esperado == "error") {
      EXPECT_THROW(leitor.XMLLeitor->CarregarArquivo(caminho), Erro);
      continue;
    }
    ASSERT_NO_THROW(leitor.XMLLeitor->CarregarArquivo(caminho));
    DocumentoLido lido = DocumentoLido::Ignorado;
    ASSERT_NO_THROW(lido = leitor.LerXML());
    const auto linhas = teste.Linhas();
    if (esperado == "ignored") {
      EXPECT_EQ(lido, DocumentoLido::Ignorado);
      EXPECT_TRUE(linhas.empty());
      ++ignorados;
      continue;
    }
    ASSERT_EQ(linhas.size(), 1u);
    const char codigo = esperado[0];
    const std::string chave = esperado.substr(2);
    EXPECT_EQ(linhas[0].ChaveXml, chave);
    switch (codigo) {
      case 'A':
        EXPECT_EQ(lido, DocumentoLido::Nota);
        EXPECT_EQ(linhas[0].Situacao, "A");
        EXPECT_EQ(linhas[0].Denegado, "");
        break;
      case 'D':
        EXPECT_EQ(lido, DocumentoLido::Nota);
        EXPECT_EQ(linhas[0].Situacao, "D");
        EXPECT_EQ(linhas[0].Denegado, "S");
        break;
      case 'C':
        EXPECT_EQ(lido, DocumentoLido::Cancelamento);
        EXPECT_EQ(linhas[0].Situacao, "C");
        ++cancelamentos;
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
  // Both outcomes of the event path are exercised.
  EXPECT_GE(ignorados, 20);
  EXPECT_GE(cancelamentos, 3);
}

}  // namespace
}  // namespace tavolux
