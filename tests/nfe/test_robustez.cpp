// No input crashes the reader: thousands of damaged copies of generated
// documents (bytes changed, cut, duplicated) go through the loader and the
// reader. Each either loads and reads, or fails with an Erro; under the
// sanitizers any out-of-bounds access or undefined behaviour aborts.
#include <gtest/gtest.h>

#include <random>

#include "comum/Erro.h"
#include "gerador/GeradorNFe.h"
#include "nfe/LeitorNFe.h"
#include "nfe/xml/DocumentoXML.h"
#include "store/BancoNotas.h"
#include "support/LeitorDeTeste.h"

namespace tavolux {
namespace {

std::string Danificar(std::string texto, std::mt19937& aleatorio) {
  std::uniform_int_distribution<int> quantas(1, 6);
  static constexpr char kEspeciais[] = "<>&/=\"'!?[]:\xC3\xA7\xFF\x00";
  for (int n = quantas(aleatorio); n > 0 && !texto.empty(); --n) {
    std::uniform_int_distribution<std::size_t> posicao(0, texto.size() - 1);
    const std::size_t p = posicao(aleatorio);
    switch (aleatorio() % 5) {
      case 0:
        texto[p] = static_cast<char>(aleatorio());
        break;
      case 1:
        texto[p] = kEspeciais[aleatorio() % (sizeof kEspeciais - 1)];
        break;
      case 2:
        texto.erase(p, 1 + aleatorio() % 40);
        break;
      case 3:
        texto.insert(p, texto.substr(posicao(aleatorio), aleatorio() % 60));
        break;
      default:
        texto.resize(p);
    }
  }
  return texto;
}

TEST(Robustez, DocumentosDanificadosNuncaDerrubamOLeitor) {
  testes::LeitorDeTeste teste;

  gerador::GeradorNFe gerador(5);
  const std::vector<std::string> originais = {
      gerador.GerarNota(gerador::TipoDocumento::NFeAutorizada),
      gerador.GerarNota(gerador::TipoDocumento::NFCeAutorizada),
      gerador.GerarNota(gerador::TipoDocumento::NFeNaoAssinada),
      gerador.GerarCancelamento("35240112345678000195550010000000011000000016")};

  std::mt19937 aleatorio(12345);
  int carregados = 0, recusados = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string texto = Danificar(originais[i % originais.size()], aleatorio);
    try {
      teste.Documento.CarregarTexto(texto);
    } catch (const Erro&) {
      ++recusados;
      EXPECT_FALSE(teste.Documento.Raiz());
      continue;
    }
    ++carregados;
    try {
      RegistrarNoBanco(teste.Banco, LerXML(teste.Documento));
    } catch (const Erro&) {
      // A damaged note may lack its Id or hold an element that is not text.
    }
  }
  // Both ways were taken many times.
  EXPECT_GT(carregados, 100);
  EXPECT_GT(recusados, 100);
}

}  // namespace
}  // namespace tavolux
