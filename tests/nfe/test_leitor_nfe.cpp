// The reader on small inline documents: classification, the info element, the
// CST choice, the denial test, the access key, items, events and the
// authority's returns, the errors of a document; and that reading changes
// nothing.
#include <gtest/gtest.h>

#include "app/RegistroNoBanco.h"
#include "comum/Erro.h"
#include "nfe/LeitorNFe.h"
#include "nfe/xml/DocumentoXML.h"
#include "support/DocumentosTeste.h"
#include "support/LeitorDeTeste.h"

namespace tavolux {
namespace {

// Feeds small XML strings to the reader and compares the ConteudoNFe that comes back: the note's
// record and denial flag, the registered cancellations, the events, the item rows and the errors.
// Documents come from the testes:: builders or from literals assembled here, and mostly reach the
// reader through LeitorDeTeste, whose Documento and Banco some tests also use directly. The larger
// tests are tables of cases run through one reader object, so a result must depend on its own
// document and not on the one read before. Two tests go past a plain reading: one hands the result
// to RegistrarNoBanco, another reads a loaded tree twice.
const std::string kChave = "35240112345678000195550010000000011000000016";
// Shares its first 33 digits with kChave and differs near the end, so a result that names the
// wrong one of two keys in a document shows up only when whole keys are compared, as these tests
// do.
const std::string kOutra = "35240112345678000195550010000000021000000021";
// The literals have to declare this namespace to be recognised: the same nfeProc structure without
// it is expected to give nothing.
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";

// What the reader made of a document, in the manifest's words: "A <key>",
// "D <key>" for the note, "C <key>" for each registered cancellation.
std::vector<std::string> Resultados(const ConteudoNFe& c) {
  std::vector<std::string> r;
  // The note goes in before the cancellations, and the lists are compared in order, so a note that
  // carries its own cancellation must be expected as {A, C}, not {C, A}.
  if (c.TemNota) r.push_back((c.Denegada ? "D " : "A ") + c.Nota[campo::ChaveXml]);
  for (const std::string& chave : c.Cancelamentos) r.push_back("C " + chave);
  return r;
}

TEST(Leitor, NotaComProtocoloDaOs29CamposDoDocumento) {
  testes::LeitorDeTeste t;
  const ConteudoNFe c = t.Ler(testes::NotaTeste());
  ASSERT_TRUE(c.TemNota);
  // The record the other tests write directly is the one read from the note.
  EXPECT_EQ(c.Nota.Valores, testes::RegistroTeste().Valores);
  // Compared with the literal as well as with RegistroTeste, so a key changed alike in both
  // helpers would still be noticed.
  EXPECT_EQ(c.Nota[campo::ChaveXml], kChave);
  EXPECT_FALSE(c.Denegada);
  EXPECT_FALSE(c.Nota.TemReforma);
  EXPECT_TRUE(c.Cancelamentos.empty());
}

TEST(Leitor, ClassificaCadaFormaDeDocumento) {
  struct Caso {
    const char* nome;
    std::string xml;
    std::vector<std::string> resultados;
  };
  testes::OpcoesNotaTeste sem_protocolo;
  // With no reason text there is nothing to deny the note, and the table expects it to count as
  // authorised.
  sem_protocolo.Motivo = "";
  const std::string nfe_sem_assinatura = "<nfeProc xmlns=\"" + kNs + "\"><NFe><infNFe Id=\"NFe" +
                                         kChave +
                                         "\"><ide><nNF>7</nNF></ide></infNFe></NFe></nfeProc>";
  // The comment node stands before infNFe and two more blocks follow it, so the info element has
  // to be found by name; taking the first child node of NFe would fail here.
  const std::string nfe_com_comentario =
      "<nfeProc xmlns=\"" + kNs + "\"><NFe><!-- copia --><infNFe Id=\"NFe" + kChave +
      "\"><ide><nNF>7</nNF></ide></infNFe><Signature/><infNFeSupl/></NFe></nfeProc>";
  // The prefix is bound to the same namespace, so elements must match by namespace and local name,
  // not by the tag as written. Signature has no prefix here and so lies outside that namespace,
  // which must not stop the note from being read.
  const std::string prefixado = "<nfe:nfeProc xmlns:nfe=\"" + kNs +
                                "\"><nfe:NFe><nfe:infNFe Id=\"NFe" + kChave +
                                "\"><nfe:ide><nfe:nNF>7</nfe:nNF></nfe:ide></nfe:infNFe>" +
                                "<Signature/></nfe:NFe></nfe:nfeProc>";
  const std::string A = "A " + kChave, C = "C " + kChave;
  // An empty list means neither a note nor a cancellation. Types 110111 and 110112 count with
  // results 135, 136 or 155, and also when no return is present; 573 and 501 undo them, and so
  // does a missing key. The root matters too: a bare evento gives nothing even with type 110111
  // and a key.
  const std::vector<Caso> casos = {
      {"nfeProc autorizada", testes::NotaTeste(), {A}},
      {"NFe sem protocolo na raiz", testes::NotaTeste(sem_protocolo), {A}},
      {"NFe só com infNFe", nfe_sem_assinatura, {A}},
      {"NFe com comentário e três blocos", nfe_com_comentario, {A}},
      {"documento com prefixo", prefixado, {A}},
      // Only a registered cancellation is one: its type, a key, and the
      // authority's result when the document carries it.
      {"cancelamento sem retorno", testes::CancelamentoTeste(kChave), {C}},
      {"cancelamento homologado (135)", testes::EventoTeste(kChave, "110111", "135"), {C}},
      {"cancelamento fora de prazo (136)", testes::EventoTeste(kChave, "110111", "136"), {C}},
      {"cancelamento (155)", testes::EventoTeste(kChave, "110111", "155"), {C}},
      {"cancelamento por substituição", testes::EventoTeste(kChave, "110112", "135"), {C}},
      {"cancelamento rejeitado (573)", testes::EventoTeste(kChave, "110111", "573"), {}},
      {"cancelamento rejeitado (501)", testes::EventoTeste(kChave, "110111", "501"), {}},
      {"carta de correção", testes::EventoTeste(kChave, "110110", "135"), {}},
      {"ciência da operação", testes::EventoTeste(kChave, "210210", ""), {}},
      {"cancelamento sem chave", testes::EventoTeste("", "110111", ""), {}},
      {"raiz evento",
       "<evento xmlns=\"" + kNs +
           "\"><infEvento><chNFe>1</chNFe><tpEvento>110111</tpEvento></infEvento></evento>",
       {}},
      {"outro XML qualquer", "<pedido><item>1</item></pedido>", {}},
      {"nfeProc sem namespace",
       "<nfeProc><NFe><infNFe Id=\"NFe1\"/><Signature/></NFe></nfeProc>",
       {}},
  };
  testes::LeitorDeTeste t;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const ConteudoNFe c = t.Ler(caso.xml);
    EXPECT_EQ(Resultados(c), caso.resultados);
    // Ignorado must be true exactly when the list is empty. It does not mean that no event was
    // read: a correction letter is ignored here, while the events test below finds one entry in
    // Eventos for the same kind of document.
    EXPECT_EQ(c.Ignorado(), caso.resultados.empty());
  }
}

// Issuing programs save the authority's return of a cancellation inside the
// note's own file, alone or in a retEnvEvento, or save the return alone: it
// counts wherever it stands, when it registered a cancellation.
TEST(Leitor, RetornosDaAutoridadeOndeOsProgramasOsGuardam) {
  auto nota_com = [](const std::string& anexos) {
    testes::OpcoesNotaTeste o;
    o.Anexos = anexos;
    return testes::NotaTeste(o);
  };
  // The lot has a cStat of its own, 128, beside the returns. The reader must judge each return by
  // its inner status: with 135 inside, the cancellation is still expected to count.
  auto lote = [](const std::string& retornos) {
    return "<retEnvEvento versao=\"1.00\"><idLote>1</idLote><cStat>128</cStat>" + retornos +
           "</retEnvEvento>";
  };
  const std::string A = "A " + kChave, C = "C " + kChave;
  struct Caso {
    const char* nome;
    std::string xml;
    std::vector<std::string> resultados;
    // Counts the events read, whether or not they cancel anything. A return rejected with 573
    // leaves the results at {A} but still gives 1 here, and so does a return without a key.
    std::size_t eventos;
  };
  const std::vector<Caso> casos = {
      {"nota com o retorno do seu cancelamento",
       nota_com(testes::RetornoTeste(kChave, "110111", "135")),
       {A, C},
       1},
      {"nota com o retorno dentro de retEnvEvento",
       nota_com(lote(testes::RetornoTeste(kChave, "110111", "135"))),
       {A, C},
       1},
      {"nota com cancelamento por substituição (136)",
       nota_com(testes::RetornoTeste(kChave, "110112", "136")),
       {A, C},
       1},
      {"nota com retorno rejeitado (573)",
       nota_com(testes::RetornoTeste(kChave, "110111", "573")),
       {A},
       1},
      {"nota com retorno de carta de correção",
       nota_com(testes::RetornoTeste(kChave, "110110", "135")),
       {A},
       1},
      {"nota com o cancelamento de outra chave",
       nota_com(testes::RetornoTeste(kOutra, "110111", "135")),
       {A, "C " + kOutra},
       1},
      {"retorno sozinho", testes::RetornoTeste(kChave, "110111", "135", true), {C}, 1},
      {"retEnvEvento sozinho",
       "<retEnvEvento xmlns=\"" + kNs + "\">" + testes::RetornoTeste(kChave, "110111", "155") +
           testes::RetornoTeste(kOutra, "110110", "135") + "</retEnvEvento>",
       {C},
       2},
      {"retorno sem chave", testes::RetornoTeste("", "110111", "135", true), {}, 1},
      // A procEventoNFe's own return is part of its one event; another
      // return in the same document is an event of its own.
      {"procEventoNFe com outro retorno",
       [] {
         std::string xml = testes::EventoTeste(kChave, "110111", "135");
         // Placed just before the closing tag, the extra return becomes the last child of the
         // root, after the event's own. If the builder stopped writing that tag, rfind would give
         // npos and insert would throw, so the case cannot quietly run without its second return.
         xml.insert(xml.rfind("</procEventoNFe>"), testes::RetornoTeste(kOutra, "110111", "135"));
         return xml;
       }(),
       {C, "C " + kOutra},
       2},
  };
  testes::LeitorDeTeste t;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const ConteudoNFe c = t.Ler(caso.xml);
    EXPECT_EQ(Resultados(c), caso.resultados);
    EXPECT_EQ(c.Eventos.size(), caso.eventos);
  }
}

