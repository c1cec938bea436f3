// Tests of the XML document layer: strict loading, encodings, namespaces as
// declared at load, the three lookups, child count, text and attributes, and
// loading every public NF-e document of the corpus.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "comum/Erro.h"
#include "nfe/xml/DocumentoXML.h"
#include "support/Suporte.h"

namespace tavolux::xml {
namespace {

using testes::CaminhoCorpus;
using testes::CaminhoDados;

// Feeds bytes through CarregarTexto and fixture files through CarregarArquivo, then reads the
// resulting tree from Raiz() by way of ElementoXML handles. Where a load or a read must fail,
// MensagemDeErro turns the thrown Erro into its text, and the test looks there for the reason and
// often the line and column. The tables of documents reuse one DocumentoXML across their rows, so
// what one load leaves behind must not disturb the next, and a failed load must leave Raiz()
// empty. The lookup tests rest on a second rule: reading never adds to the tree, and an absent
// element is an empty handle that can still be queried. The last test runs the same loader over
// the corpus, taking from its manifest which documents must be refused.
const char* const kNsNFe = "http://www.portalfiscal.inf.br/nfe";

// The message of the Erro that `acao` throws; fails the test when it throws
// nothing.
template <typename Acao>
std::string MensagemDeErro(Acao&& acao) {
  // Just Erro is caught here. An exception of another type passes through and fails the calling
  // test, so an expected failure must arrive as the program's own error type.
  try {
    acao();
  } catch (const Erro& e) {
    return e.what();
  }
  // This failure does not stop the test. The empty string returned next holds none of the
  // fragments the callers look for, so their own checks fail as well.
  ADD_FAILURE() << "nenhum Erro foi lançado";
  return "";
}

std::string Dados(const std::string& nome) { return CaminhoDados() + "/" + nome; }

// `niveis` elements `nome` nested in one another, the outermost with
// `atributos`.
std::string Aninhado(int niveis, const std::string& nome, const std::string& atributos) {
  // The attributes go right after the name, so `atributos` must bring its own leading space. The
  // outermost element is opened here, which is why the next loop starts at 1: two levels of "e"
  // with " k" give <e k><e></e></e>.
  std::string xml = "<" + nome + atributos + ">";
  for (int i = 1; i < niveis; ++i) xml += "<" + nome + ">";
  for (int i = 0; i < niveis; ++i) xml += "</" + nome + ">";
  return xml;
}

std::string Repetido(const std::string& texto, int vezes) {
  std::string r;
  for (int i = 0; i < vezes; ++i) r += texto;
  return r;
}

// An open tag <b with `n` distinct attributes x0 .. x(n-1), left unclosed.
std::string MuitosAtributos(int n) {
  // The caller ends the tag, which lets it append one more attribute first. Two attributes give <b
  // x0="" x1="" and nothing after it.
  std::string xml = "<b";
  for (int i = 0; i < n; ++i) xml += " x" + std::to_string(i) + "=\"\"";
  return xml;
}

// ---------------------------------------------------------------- encodings

TEST(DocumentoXMLCodificacao, CadaCodificacaoAceitaChegaComoUtf8) {
  struct Caso {
    const char* arquivo;
    const char* texto;
  };
  // The windows-1252 row uses curly quotes, a dash and the euro sign, which that encoding places
  // at byte values where ISO-8859-1 has control characters, so treating the two as one would show.
  // US-ASCII has no byte for "é", so that file can only bring it in as a character reference.
  const Caso casos[] = {
      {"utf8.xml", "Pão de Açúcar, café & maçã"},
      {"utf8-bom.xml", "Pão de Açúcar, café & maçã"},
      {"utf8-sem-declaracao.xml", "Pão de Açúcar, café & maçã"},
      {"utf16le-bom.xml", "Pão de Açúcar, café & maçã"},
      {"utf16be-bom.xml", "Pão de Açúcar, café & maçã"},
      {"iso-8859-1.xml", "Pão de Açúcar, café & maçã"},
      {"latin1.xml", "Pão de Açúcar, café & maçã"},
      {"windows-1252.xml", "Ação “ótima” – 10 €"},
      {"us-ascii.xml", "Pao de Acucar é"},
  };
  DocumentoXML doc;  // the same object for every file, as the run does
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    doc.CarregarArquivo(Dados(c.arquivo));
    ElementoXML raiz = doc.Raiz();
    ASSERT_TRUE(raiz);
    EXPECT_EQ(raiz.Nome(), "nota");
    // One child in every encoding: the line breaks and indentation around xNome must not turn into
    // text nodes.
    EXPECT_EQ(raiz.QuantidadeFilhos(), 1);
    EXPECT_EQ(raiz.Localizar("xNome").Texto(), c.texto);
  }
}

TEST(DocumentoXMLCodificacao, CodificacaoDesconhecidaOuBytesInvalidosSaoErro) {
  struct Caso {
    const char* arquivo;
    const char* trecho;
  };
  const Caso casos[] = {
      {"codificacao-desconhecida.xml", "codificação desconhecida \"KOI8-R\""},
      {"utf8-invalido.xml", "byte 0xE3 inválido para a codificação UTF-8 (linha 3, coluna 11)"},
  };
  DocumentoXML doc;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.arquivo);
    const std::string msg = MensagemDeErro([&] { doc.CarregarArquivo(Dados(c.arquivo)); });
    // The message has to name the file as well as the reason, since a run over many files has to
    // tell which one was refused.
    EXPECT_NE(msg.find(c.arquivo), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.trecho), std::string::npos) << msg;
    EXPECT_FALSE(doc.Raiz());
  }
}

