// The whole program run over a folder, laid out as an installation: for the
// tests of the run itself, which link the application library.
#pragma once

#include <filesystem>
#include <string>

#include "app/Extracao.h"
#include "comum/Mensagens.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "support/Suporte.h"

namespace tavolux::testes {

// Under `raiz`: the store as the build makes it, at exe/Banco/database.sqlite,
// the documents in xml/, the workbook saida.xlsx.
class InstalacaoDeTeste {
 public:
  explicit InstalacaoDeTeste(const PastaTemporaria& raiz) : raiz_(raiz) {
    std::filesystem::create_directories(raiz.Caminho() / "xml");
    CriarBancoDeTeste(raiz / "exe/Banco/database.sqlite");
  }

  // Writes `conteudo` as the document `nome` of xml/.
  void Gravar(const std::string& nome, const std::string& conteudo) const {
    GravarArquivo(raiz_ / ("xml/" + nome), conteudo);
  }

  // The window's default options, with the folder xml/ and saida.xlsx.
  OpcoesExecucao Opcoes() const {
    OpcoesExecucao opcoes;
    opcoes.CaminhoXML = raiz_ / "xml";
    opcoes.CaminhoExcel = raiz_ / "saida.xlsx";
    return opcoes;
  }

  // One run with `opcoes` by a program just started, its messages going to
  // `mensagens`.
  ResumoExecucao Executar(Mensagens& mensagens, const OpcoesExecucao& opcoes) const {
    Extracao extracao(mensagens, Separadores::PtBR());
    extracao.Iniciar(raiz_ / "exe");
    return extracao.Executar(opcoes);
  }

 private:
  const PastaTemporaria& raiz_;
};

}  // namespace tavolux::testes