TEST(Leitor, EventosComOQueAPlanilhaDeEventosMostra) {
  testes::LeitorDeTeste t;
  // A correction letter with its own return.
  std::string carta = testes::EventoTeste(kChave, "110110", "135");
  // The 31 is the length of the searched element: 12 for the opening tag, 6 for the word and 13
  // for the closing tag. It must change with that text, or the replacement would leave a fragment
  // behind or eat into the next element.
  carta.replace(carta.find("<descEvento>Evento</descEvento>"), 31,
                "<descEvento>Carta de Correcao</descEvento><xCorrecao>Onde se lê 10, leia-se "
                "12</xCorrecao>");
  ConteudoNFe c = t.Ler(carta);
  ASSERT_EQ(c.Eventos.size(), 1u);
  EXPECT_EQ(c.Eventos[0].Chave, kChave);
  EXPECT_EQ(c.Eventos[0].Tipo, "110110");
  EXPECT_EQ(c.Eventos[0].Descricao, "Carta de Correcao");
  EXPECT_EQ(c.Eventos[0].Texto, "Onde se lê 10, leia-se 12");
  EXPECT_EQ(c.Eventos[0].Status, "135");
  EXPECT_TRUE(c.Eventos[0].TemRetorno);
  // Status 135 alone does not cancel: the type is 110110, so the event is registered and the note
  // stands. The return read next has the same status with type 110111, and there the flag is true.
  EXPECT_FALSE(c.Eventos[0].CancelaNota);

  // A return alone gives its description, date and protocol.
  c = t.Ler(testes::RetornoTeste(kChave, "110111", "135", true));
  ASSERT_EQ(c.Eventos.size(), 1u);
  EXPECT_EQ(c.Eventos[0].Descricao, "Cancelamento registrado");
  EXPECT_EQ(c.Eventos[0].Data, "2024-01-16T09:00:00-03:00");
  EXPECT_EQ(c.Eventos[0].Protocolo, "135240000000001");
  EXPECT_EQ(c.Eventos[0].Motivo, "Evento registrado e vinculado a NF-e");
  EXPECT_TRUE(c.Eventos[0].CancelaNota);

  // A lot sent to the authority tells no event.
  c = t.Ler("<envEvento xmlns=\"" + kNs +
            "\"><idLote>1</idLote><evento><infEvento><chNFe>1</chNFe><tpEvento>110110</tpEvento>"
            "</infEvento></evento></envEvento>");
  EXPECT_TRUE(c.Eventos.empty());
}