TEST(DocumentoXMLCodificacao, BytesQueACodificacaoNaoPermiteSaoErro) {
  struct Caso {
    // Held as std::string because some rows contain NUL bytes, which would end a plain C string
    // early.
    std::string xml;
    const char* trecho;
  };
  // Rows with NUL bytes give their length explicitly. The 7-byte UTF-16 row is the mark plus two
  // and a half code units, so its last character is cut. In the following row D800 opens a
  // surrogate pair but '<' comes next instead of the second half. The UTF-32 mark begins with the
  // same FF FE as the UTF-16 one, so it must be told apart by the two zero bytes after it.
  const Caso casos[] = {
      {"<a>\xC0\xAF</a>", "0xC0 inválido para a codificação UTF-8"},          // overlong
      {"<a>\xED\xA0\x80</a>", "0xED inválido para a codificação UTF-8"},      // surrogate
      {"<a>\xF4\x90\x80\x80</a>", "0xF4 inválido para a codificação UTF-8"},  // > U+10FFFF
      {"<a>\xC3</a>", "0xC3 inválido para a codificação UTF-8"},              // cut sequence
      {"<a>x\x01</a>", "U+0001 não é permitido"},
      {std::string("<a>x\0</a>", 8), "U+0000 não é permitido"},
      {"<?xml version=\"1.0\" encoding=\"us-ascii\"?><a>\xE9</a>",
       "0xE9 inválido para a codificação US-ASCII"},
      {"<?xml version=\"1.0\" encoding=\"EBCDIC\"?><a/>", "codificação desconhecida"},
      // A byte order mark does not make an unknown name acceptable.
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"KOI8-R\"?><a/>",
       "codificação desconhecida \"KOI8-R\""},
      {std::string("\xFF\xFE<\0a\0>", 7), "termina no meio de um caractere UTF-16"},
      {std::string("\xFF\xFE<\0a\0>\0\x00\xD8<\0/\0a\0>\0", 16), "sequência UTF-16 inválida"},
      {std::string("\xFF\xFE\0\0<\0\0\0", 8), "codificação desconhecida \"UTF-32\""},
  };
  DocumentoXML doc;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.xml);
    const std::string msg = MensagemDeErro([&] { doc.CarregarTexto(c.xml); });
    EXPECT_NE(msg.find(c.trecho), std::string::npos) << msg;
    EXPECT_FALSE(doc.Raiz());
  }
}

TEST(DocumentoXMLCodificacao, ByteProibidoEmQualquerPosicaoDeUmTextoLongo) {
  // Long runs of ASCII are checked many bytes at a time: a fault anywhere in
  // such a run, or in the last bytes of the text, is still found at its own
  // column.
  DocumentoXML doc;
  for (const std::size_t depois : {std::size_t{0}, std::size_t{5}, std::size_t{70}}) {
    // 140 consecutive starting offsets put the faulty byte at each position of a block of up to
    // 140 bytes, whatever width the check works in. `depois` then varies how much text follows,
    // from nothing to a long run.
    for (int antes = 0; antes < 140; ++antes) {
      SCOPED_TRACE(std::to_string(antes) + " antes, " + std::to_string(depois) + " depois");
      const std::string x(static_cast<std::size_t>(antes), 'x'), y(depois, 'y');
      // "<a>" fills columns 1 to 3, so with no 'x' before it the faulty byte stands at column 4,
      // and with 139 of them at column 143.
      const std::string coluna = "(linha 1, coluna " + std::to_string(antes + 4) + ")";
      EXPECT_NE(MensagemDeErro([&] {
                  doc.CarregarTexto("<a>" + x + "\x01" + y + "</a>");
                }).find("U+0001 não é permitido em XML " + coluna),
                std::string::npos);
      EXPECT_NE(MensagemDeErro([&] {
                  doc.CarregarTexto("<a>" + x + "\xFF" + y + "</a>");
                }).find("byte 0xFF inválido para a codificação UTF-8 " + coluna),
                std::string::npos);
      // The same position with valid content: a tab and two-byte letters inside the run must be
      // read unchanged, so the check may not refuse everything that is not plain ASCII. It also
      // shows that the object loads again after the two failures above.
      doc.CarregarTexto("<a>" + x + "ç\tà" + y + "</a>");
      EXPECT_EQ(doc.Raiz().Texto(), x + "ç\tà" + y);
    }
  }
}

TEST(DocumentoXMLCodificacao, MarcaDeOrdemUtf8PrevaleceSobreADeclaracao) {
  DocumentoXML doc;
  // The bytes of "ç" are valid UTF-8; decoded by the declared ISO-8859-1 they would come out as
  // two characters. The mark wins over a known name here, while the KOI8-R row above shows that an
  // unknown name is refused even with the mark.
  doc.CarregarTexto("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>ç</a>");
  EXPECT_EQ(doc.Raiz().Texto(), "ç");
}

// ------------------------------------------------------- well-formedness

