// A reader on a fresh store of its own: a temporary folder with a database
// made from schema.sql, the store connected to it, a recording port and a
// document to load into.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "nfe/LeitorNFe.h"
#include "nfe/xml/DocumentoXML.h"
#include "store/BancoNotas.h"
#include "support/LinhasBanco.h"
#include "support/MensagensGravadas.h"
#include "support/Suporte.h"

namespace tavolux::testes {

struct LeitorDeTeste {
  LeitorDeTeste() {
    CriarBancoDeTeste(CaminhoBanco);
    Banco.CaminhoBanco = CaminhoBanco;
    Banco.ConectarBanco();
    Leitor.XMLLeitor = std::make_unique<xml::DocumentoXML>();
  }

  // The store's rows as the file holds them once the run's rows are
  // written to it.
  std::vector<LinhaNota> Linhas() {
    Banco.PublicarNotas();
    return LinhasDoBanco(CaminhoBanco);
  }

  PastaTemporaria Pasta;
  std::string CaminhoBanco = Pasta / "database.sqlite";
  BancoNotas Banco;
  MensagensGravadas Mensagens;
  LeitorNFe Leitor{Banco, Mensagens};
};

}  // namespace tavolux::testes