TEST(Leitor, CadaItemComOQueAPlanilhaDeItensPrecisa) {
  const std::string det = [] {
    std::string xml;
    // Item 1: every group the sheet reads from.
    xml +=
        "<det nItem=\"1\"><prod><cProd>A1</cProd><xProd>Caneta</xProd><NCM>96081000</NCM>"
        "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>1.5000000000</vUnCom>"
        "<vProd>3.00</vProd></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST>"
        "<vBC>3.00</vBC><pICMS>18.00</pICMS><vICMS>0.54</vICMS></ICMS00></ICMS>"
        "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vIPI>0.15</vIPI></IPITrib></IPI>"
        "<PIS><PISAliq><CST>01</CST><vPIS>0.02</vPIS></PISAliq></PIS>"
        "<COFINS><COFINSAliq><CST>01</CST><vCOFINS>0.09</vCOFINS></COFINSAliq></COFINS>"
        "<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>3.00</vBC>"
        "<gIBSUF><pIBSUF>0.10</pIBSUF><vIBSUF>0.00</vIBSUF></gIBSUF>"
        "<gIBSMun><pIBSMun>0</pIBSMun><vIBSMun>0</vIBSMun></gIBSMun>"
        "<gCBS><pCBS>0.90</pCBS><vCBS>0.03</vCBS></gCBS></gIBSCBS></IBSCBS></imposto></det>";
    // Item 2: Simples Nacional, IPI not taxed, no IBS/CBS.
    xml +=
        "<det nItem=\"2\"><prod><cProd>B2</cProd><CFOP>5405</CFOP><vProd>10.00</vProd>"
        "<vDesc>1.00</vDesc></prod><imposto><ICMS><ICMSSN500><orig>2</orig>"
        "<CSOSN>500</CSOSN></ICMSSN500></ICMS><IPI><cEnq>999</cEnq><IPINT><CST>53</CST>"
        "</IPINT></IPI><PIS><PISNT><CST>07</CST></PISNT></PIS></imposto></det>";
    return xml;
  }();
  std::string xml = testes::NotaTeste();
  const std::size_t inicio = xml.find("<det nItem=\"1\">");
  // Replaces the builder's item from its opening tag through its closing one; the 6 is the length
  // of "</det>". The check for exactly 2 items below also confirms that no other item of the
  // original note was left in.
  xml.replace(inicio, xml.find("</det>") + 6 - inicio, det);

  testes::LeitorDeTeste t;
  const ConteudoNFe c = t.Ler(xml);
  ASSERT_TRUE(c.TemNota);
  ASSERT_EQ(c.Itens.size(), 2u);
  // Finds the column's position in kCamposItem and uses the same index in the item's row, so the
  // table and the rows must keep one order. An unknown name is reported as a failure; returning
  // just an empty string would let a misspelt column pass wherever "" is expected.
  auto valor = [&](std::size_t item, std::string_view coluna) {
    for (std::size_t i = 0; i < kCamposItem.size(); ++i) {
      if (kCamposItem[i].Coluna == coluna) return c.Itens[item][i];
    }
    ADD_FAILURE() << "coluna " << coluna;
    return std::string();
  };
  struct Esperado {
    std::string_view coluna;
    std::string item1, item2;
  };
  // Values are compared as text, so "2.0000" must keep its zeros. An element the item lacks gives
  // "", not zero. The tax codes come from whichever variant group is present: item 2 gets CSTICMS
  // from CSOSN (500), CSTIPI from IPINT (53) and CSTPIS from PISNT (07).
  const std::vector<Esperado> esperados = {
      {"Item", "1", "2"},
      {"Codigo", "A1", "B2"},
      {"Descricao", "Caneta", ""},
      {"NCM", "96081000", ""},
      {"CFOP", "5102", "5405"},
      {"Quantidade", "2.0000", ""},
      {"ValorUnitario", "1.5000000000", ""},
      {"ValorProduto", "3.00", "10.00"},
      {"Desconto", "", "1.00"},
      {"Origem", "0", "2"},
      {"CSTICMS", "00", "500"},
      {"BaseICMS", "3.00", ""},
      {"AliquotaICMS", "18.00", ""},
      {"ValorICMS", "0.54", ""},
      {"CSTIPI", "50", "53"},
      {"ValorIPI", "0.15", ""},
      {"CSTPIS", "01", "07"},
      {"ValorPIS", "0.02", ""},
      {"CSTCOFINS", "01", ""},
      {"ValorCOFINS", "0.09", ""},
      {"CSTIBSCBS", "000", ""},
      {"ClassTrib", "000001", ""},
      {"BaseIBSCBS", "3.00", ""},
      {"AliquotaIBSUF", "0.10", ""},
      {"AliquotaCBS", "0.90", ""},
      {"ValorCBS", "0.03", ""},
  };
  for (const Esperado& e : esperados) {
    EXPECT_EQ(valor(0, e.coluna), e.item1) << e.coluna;
    EXPECT_EQ(valor(1, e.coluna), e.item2) << e.coluna;
  }
  // The note's own facts do not change with its items.
  EXPECT_EQ(c.Nota[campo::CSTXML], "00");
  // Items are read only when asked for.
  EXPECT_TRUE(LerXML(t.Documento, {.Itens = false}).Itens.empty());
}