TEST(DocumentoXMLCarga, DocumentosMalFormadosSaoRecusadosComMotivoEPosicao) {
  struct Caso {
    const char* nome;
    std::string xml;
    // A fragment of the message. One that stops at "(linha 2" fixes the line and leaves the column
    // open; one with a column fixes both.
    const char* trecho;
  };
  const Caso casos[] = {
      {"marca não fechada", "<a>\n  <b>x</c>\n</a>",
       "marca de fechamento não corresponde à marca de abertura (linha 2"},
      {"documento cortado", "<a>\n<b>",
       "termina antes de fechar seus elementos (linha 2, coluna 4)"},
      {"marca de fechamento sobrando", "<a><b/></a></a>", "marca de fechamento"},
      {"dois elementos raiz", "<a/>\n<b/>", "há mais de um elemento raiz (linha 2, coluna 1)"},
      {"texto antes da raiz", "HTTP/1.1 200 OK\n<a/>", "há texto fora do elemento raiz (linha 1"},
      {"texto depois da raiz", "<a/>lixo", "há texto fora do elemento raiz (linha 1, coluna 5)"},
      {"CDATA fora da raiz", "<a/><![CDATA[x]]>", "texto fora do elemento raiz"},
      {"sem elemento", "<!-- só um comentário -->", "não tem elemento raiz"},
      {"só espaços", "  \n ", "não tem elemento raiz"},
      {"só a declaração", "<?xml version=\"1.0\"?>\n", "não tem elemento raiz"},
      {"espaço antes da declaração", "\n <?xml version=\"1.0\"?><a/>",
       "a declaração XML só pode aparecer no início do arquivo (linha 2, coluna 2)"},
      {"declaração depois de comentário", "<!--c--><?xml version=\"1.0\"?><a/>",
       "só pode aparecer no início"},
      {"declaração sem versão", "<?xml encoding=\"UTF-8\"?><a/>", "não começa pela versão"},
      {"atributo repetido", "<a>\n<b x=\"1\" y=\"2\" x=\"3\"/></a>",
       "o atributo \"x\" aparece mais de uma vez no elemento <b> (linha 2, coluna 16)"},
      {"prefixo não declarado no elemento", "<a>\n <n:b/>\n</a>",
       "o prefixo \"n\" do elemento <n:b> não foi declarado (linha 2, coluna 2)"},
      {"prefixo declarado só num irmão", "<a><b xmlns:n=\"u\"/><n:c/></a>",
       "prefixo \"n\" do elemento <n:c>"},
      // Every character a name may hold, after a ':' in text.
      {"prefixo com dígitos e pontuação", "<a><d>12:30</d><x-1.y_2:b/></a>",
       "o prefixo \"x-1.y_2\" do elemento <x-1.y_2:b> não foi declarado"},
      {"prefixo acentuado", "<a t=\"p:q\"><ção:b/></a>", "o prefixo \"ção\" do elemento <ção:b>"},
      {"prefixo não declarado no atributo", "<a n:x=\"1\"/>",
       "o prefixo \"n\" do atributo \"n:x\" não foi declarado"},
      {"declaração de prefixo vazia", "<a xmlns:n=\"\"/>", "está vazia"},
      {"atributo sem aspas", "<a x=1/>", "atributo malformado"},
      {"comentário aberto", "<a><!-- x </a>", "comentário malformado"},
      {"DOCTYPE depois da raiz", "<a/><!DOCTYPE a>", "DOCTYPE fora de lugar"},
      {"DOCTYPE", "<!DOCTYPE a SYSTEM \"a.dtd\"><a/>",
       "o documento tem uma declaração DOCTYPE (DTD), que não é aceita (linha 1"},
      {"bomba de entidades",
       "<!DOCTYPE a [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
       "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><a>&c;&c;&c;&c;</a>",
       "o documento declara entidades (DTD), que não são expandidas"},
      {"entidade externa", "<!DOCTYPE a [<!ENTITY s SYSTEM \"file:///etc/passwd\">]><a>&s;</a>",
       "o documento declara uma entidade externa (DTD), que não é lida"},
      {"aninhamento além de 1000 níveis", Aninhado(1001, "n:e", " xmlns:n=\"u\""),
       "os elementos estão aninhados em mais de 1000 níveis (linha 1, coluna 5013)"},
      {"nome de codificação que não é UTF-8", "<?xml version=\"1.0\" encoding=\"x\xFF\"?><a/>",
       "codificação desconhecida \"x\xEF\xBF\xBD\""},
      {"atributo repetido entre muitos", "<a>" + MuitosAtributos(40) + " x7=\"\"/></a>",
       "o atributo \"x7\" aparece mais de uma vez no elemento <b>"},
      {"& sem escape", "<a>\n Pão & Cia</a>",
       "'&' sem escape ou referência a entidade desconhecida (linha 2, coluna 6)"},
      {"entidade desconhecida", "<a x=\"&nbsp;\"/>", "referência a entidade desconhecida"},
      {"referência sem ponto e vírgula", "<a>&#233</a>", "referência a entidade desconhecida"},
      {"& depois de um comentário", "<a><!-- & --> & </a>", "entidade desconhecida"},
      // '!' and '?' open a section only right after '<'.
      {"& colado a um !", "<a>Oi&!</a>", "entidade desconhecida (linha 1, coluna 6)"},
      {"& depois de ! e ? no texto", "<a>Oi! Tudo? & </a>",
       "entidade desconhecida (linha 1, coluna 14)"},
  };
  // For a DOCTYPE ahead of the root the rows expect three different reasons: a plain DTD, declared
  // entities and an external entity. Each is refused for its declaration, before the references in
  // the content matter.
  DocumentoXML doc;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    // A good document is loaded first, so that the empty root checked below proves the failed load
    // discarded it, and not merely that the object was never filled.
    doc.CarregarTexto("<ok/>");
    const std::string msg = MensagemDeErro([&] { doc.CarregarTexto(c.xml); });
    EXPECT_NE(msg.find("não é um XML válido"), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.trecho), std::string::npos) << msg;
    EXPECT_FALSE(doc.Raiz()) << "a carga que falhou deixou uma raiz";
  }
}

