// Every public document of the corpus through the loader, the reader and the
// store, checked against the outcome its manifest expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/RegistroNoBanco.h"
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

// The outcomes of a manifest row: "A <key>; C <key>" gives both.
std::vector<std::string> Resultados(const std::string& esperado) {
  std::vector<std::string> resultados;
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t fim = esperado.find("; ", inicio);
    resultados.push_back(esperado.substr(inicio, fim - inicio));
    if (fim == std::string::npos) return resultados;
    inicio = fim + 2;
  }
}

TEST(CorpusReal, CadaDocumentoTemOsResultadosDoManifesto) {
  const auto manifesto = LerManifesto();
  ASSERT_GT(manifesto.size(), 240u);

  testes::LeitorDeTeste teste;
  int notas_nao_assinadas = 0, ignorados = 0, cancelamentos = 0, varios = 0;
  for (const auto& [arquivo, esperado] : manifesto) {
    SCOPED_TRACE(arquivo + " -> " + esperado);
    const std::string caminho = testes::CaminhoCorpus() + "/real/" + arquivo;
    if (esperado == "error") {
      EXPECT_THROW(teste.Documento.CarregarArquivo(caminho), Erro);
      continue;
    }
    ConteudoNFe c;
    ASSERT_NO_THROW(c = teste.LerArquivo(caminho));
    std::vector<std::string> obtidos;
    if (c.TemNota) obtidos.push_back((c.Denegada ? "D " : "A ") + c.Nota[campo::ChaveXml]);
    for (const std::string& chave : c.Cancelamentos) obtidos.push_back("C " + chave);
    const std::vector<std::string> esperados =
        esperado == "ignored" ? std::vector<std::string>{} : Resultados(esperado);
    EXPECT_EQ(obtidos, esperados);
    EXPECT_EQ(c.Ignorado(), esperado == "ignored");
    ignorados += c.Ignorado() ? 1 : 0;
    cancelamentos += static_cast<int>(c.Cancelamentos.size());
    varios += esperados.size() > 1 ? 1 : 0;

    // What the run then stores: one row per outcome, each the situation the
    // outcome names once the document's own cancellations marked its note.
    teste.Banco.LimparNotas();
    ASSERT_NO_THROW(RegistrarNoBanco(teste.Banco, c));
    std::vector<std::string> situacoes = teste.Situacoes();
    EXPECT_EQ(situacoes.size(), esperados.size());

    // An NFe under the root holding neither 2 nor 3 child nodes (its infNFe
    // alone, unsigned) is read as the note it is; count them to show the
    // rule is exercised.
    if (c.TemNota && !c.Denegada) {
      const auto nfe = teste.Documento.Raiz().LocalizarNoNamespace("NFe", kNamespaceNFe);
      const int filhos = nfe ? nfe.QuantidadeFilhos() : 0;
      if (nfe && filhos != 2 && filhos != 3) ++notas_nao_assinadas;
    }
  }
  EXPECT_GE(notas_nao_assinadas, 10);
  // Every outcome of the event path is exercised, and notes that carry a
  // cancellation in their own file.
  EXPECT_GE(ignorados, 20);
  EXPECT_GE(cancelamentos, 10);
  EXPECT_GE(varios, 5);
}

}  // namespace
}  // namespace tavolux