TEST(Leitor, EscolheOCSTDoPrimeiroItem) {
  // The second item always has ICMS00 with CST 00. Where the first item gives no code, the
  // expected "" therefore also proves that the reader does not move on to the next item.
  auto nota_com_icms = [&](const std::string& icms, const std::string& pis) {
    return "<NFe xmlns=\"" + kNs + "\"><infNFe Id=\"NFe" + kChave + "\"><ide><nNF>1</nNF></ide>" +
           "<emit><xNome>X</xNome></emit>" + "<det nItem=\"1\"><imposto><ICMS>" + icms +
           "</ICMS><PIS>" + pis +
           "</PIS></imposto></det><det nItem=\"2\"><imposto><ICMS><ICMS00><CST>00</CST></ICMS00>"
           "</ICMS></imposto></det></infNFe></NFe>";
  };
  const std::string pis99 = "<PISOutr><CST>99</CST></PISOutr>";
  struct Caso {
    const char* nome;
    std::string icms, pis, cst;
  };
  // With ICMS00 and ICMS70 both present, 70 wins although 00 comes first. PISOutr serves the
  // Simples Nacional group, where CSOSN 102 gives 99, but it does not fill in for an ICMS60 that
  // has no CST. ICMS20 beside PISAliq gives "": neither its 20 nor the 01 is taken.
  const std::vector<Caso> casos = {
      {"ICMS00", "<ICMS00><CST>00</CST></ICMS00>", pis99, "00"},
      {"ICMS70 vence ICMS00", "<ICMS00><CST>00</CST></ICMS00><ICMS70><CST>70</CST></ICMS70>", pis99,
       "70"},
      {"ICMS40", "<ICMS40><CST>40</CST></ICMS40>", pis99, "40"},
      {"ICMS41", "<ICMS41><CST>41</CST></ICMS41>", pis99, "41"},
      {"ICMS60 sem CST", "<ICMS60><orig>0</orig></ICMS60>", pis99, ""},
      {"Simples Nacional usa o PISOutr", "<ICMSSN102><CSOSN>102</CSOSN></ICMSSN102>", pis99, "99"},
      {"grupo sem PISOutr", "<ICMS20><CST>20</CST></ICMS20>", "<PISAliq><CST>01</CST></PISAliq>",
       ""},
  };
  testes::LeitorDeTeste t;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const ConteudoNFe c = t.Ler(nota_com_icms(caso.icms, caso.pis));
    ASSERT_TRUE(c.TemNota);
    EXPECT_EQ(c.Nota[campo::CSTXML], caso.cst);
  }
}