// Every character XML 1.0 leaves out of its characters (controls but tab,
// line feed and carriage return; the surrogates; U+FFFE, U+FFFF; past
// U+10FFFF), written as itself or as a character reference, is refused
// where it stands; those at the edges of what it allows are read.
TEST(DocumentoXMLCarga, CaracteresQueOXmlNaoPermiteSaoRecusadosOndeEstao) {
  struct Caso {
    // Needs std::string for the UTF-16 row, whose ASCII characters each carry a NUL byte.
    std::string xml;
    std::string motivo;
  };
  // A long reference is quoted by its start.
  const std::string longa = "&#" + std::string(40, '9') + ";";
  // A reference is reported at its '&'. Decimal and hexadecimal forms meet the same limits: 57343
  // is DFFF, the last surrogate, and 65535 is FFFF. The value FFFFFFFF00000041 would shrink to 41,
  // the letter A, if kept in 32 bits, so overflow has to be noticed while the digits are read. The
  // 40-digit reference is quoted with its first 26 digits and an ellipsis, which bounds the
  // message length.
  const Caso casos[] = {
      {"<a>\n x\xEF\xBF\xBF</a>", "caractere U+FFFF não é permitido em XML (linha 2, coluna 3)"},
      {"<a x=\"\xEF\xBF\xBE\"/>", "caractere U+FFFE não é permitido em XML (linha 1, coluna 7)"},
      {std::string("\xFF\xFE<\0a\0>\0\xFF\xFF<\0/\0a\0>\0", 18),
       "caractere U+FFFF não é permitido em XML (linha 1, coluna 4)"},
      {"<a>x&#0;y</a>",
       "a referência \"&#0;\" representa o caractere U+0000, que não é permitido em XML (linha 1, "
       "coluna 5)"},
      {"<a>&#1;</a>", "a referência \"&#1;\" representa o caractere U+0001"},
      {"<a>&#8;</a>", "a referência \"&#8;\" representa o caractere U+0008"},
      {"<a>\n\n  &#x1F;</a>",
       "\"&#x1F;\" representa o caractere U+001F, que não é permitido em "
       "XML (linha 3, coluna 3)"},
      {"<a b=\"&#x1b;[2J\"/>",
       "\"&#x1b;\" representa o caractere U+001B, que não é permitido em XML (linha 1, coluna 7)"},
      {"<a>&#xD800;</a>", "\"&#xD800;\" representa o caractere U+D800"},
      {"<a>&#57343;</a>", "\"&#57343;\" representa o caractere U+DFFF"},
      {"<a>&#xFFFE;</a>", "\"&#xFFFE;\" representa o caractere U+FFFE"},
      {"<a>&#65535;</a>", "\"&#65535;\" representa o caractere U+FFFF"},
      {"<a>&#x110000;</a>",
       "a referência \"&#x110000;\" passa de U+10FFFF, o último caractere Unicode (linha 1, "
       "coluna 4)"},
      {"<a>&#99999999999999999999;</a>", "\"&#99999999999999999999;\" passa de U+10FFFF"},
      {"<a>&#xFFFFFFFF00000041;</a>", "\"&#xFFFFFFFF00000041;\" passa de U+10FFFF"},
      {"<a>" + longa + "</a>", "\"&#" + std::string(26, '9') + "…;\" passa de U+10FFFF"},
  };
  DocumentoXML doc;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.xml);
    doc.CarregarTexto("<ok/>");
    // Passing a name changes the start of the message to O arquivo "n.xml", which the next check
    // asks for in full, up to the colon before the reason.
    const std::string msg = MensagemDeErro([&] { doc.CarregarTexto(c.xml, "n.xml"); });
    EXPECT_NE(msg.find("O arquivo \"n.xml\" não é um XML válido: "), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.motivo), std::string::npos) << msg;
    EXPECT_FALSE(doc.Raiz());
  }

  // These are the neighbours of the refused values: D7FF and E000 enclose the surrogates, FFFD
  // comes just before FFFE, and 1114111 is 10FFFF in decimal. Leading zeros do not count towards
  // the size of a number, so the long references give "AB". White space written as references is
  // kept, even when it is the element's whole text, unlike the literal blanks that read as empty
  // in the whitespace test further down.
  const struct {
    std::string xml, texto;
  } aceitos[] = {
      {"<a>&#x9;&#xA;&#xD;&#x20;</a>", "\t\n\r "},
      {"<a>&#xD7FF;&#xE000;&#xFFFD;</a>", "\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBD"},
      {"<a>&#x10000;&#x10FFFF;&#1114111;</a>", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xF4\x8F\xBF\xBF"},
      {"<a>&#x0000000000000000041;&#00000000000000000000066;</a>", "AB"},
      {"<a>😀 &#128512; &#x1F600;</a>", "😀 😀 😀"},
      // U+FFFD and U+EFBFBF-like bytes that are other characters pass.
      {"<a>\xEF\xBF\xBD\xEF\xBE\xBF\xEF\xBB\xBF</a>", "\xEF\xBF\xBD\xEF\xBE\xBF\xEF\xBB\xBF"},
  };
  for (const auto& a : aceitos) {
    SCOPED_TRACE(a.xml);
    doc.CarregarTexto(a.xml);
    EXPECT_EQ(doc.Raiz().Texto(), a.texto);
  }
}

TEST(DocumentoXMLCarga, DocumentosBemFormadosPoucoComunsSaoAceitos) {
  // The 1000-level row is the deepest nesting accepted and pairs with the 1001-level row refused
  // above; the 40-attribute row likewise pairs with the repeated "x7". An '&' inside a comment, a
  // CDATA section or a processing instruction is plain text and needs no escape.
  const std::string casos[] = {
      "<?xml version=\"1.0\"?><a/>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n<a/>\r\n",
      "<!-- antes --><?pi x?>\n<a/>\n<!-- depois -->\n",
      "<a xml:lang=\"pt\"><xml:b/></a>",
      // A declaration counts for its whole element, before or after its use.
      "<a p:x=\"1\" xmlns:p=\"u\"><p:b/></a>",
      // Leaving an element drops its declarations only.
      "<n:a xmlns:n=\"u\"><b xmlns:n=\"v\"><n:c/></b><n:c/></n:a>",
      "<a xmlns=\"\"/>",
      "<a><!-- Pão & Cia --><![CDATA[ & ]]><?pi & ?>&#x26;&#38;&amp;</a>",
      "<a>Sim! Não? &amp; <!-- ! & ? --> &lt;!-- &amp; <?pi ? & ?></a>",
      Aninhado(1000, "n:a", " xmlns:n=\"u\""),
      // Every '&' in literal sections, many of them: checked in one pass.
      "<a><!--" + Repetido("& ", 100000) + "--><![CDATA[" + Repetido("&", 100000) + "]]></a>",
      "<a>" + MuitosAtributos(40) + "/></a>",
  };
  DocumentoXML doc;
  for (const std::string& xml : casos) {
    SCOPED_TRACE(xml);
    EXPECT_NO_THROW(doc.CarregarTexto(xml));
    // Compared by local name because some roots carry a prefix, such as n:a.
    EXPECT_EQ(doc.Raiz().NomeLocal(), "a");
  }
}

