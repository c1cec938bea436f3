// The reader and the store side by side, as the run uses them: a document to
// load into, the reader's function, and a fresh store of its own (a
// temporary folder with a database made as the build makes it) that takes
// what the reader found.
#pragma once

#include <string>
#include <vector>

#include "app/RegistroNoBanco.h"
#include "nfe/LeitorNFe.h"
#include "nfe/xml/DocumentoXML.h"
#include "store/BancoNotas.h"
#include "support/LinhasBanco.h"
#include "support/Suporte.h"

namespace tavolux::testes {

struct LeitorDeTeste {
  LeitorDeTeste() {
    CriarBancoDeTeste(CaminhoBanco);
    Banco.CaminhoBanco = CaminhoBanco;
    Banco.ConectarBanco();
    Banco.LimparNotas();
  }

  // What the reader finds in `xml`, items included.
  ConteudoNFe Ler(const std::string& xml) {
    Documento.CarregarTexto(xml);
    return LerXML(Documento);
  }
  // The same for the file at `caminho`.
  ConteudoNFe LerArquivo(const std::string& caminho) {
    Documento.CarregarArquivo(caminho);
    return LerXML(Documento);
  }
  // Reads `xml` and hands what it holds to the store, as the run does.
  ConteudoNFe Registrar(const std::string& xml) {
    ConteudoNFe conteudo = Ler(xml);
    RegistrarNoBanco(Banco, conteudo);
    return conteudo;
  }

  // The store's rows as the file holds them once the run's rows are
  // written to it.
  std::vector<LinhaNota> Linhas() {
    Banco.PublicarNotas();
    return LinhasDoBanco(CaminhoBanco);
  }
  std::vector<std::string> Situacoes() {
    Banco.PublicarNotas();
    return SituacoesDoBanco(CaminhoBanco);
  }

  PastaTemporaria Pasta;
  std::string CaminhoBanco = Pasta / "database.sqlite";
  BancoNotas Banco;
  xml::DocumentoXML Documento;
};

}  // namespace tavolux::testes