TEST(Leitor, SoOMotivoDoProtocoloDecideADenegacao) {
  struct Caso {
    std::string motivo;
    bool denegada;
  };
  // The word counts in upper, lower or mixed case and anywhere in the reason, with or without
  // "Uso" before it. A rejection is not a denial: that note stays unmarked.
  const std::vector<Caso> casos = {
      {"Uso Denegado : Irregularidade fiscal do destinatario", true},
      {"USO DENEGADO", true},
      {"nota denegado", true},
      {"Autorizado o uso da NF-e", false},
      {"Rejeicao: Duplicidade", false},
  };
  testes::LeitorDeTeste t;
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.motivo);
    testes::OpcoesNotaTeste o;
    o.Motivo = caso.motivo;
    const ConteudoNFe c = t.Ler(testes::NotaTeste(o));
    ASSERT_TRUE(c.TemNota);
    EXPECT_EQ(c.Denegada, caso.denegada);
  }
}

TEST(Leitor, ChaveDeAcessoPerdeSoOPrimeiroNFe) {
  struct Caso {
    std::string id, chave;
  };
  // The first "NFe" goes in whatever case and wherever it stands, and later ones stay:
  // "ABCnFe123NFe" loses its middle three letters and keeps the last three. Without one, the Id
  // comes back unchanged, and an empty Id stays empty.
  const std::vector<Caso> casos = {
      {"NFe" + kChave, kChave},
      {"nfe" + kChave, kChave},
      {"ABCnFe123NFe", "ABC123NFe"},
      {"123", "123"},
      {"", ""},
  };
  for (const auto& caso : casos) EXPECT_EQ(ObterChaveAcesso(caso.id), caso.chave) << caso.id;
}