TEST(DocumentoXMLCarga, FalhasDeArquivoNomeiamOArquivo) {
  testes::PastaTemporaria pasta;
  const std::string sem_leitura = pasta / "sem-leitura.xml";
  testes::GravarArquivo(sem_leitura, "<a/>");
  // Must come after the file is written: with mode 0 its owner could no longer open it for writing
  // either.
  chmod(sem_leitura.c_str(), 0);
  std::filesystem::create_directory(pasta / "pasta.xml");

  struct Caso {
    std::string caminho;
    std::string trecho;
  };
  // A vector, unlike the fixed tables of the other tests, because the unreadable file is added
  // just when the permissions can take effect.
  std::vector<Caso> casos = {
      {pasta / "nao-existe.xml", "\" não existe."},
      {pasta / "pasta.xml", "\" é uma pasta"},
      {Dados("vazio.xml"), "\" está vazio."},
      {Dados("malformado.xml"),
       "\" não é um XML válido: marca de fechamento não corresponde à marca de abertura (linha 3"},
      {Dados("nao-xml.xml"),
       "\" não é um XML válido: há texto fora do elemento raiz (linha 1, "
       "coluna 1)."},
  };
  // root reads whatever the permissions say: the case proves nothing then.
  if (geteuid() != 0) casos.push_back({sem_leitura, "Sem permissão para ler o arquivo \""});

  DocumentoXML doc;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.caminho);
    doc.CarregarTexto("<ok/>");
    const std::string msg = MensagemDeErro([&] { doc.CarregarArquivo(c.caminho); });
    // The whole path is expected in the message, not just the file name, also for a path that does
    // not exist or is a folder.
    EXPECT_NE(msg.find(c.caminho), std::string::npos) << msg;
    EXPECT_NE(msg.find(c.trecho), std::string::npos) << msg;
    EXPECT_FALSE(doc.Raiz());
  }
}

TEST(DocumentoXMLCarga, ArquivoComNomeAcentuado) {
  DocumentoXML doc;
  // The accents are in the path itself, so this covers opening a file whose name has multi-byte
  // characters as well as reading its text.
  doc.CarregarArquivo(Dados("nota-ação.xml"));
  EXPECT_EQ(doc.Raiz().Localizar("xNome").Texto(), "Situação");
}

TEST(DocumentoXMLCarga, TextoDeUmArquivoCompactadoTemONomeDoMembro) {
  // Bytes read from an archive are named as the file they were.
  DocumentoXML doc;
  // The second argument is only a label for messages and Origem(); the content comes from the
  // first, and no file of that name needs to exist.
  doc.CarregarTexto("<a><b>1</b></a>", "notas.zip/loja/a.xml");
  EXPECT_EQ(doc.Origem(), "O arquivo \"notas.zip/loja/a.xml\"");
  EXPECT_EQ(MensagemDeErro([&] { doc.CarregarTexto("<a>", "notas.zip/b.xml"); }),
            "O arquivo \"notas.zip/b.xml\" não é um XML válido: o documento termina antes de "
            "fechar seus elementos (linha 1, coluna 4).");
  // An empty text is reported with the same words as an empty file, not as a document without a
  // root element.
  EXPECT_EQ(MensagemDeErro([&] { doc.CarregarTexto("", "notas.zip/c.xml"); }),
            "O arquivo \"notas.zip/c.xml\" está vazio.");
  // A file's size limit holds for them too.
  const std::string grande(100 * 1024 * 1024 + 1, ' ');
  // One byte over the limit is shown as 101 MB, so the size is rounded up; rounding down would
  // print 100 MB as being more than 100 MB. The content is all spaces, which would otherwise be
  // reported as having no root element, so the size is checked first.
  EXPECT_EQ(MensagemDeErro([&] { doc.CarregarTexto(grande, "notas.zip/d.xml"); }),
            "O arquivo \"notas.zip/d.xml\" tem 101 MB, mais que os 100 MB aceitos para um "
            "documento, e não foi lido.");
}

TEST(DocumentoXMLCarga, NovaCargaSubstituiAAnterior) {
  DocumentoXML doc;
  EXPECT_FALSE(doc.Raiz());
  doc.CarregarTexto("<a><b>1</b></a>");
  doc.CarregarTexto("<c><d>2</d></c>");
  EXPECT_EQ(doc.Raiz().Nome(), "c");
  // The element of the first document must not be reachable after the second load.
  EXPECT_FALSE(doc.Raiz().Localizar("b"));
  EXPECT_EQ(doc.Raiz().Localizar("d").Texto(), "2");
}

// ------------------------------------------------------- text and whitespace

TEST(DocumentoXMLTexto, EspacosEntidadesEQuebrasDeLinha) {
  DocumentoXML doc;
  doc.CarregarTexto(
      "<a>\r\n  <b>  dois  espaços \r\n fim </b>\r\n  <c>&lt;&amp;&gt;&quot;&apos;&#233;&#xE7;</c>"
      "\r\n  <d><![CDATA[ <cru> & ]]></d>\n  <e></e><f/><g>   </g>\n</a>");
  ElementoXML raiz = doc.Raiz();
  EXPECT_EQ(raiz.QuantidadeFilhos(), 6);  // whitespace between elements is not kept
  // The CR LF inside the text becomes a single line feed, as XML prescribes for line ends, while
  // the blanks at both ends and the doubled ones in the middle stay.
  EXPECT_EQ(raiz.Localizar("b").Texto(), "  dois  espaços \n fim ");
  EXPECT_EQ(raiz.Localizar("c").Texto(), "<&>\"'éç");
  EXPECT_EQ(raiz.Localizar("d").Texto(), " <cru> & ");
  EXPECT_EQ(raiz.Localizar("e").Texto(), "");
  EXPECT_EQ(raiz.Localizar("f").Texto(), "");
  // Text made of literal blanks alone is dropped as if it stood between elements, so <g> reads as
  // empty and has no children, just like <e></e> and <f/>.
  EXPECT_EQ(raiz.Localizar("g").Texto(), "");
  EXPECT_EQ(raiz.Localizar("g").QuantidadeFilhos(), 0);
}

