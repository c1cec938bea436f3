// How notes, cancellations and denials of one key reconcile in the store:
// each sequence of documents read through the reader and handed to the store
// as the run does, the rows of the key afterwards, and the copy that finds
// the note when it is read back.
#include <gtest/gtest.h>

#include "nfe/LeitorNFe.h"
#include "nfe/xml/DocumentoXML.h"
#include "store/BancoNotas.h"
#include "support/DocumentosTeste.h"
#include "support/LeitorDeTeste.h"
#include "support/LinhasBanco.h"

namespace tavolux {
namespace {

const std::string kChave = "35240112345678000195550010000000011000000016";

enum class Doc {
  Nota,
  NotaSemProtocolo,
  NotaDenegada,
  NotaDenegadaMinuscula,
  Cancelamento,
  // The note with the authority's return of its own cancellation appended.
  NotaComSeuCancelamento,
  // The return saved alone.
  RetornoDoCancelamento,
};

std::string Documento(Doc d) {
  testes::OpcoesNotaTeste o;
  o.Chave = kChave;
  switch (d) {
    case Doc::Nota:
      return testes::NotaTeste(o);
    case Doc::NotaSemProtocolo:
      o.Motivo = "";
      return testes::NotaTeste(o);
    case Doc::NotaDenegada:
      o.Motivo = "Uso Denegado : Irregularidade fiscal do emitente";
      return testes::NotaTeste(o);
    case Doc::NotaDenegadaMinuscula:
      o.Motivo = "uso denegado";
      return testes::NotaTeste(o);
    case Doc::Cancelamento:
      return testes::CancelamentoTeste(kChave);
    case Doc::NotaComSeuCancelamento:
      o.Anexos = testes::RetornoTeste(kChave, "110111", "135");
      return testes::NotaTeste(o);
    case Doc::RetornoDoCancelamento:
      return testes::RetornoTeste(kChave, "110111", "135", true);
  }
  return {};
}

struct Caso {
  const char* nome;
  std::vector<Doc> documentos;
  std::vector<std::string> situacoes;  // rows of the key, in insertion order
  char copia;                          // 'S', 'C', 'D': the copy that finds the note
};

TEST(Reconciliacao, TabelaDeSequenciasDeDocumentos) {
  const std::vector<Caso> casos = {
      {"nota autorizada", {Doc::Nota}, {"A"}, 'S'},
      {"nota sem protocolo", {Doc::NotaSemProtocolo}, {"A"}, 'S'},
      {"cancelamento, depois a nota", {Doc::Cancelamento, Doc::Nota}, {"C", "AC"}, 'C'},
      // A cancellation read after its note cancels it all the same.
      {"nota, depois o cancelamento", {Doc::Nota, Doc::Cancelamento}, {"AC", "C"}, 'C'},
      {"nota denegada", {Doc::NotaDenegada}, {"D"}, 'D'},
      {"nota denegada em minúsculas", {Doc::NotaDenegadaMinuscula}, {"D"}, 'D'},
      {"a mesma nota duas vezes", {Doc::Nota, Doc::Nota}, {"A", "A"}, 'S'},
      {"cancelamento, depois duas notas",
       {Doc::Cancelamento, Doc::Nota, Doc::Nota},
       {"C", "AC", "AC"},
       'C'},
      // The denial marks every row of the key, the earlier cancellation row
      // too; that row holds only the key, so the denied read passes over it
      // to the note.
      {"cancelamento, depois a nota denegada",
       {Doc::Cancelamento, Doc::NotaDenegada},
       {"D", "D"},
       'D'},
      {"nota denegada, depois o cancelamento",
       {Doc::NotaDenegada, Doc::Cancelamento},
       {"D", "C"},
       'D'},
      // The note is stored first, then the cancellation its file carries.
      {"nota com o retorno do seu cancelamento", {Doc::NotaComSeuCancelamento}, {"AC", "C"}, 'C'},
      {"retorno sozinho, depois a nota", {Doc::RetornoDoCancelamento, Doc::Nota}, {"C", "AC"}, 'C'},
      {"nota, depois o retorno sozinho", {Doc::Nota, Doc::RetornoDoCancelamento}, {"AC", "C"}, 'C'},
  };

  testes::LeitorDeTeste teste;
  BancoNotas& banco = teste.Banco;

  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    banco.LimparNotas();
    for (Doc d : caso.documentos) {
      const ConteudoNFe c = teste.Registrar(Documento(d));
      const bool cancela = d == Doc::Cancelamento || d == Doc::RetornoDoCancelamento ||
                           d == Doc::NotaComSeuCancelamento;
      EXPECT_EQ(c.Cancelamentos,
                cancela ? std::vector<std::string>{kChave} : std::vector<std::string>{});
    }
    std::vector<std::string> situacoes;
    for (const auto& linha : teste.Linhas()) {
      EXPECT_EQ(linha.ChaveXml, kChave);
      EXPECT_EQ(linha.Denegado, linha.Situacao == "D" ? "S" : "");
      situacoes.push_back(linha.Situacao);
    }
    EXPECT_EQ(situacoes, caso.situacoes);

    // Read back as the run does once every document is read.
    NotaFiscal S, C, D;
    EXPECT_EQ(banco.LerNotaAutorizada(kChave, S), caso.copia == 'S');
    EXPECT_EQ(banco.LerNotaCancelada(kChave, C), caso.copia == 'C');
    EXPECT_EQ(banco.LerNotaDenegada(kChave, D), caso.copia == 'D');
    EXPECT_EQ(!S[campo::NUMNF].empty(), caso.copia == 'S');
    EXPECT_EQ(!C[campo::NUMNF].empty(), caso.copia == 'C');
    EXPECT_EQ(!D[campo::NUMNF].empty(), caso.copia == 'D');
    const NotaFiscal& achada = caso.copia == 'S' ? S : caso.copia == 'C' ? C : D;
    EXPECT_EQ(achada[campo::ChaveXml], kChave);
    EXPECT_EQ(achada[CampoDaNota("ValorTotNF")], "100.00");
  }
}

}  // namespace
}  // namespace tavolux