TEST(Leitor, ErrosDoDocumentoAntesDosCamposDaNota) {
  const std::vector<std::string> documentos = {
      // An infNFe without Id.
      "<NFe xmlns=\"" + kNs + "\"><infNFe><ide><nNF>1</nNF></ide></infNFe></NFe>",
      // An element whose content is not plain text.
      "<NFe xmlns=\"" + kNs + "\"><infNFe Id=\"NFe1\"><ide><nNF><x/></nNF></ide></infNFe></NFe>",
  };
  testes::LeitorDeTeste t;
  // These errors leave the reader as an exception, so there is no content to store. The next test
  // shows the other path, where the error travels inside the content.
  for (const auto& xml : documentos) EXPECT_THROW(t.Ler(xml), Erro) << xml;
}

TEST(Leitor, MotivoQueNaoEhTextoParaDepoisDaNota) {
  // The reason is looked at once the note is taken: the note is stored,
  // unmarked, and then the error stops the document.
  testes::OpcoesNotaTeste o;
  // The markup turns part of the reason into a child element, so it is no longer plain text. The
  // word Denegado is still in there, yet the note must not be marked as denied.
  o.Motivo = "Uso <b>Denegado</b>";
  testes::LeitorDeTeste t;
  const ConteudoNFe c = t.Ler(testes::NotaTeste(o));
  EXPECT_TRUE(c.TemNota);
  EXPECT_FALSE(c.Denegada);
  EXPECT_NE(c.ErroAposGravar, "");
  // The order is what matters: RegistrarNoBanco has to write the note first and throw afterwards.
  // Throwing first would leave the store empty and fail the check below, which expects the row
  // marked A.
  EXPECT_THROW(RegistrarNoBanco(t.Banco, c), Erro);
  EXPECT_EQ(t.Situacoes(), std::vector<std::string>{"A " + kChave});
}

TEST(Leitor, SemRaizNaoHaDocumento) {
  xml::DocumentoXML vazio;
  // A document with no root is an outcome of its own, distinct from one that was read and held
  // nothing of interest; the two flags must not both be set.
  EXPECT_TRUE(LerXML(vazio).SemDocumento);
  EXPECT_FALSE(LerXML(vazio).Ignorado());
}

TEST(Leitor, LerNaoMudaODocumento) {
  // Lookups of missing elements add nothing: the element counts and a
  // second reading are the same as the first.
  testes::LeitorDeTeste t;
  testes::OpcoesNotaTeste o;
  // The return gives the note a cancellation, so the comparison of Cancelamentos at the end has an
  // entry to compare and not just two empty lists.
  o.Anexos = testes::RetornoTeste(kChave, "110111", "135");
  t.Documento.CarregarTexto(testes::NotaTeste(o));
  // This handle is taken before the readings and asked again after them, so both counts refer to
  // the same loaded tree.
  const xml::ElementoXML info = t.Documento.Raiz().Localizar("NFe").Localizar("infNFe");
  const int antes = info.QuantidadeFilhos();
  const int total_antes = info.Localizar("total").QuantidadeFilhos();
  // Calls LerXML on the loaded document both times. Loading the text again in between would
  // replace the tree, and the counts would no longer show whether reading had added elements to
  // it.
  const ConteudoNFe primeira = LerXML(t.Documento);
  const ConteudoNFe segunda = LerXML(t.Documento);
  EXPECT_EQ(info.QuantidadeFilhos(), antes);
  EXPECT_EQ(info.Localizar("total").QuantidadeFilhos(), total_antes);
  EXPECT_EQ(primeira.Nota.Valores, segunda.Nota.Valores);
  EXPECT_EQ(primeira.Cancelamentos, segunda.Cancelamentos);
}

}  // namespace
}  // namespace tavolux