TEST(DocumentoXMLTexto, ConteudoQueNaoEhSoTextoEhErroComONomeDoElemento) {
  const char* const casos[] = {
      "<x><y>1</y></x>",        // a child element
      "<x>a<y/>b</x>",          // mixed content
      "<x><!-- c --></x>",      // a comment
      "<x>a<!-- c -->b</x>",    // text split by a comment
      "<x>a<![CDATA[b]]></x>",  // text and CDATA
      "<x><?pi dado?></x>",     // a processing instruction
  };
  DocumentoXML doc;
  for (const char* xml : casos) {
    SCOPED_TRACE(xml);
    doc.CarregarTexto(xml);
    // Texto() accepts an element with no children or with a single text or CDATA child. With
    // anything else it throws instead of returning the part it could read. The document was loaded
    // without a name, so the message begins with "O texto" instead of a file.
    EXPECT_EQ(MensagemDeErro([&] { doc.Raiz().Texto(); }),
              "O texto tem um elemento <x> que não contém apenas texto.");
  }
}

TEST(DocumentoXMLTexto, QuantidadeDeFilhosContaComentarioCdataEInstrucao) {
  DocumentoXML doc;
  doc.CarregarTexto("<NFe>\n  <infNFe/>\n  <!-- assinatura a seguir -->\n  <Signature/>\n</NFe>");
  EXPECT_EQ(doc.Raiz().QuantidadeFilhos(), 3);
  doc.CarregarTexto("<a> texto <b/><![CDATA[c]]><?pi?>\n</a>");
  // Four children: the text, <b>, the CDATA section and the processing instruction. The line break
  // before </a> is only white space and adds none.
  EXPECT_EQ(doc.Raiz().QuantidadeFilhos(), 4);
  doc.CarregarTexto("<a>\n\t \r\n</a>");
  EXPECT_EQ(doc.Raiz().QuantidadeFilhos(), 0);
  // A text that reads as empty is a child all the same.
  doc.CarregarTexto("<a><![CDATA[]]></a>");
  EXPECT_EQ(doc.Raiz().QuantidadeFilhos(), 1);
  EXPECT_EQ(doc.Raiz().Texto(), "");
  doc.CarregarTexto("<a><![CDATA[]]><b/></a>");
  EXPECT_EQ(doc.Raiz().QuantidadeFilhos(), 2);
  // Although the CDATA section is empty, the element beside it means the content is not just text,
  // so reading it fails instead of giving an empty string.
  EXPECT_THROW(doc.Raiz().Texto(), Erro);
}

// ------------------------------------------------------------- namespaces

TEST(DocumentoXMLNamespace, DocumentoComPrefixo) {
  DocumentoXML doc;
  doc.CarregarTexto(
      "<nfe:nfeProc xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\">"
      "<nfe:NFe><nfe:infNFe Id=\"NFe1\"><nfe:ide><nfe:nNF>7</nfe:nNF></nfe:ide></nfe:infNFe>"
      "</nfe:NFe></nfe:nfeProc>");
  ElementoXML raiz = doc.Raiz();
  EXPECT_EQ(raiz.Nome(), "nfe:nfeProc");
  EXPECT_EQ(raiz.NomeLocal(), "nfeProc");
  EXPECT_EQ(raiz.Namespace(), kNsNFe);
  // The namespace is given in upper case on purpose: it matches without regard to case, while
  // element names do not, as the lookup tests show.
  ElementoXML nfe = raiz.LocalizarNoNamespace("NFe", "HTTP://WWW.PORTALFISCAL.INF.BR/NFE");
  ASSERT_TRUE(nfe);
  EXPECT_EQ(nfe.Nome(), "nfe:NFe");
  // The name may also be given with its prefix, as written in the document.
  EXPECT_TRUE(raiz.LocalizarNoNamespace("nfe:NFe", kNsNFe));
  ElementoXML inf = nfe.Localizar("infNFe");
  EXPECT_EQ(inf.Atributo("Id"), "NFe1");
  EXPECT_EQ(inf.Localizar("ide").Localizar("nNF").Texto(), "7");
  EXPECT_EQ(inf.QuantidadeFilhos(), 1);
}

TEST(DocumentoXMLNamespace, NamespaceDeclaradoNumElementoInterno) {
  DocumentoXML doc;
  doc.CarregarTexto(
      "<retConsSitNFe><protNFe><infProt/></protNFe>"
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe2\"/>"
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature></NFe>"
      "</retConsSitNFe>");
  ElementoXML raiz = doc.Raiz();
  EXPECT_EQ(raiz.Namespace(), "");
  ElementoXML nfe = raiz.LocalizarNoNamespace("NFe", kNsNFe);
  ASSERT_TRUE(nfe);
  EXPECT_EQ(nfe.Namespace(), kNsNFe);
  // The default declaration sits on <NFe> and covers that element and what is inside it. Its
  // sibling protNFe stays without a namespace, so asking for it in the NF-e namespace finds
  // nothing.
  EXPECT_FALSE(raiz.LocalizarNoNamespace("protNFe", kNsNFe));
  EXPECT_TRUE(raiz.Localizar("protNFe"));  // a parent without namespace takes any
  // Signature is in another namespace: a named child of NFe does not see it.
  EXPECT_FALSE(nfe.Localizar("Signature"));
  EXPECT_TRUE(nfe.LocalizarNoNamespace("Signature", "http://www.w3.org/2000/09/xmldsig#"));
  EXPECT_EQ(nfe.Localizar("infNFe").Atributo("Id"), "NFe2");
}

TEST(DocumentoXMLNamespace, LocalizarSoVeFilhosDoNamespaceDoPai) {
  DocumentoXML doc;
  // The element of the other namespace comes first, so a lookup by local name alone would return
  // "fora".
  doc.CarregarTexto("<a xmlns=\"urn:a\" xmlns:o=\"urn:outro\"><o:b>fora</o:b><b>dentro</b></a>");
  EXPECT_EQ(doc.Raiz().Localizar("b").Texto(), "dentro");
  // The count, unlike the lookup, takes in children of every namespace.
  EXPECT_EQ(doc.Raiz().QuantidadeFilhos(), 2);
}

// ---------------------------------------------------------------- lookups

TEST(DocumentoXMLBusca, NomeQualificadoOuLocalComCaixaEPrimeiroNaOrdem) {
  DocumentoXML doc;
  doc.CarregarTexto(
      "<a xmlns:p=\"urn:p\"><p:det n=\"1\"/><det n=\"2\"/><Det n=\"3\"/><det n=\"4\"/></a>");
  ElementoXML raiz = doc.Raiz();  // no namespace: any child matches
  // The first match in document order wins, and here that is p:det: a parent without a namespace
  // lets its local name match.
  EXPECT_EQ(raiz.Localizar("det").Atributo("n"), "1");
  EXPECT_EQ(raiz.Localizar("p:det").Atributo("n"), "1");
  EXPECT_EQ(raiz.Localizar("Det").Atributo("n"), "3");
  EXPECT_FALSE(raiz.Localizar("DET"));
  EXPECT_FALSE(raiz.Localizar("q:det"));
  // An empty namespace is a condition of its own, not a wildcard: it passes over p:det and gives
  // the first det that has no namespace.
  EXPECT_EQ(raiz.LocalizarNoNamespace("det", "").Atributo("n"), "2");
  EXPECT_EQ(raiz.LocalizarNoNamespace("det", "URN:P").Atributo("n"), "1");
  EXPECT_EQ(raiz.QuantidadeFilhos(), 4);  // lookups added nothing
}

TEST(DocumentoXMLBusca, OQueFaltaLeComoVazioENadaEhAcrescentado) {
  DocumentoXML doc;
  doc.CarregarTexto("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>");
  ElementoXML inf = doc.Raiz().Localizar("infNFe");
  // `total` is missing, so the second lookup runs on an empty handle and returns another one. This
  // lets callers walk a long path and test just the end of it.
  ElementoXML tot = inf.Localizar("total").Localizar("ICMSTot");
  EXPECT_FALSE(tot);
  EXPECT_EQ(tot.Texto(), "");
  EXPECT_EQ(tot.Localizar("vNF").Texto(), "");
  // Still no children after the failed lookups: asking for an element must not create it, or the
  // counts taken later would be wrong.
  EXPECT_EQ(inf.QuantidadeFilhos(), 0);
  EXPECT_FALSE(inf.LocalizarNoNamespace("total", kNsNFe));
}

TEST(DocumentoXMLBusca, LocalizarVariosDaOQueLocalizarDariaACadaNome) {
  struct Caso {
    const char* xml;
    std::array<std::string_view, 5> nomes;
    // Paired with `nomes` by position. An empty string here stands for a name that finds no
    // element.
    std::array<const char*, 5> textos;
  };
  const Caso casos[] = {
      // Names that share a beginning, in another order than the children's.
      {"<t><vICMS>1</vICMS><vBC>2</vBC><vICMSDeson>3</vICMSDeson><vB>4</vB></t>",
       {"vICMSDeson", "vBC", "vICMS", "vST", "vB"},
       {"3", "2", "1", "", "4"}},
      // Long names of several lengths.
      {"<t><nomeMuitoComprido1>1</nomeMuitoComprido1><nomeMuitoComprido22>2</nomeMuitoComprido22>"
       "<nomeMuitoComprido333>3</nomeMuitoComprido333></t>",
       {"nomeMuitoComprido333", "nomeMuitoComprido1", "x", "nomeMuitoComprido22",
        "nomeMuitoComprido4444"},
       {"3", "1", "", "2", ""}},
      // Another namespace is passed over, a local name matches, a name asked
      // twice gets the first match, a missing one is nothing.
      {"<a xmlns=\"urn:a\" xmlns:o=\"urn:o\" xmlns:p=\"urn:a\">"
       "<o:b>fora</o:b><p:c>3</p:c><b>1</b><b>2</b></a>",
       {"b", "c", "d", "b", "d"},
       {"1", "3", "", "1", ""}},
  };
  DocumentoXML doc;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.xml);
    doc.CarregarTexto(c.xml);
    const ElementoXML raiz = doc.Raiz();
    const int antes = raiz.QuantidadeFilhos();
    // The results follow the order of the names asked, not that of the children. Names such as vB
    // and vBC, or vICMS and vICMSDeson, must be compared whole, since matching by their beginning
    // would return the wrong value.
    const auto filhos = raiz.LocalizarVarios(c.nomes);
    for (std::size_t i = 0; i < filhos.size(); ++i) {
      EXPECT_EQ(filhos[i].Texto(), c.textos[i]) << c.nomes[i];
      // Asked alone, each name finds the same element (or nothing).
      EXPECT_TRUE(raiz.Localizar(c.nomes[i]) == filhos[i]) << c.nomes[i];
    }
    EXPECT_EQ(raiz.QuantidadeFilhos(), antes);
  }
  ElementoXML nada;
  // On an empty handle every name gives an empty handle, the same as looking each one up alone.
  for (const ElementoXML& f : nada.LocalizarVarios(casos[0].nomes)) EXPECT_FALSE(f);
}

TEST(DocumentoXMLBusca, FilhosDeUmNomeEPrimeiroFilho) {
  DocumentoXML doc;
  doc.CarregarTexto(
      "<infNFe xmlns=\"urn:a\" xmlns:o=\"urn:o\"><!-- c --><ide/><det n=\"1\"/><o:det n=\"x\"/>"
      "<total/><det n=\"2\"><det n=\"neto\"/></det><det n=\"3\"/></infNFe>");
  std::vector<std::string> vistos;
  for (const ElementoXML det : doc.Raiz().FilhosChamados("det")) {
    // A matched element without the attribute would appear as "?" in the list instead of being
    // silently skipped.
    vistos.push_back(det.Atributo("n").value_or("?"));
  }
  // Only children, in the parent's namespace, in document order.
  EXPECT_EQ(vistos, (std::vector<std::string>{"1", "2", "3"}));
  int nenhum = 0;
  // A name that no child has and an empty parent both give a loop that runs zero times, so callers
  // need no check before iterating.
  for ([[maybe_unused]] const ElementoXML x : doc.Raiz().FilhosChamados("cobr")) ++nenhum;
  for ([[maybe_unused]] const ElementoXML x : ElementoXML().FilhosChamados("det")) ++nenhum;
  EXPECT_EQ(nenhum, 0);
  // The first child element of the parent's namespace, a comment passed over.
  EXPECT_EQ(doc.Raiz().PrimeiroFilho().Nome(), "ide");
  doc.CarregarTexto("<a xmlns=\"urn:a\" xmlns:o=\"urn:o\"><o:x/><y/></a>");
  EXPECT_EQ(doc.Raiz().PrimeiroFilho().Nome(), "y");
  EXPECT_FALSE(doc.Raiz().Localizar("y").PrimeiroFilho());
}

TEST(DocumentoXMLBusca, ElementoVazioDaNadaEAtributos) {
  ElementoXML nada;
  EXPECT_FALSE(nada);
  EXPECT_FALSE(nada.Localizar("x"));
  EXPECT_EQ(nada.Texto(), "");
  EXPECT_EQ(nada.QuantidadeFilhos(), 0);
  // An absent attribute is nullopt, while one that is present but empty is an empty string, as
  // `vazio` shows below; callers can tell the two apart.
  EXPECT_EQ(nada.Atributo("x"), std::nullopt);

  DocumentoXML doc;
  doc.CarregarTexto("<a Id=\"NFe9\" vazio=\"\" t=\"x&amp;y\"/>");
  ElementoXML a = doc.Raiz();
  EXPECT_EQ(a.Atributo("Id"), "NFe9");
  EXPECT_EQ(a.Atributo("vazio"), "");
  EXPECT_EQ(a.Atributo("t"), "x&y");
  // Attribute names are case-sensitive: "id" does not find "Id".
  EXPECT_EQ(a.Atributo("id"), std::nullopt);
}

// ---------------------------------------------------------------- corpus

struct LinhaManifesto {
  std::string arquivo;
  // True just when the manifest's expected column is exactly "error"; every other outcome means
  // that the document must load, whatever is later made of its content.
  bool erro;
};

std::vector<LinhaManifesto> LerManifesto() {
  std::ifstream manifesto(CaminhoCorpus() + "/real/MANIFEST.tsv");
  std::vector<LinhaManifesto> linhas;
  // A line that ends in a tab yields no last empty column: "a", tab, "b", tab splits into two. A
  // row whose last needed value is empty therefore counts as too short below.
  auto colunas_de = [](const std::string& linha) {
    std::vector<std::string> colunas;
    std::stringstream campos(linha);
    std::string campo;
    while (std::getline(campos, campo, '\t')) colunas.push_back(campo);
    return colunas;
  };
  std::string linha;
  std::getline(manifesto, linha);
  // The columns are found by their header names.
  const std::vector<std::string> cabecalho = colunas_de(linha);
  const auto indice = [&](const std::string& nome) {
    const auto it = std::find(cabecalho.begin(), cabecalho.end(), nome);
    // This records the failure but goes on, returning the index just past the header. If the
    // manifest cannot be opened the header is empty, so both lookups fail here, and the caller's
    // check on the number of rows stops the test.
    if (it == cabecalho.end()) ADD_FAILURE() << "MANIFEST.tsv sem a coluna " << nome;
    return static_cast<std::size_t>(it - cabecalho.begin());
  };
  const std::size_t arquivo = indice("file"), esperado = indice("expected");
  while (std::getline(manifesto, linha)) {
    if (linha.empty()) continue;
    const std::vector<std::string> colunas = colunas_de(linha);
    // The larger of the two indexes must exist in the row: with columns 0 and 3, a row needs at
    // least four. Short rows are reported instead of skipped, so a damaged manifest cannot quietly
    // reduce what is tested.
    if (colunas.size() <= std::max(arquivo, esperado)) {
      ADD_FAILURE() << "linha do manifesto com colunas de menos: " << linha;
      continue;
    }
    linhas.push_back({colunas[arquivo], colunas[esperado] == "error"});
  }
  return linhas;
}

TEST(DocumentoXMLCorpus, CadaDocumentoRealCarregaOuFalhaComoOManifestoDiz) {
  const std::vector<LinhaManifesto> linhas = LerManifesto();
  // Stops the test at once when the list is too short, because a loop over few or no documents
  // would pass without showing anything.
  ASSERT_GT(linhas.size(), 200u);
  int erros = 0;
  DocumentoXML doc;
  for (const LinhaManifesto& l : linhas) {
    const std::string caminho = CaminhoCorpus() + "/real/" + l.arquivo;
    SCOPED_TRACE(l.arquivo);
    if (l.erro) {
      ++erros;
      const std::string msg = MensagemDeErro([&] { doc.CarregarArquivo(caminho); });
      EXPECT_NE(msg.find(caminho), std::string::npos) << msg;
      // Asking for a position means that the document was read and refused for its content. A file
      // missing from the corpus also throws Erro, but its message gives no line, so it cannot pass
      // for an expected refusal.
      EXPECT_NE(msg.find("(linha "), std::string::npos) << msg;
      EXPECT_FALSE(doc.Raiz());
    } else {
      try {
        doc.CarregarArquivo(caminho);
      } catch (const Erro& e) {
        ADD_FAILURE() << e.what();
        // Goes on with the next document, so that one run lists all the documents that fail to
        // load, each with its message.
        continue;
      }
      EXPECT_TRUE(doc.Raiz());
    }
  }
  // Makes sure that the refusal branch ran at least once, which the number of rows alone does not
  // show.
  EXPECT_GT(erros, 0);
}

}  // namespace
}  // namespace tavolux::xml
