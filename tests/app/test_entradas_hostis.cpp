// Hostile entries through the whole run: a DTD, an entity bomb, an external
// entity, nesting a million levels deep, binary data, huge sparse files, a
// name that is not UTF-8, a symbolic-link loop, a FIFO, a socket and a folder,
// all named *.xml in one folder with one real note. None may crash, hang or
// fill memory: each gets its own Portuguese message naming the file, and the
// run goes on to the note.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/Extracao.h"
#include "comum/TextoUtf8.h"
#include "support/DocumentosTeste.h"
#include "support/MensagensGravadas.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

namespace fs = std::filesystem;

// A file of `tamanho` bytes that takes no disk space (a hole).
void CriarEsparso(const std::string& caminho, off_t tamanho) {
  // The file must exist first, as truncate does not create one. The bytes it adds read back as
  // zeros.
  testes::GravarArquivo(caminho, "");
  ASSERT_EQ(::truncate(caminho.c_str(), tamanho), 0) << caminho;
}

std::string Profundo(int niveis) {
  std::string xml;
  // Each level takes 7 bytes, 3 for the opening tag and 4 for the closing one. A million levels
  // make 7 MB, well under the 100 MB limit, so it is the depth that gets refused. The first 1000
  // opening tags fill columns 1 to 3000, which puts the one too many at column 3001.
  xml.reserve(static_cast<std::size_t>(niveis) * 7);
  for (int i = 0; i < niveis; ++i) xml += "<a>";
  for (int i = 0; i < niveis; ++i) xml += "</a>";
  return xml;
}

std::string BombaDeEntidades() {
  std::string dtd = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
  // Each entity repeats the one before ten times, so lol9 would expand to 10^9 copies of "lol",
  // about 3 GB, from a document of less than 1 KB.
  for (int i = 1; i < 10; ++i) {
    dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) dtd += "&lol" + std::to_string(i - 1) + ";";
    dtd += "\">";
  }
  return dtd + "]><lolz>&lol9;</lolz>";
}

// One run covers all the entries at once, since going on after a bad one is part of what is
// checked. The totals are compared first, then each entry's message, then the end of the run.
TEST(EntradasHostis, CadaUmaTemSuaMensagemEAExecucaoSegue) {
  testes::PastaTemporaria raiz;
  fs::create_directories(raiz.Caminho() / "exe" / "Banco");
  fs::create_directories(raiz.Caminho() / "xml");
  // The store is made beforehand because a run opens the database file but never creates it.
  testes::CriarBancoDeTeste(raiz / "exe/Banco/database.sqlite");
  const std::string pasta = raiz / "xml";

  struct Caso {
    std::string nome;                               // as listed
    std::function<void(const std::string&)> criar;  // makes the entry at the path
    std::string mensagem;  // after "Ocorreu um erro: "; @ is the quoted path
  };
  // limite.xml is a single byte over 100 MB and is reported as 101 MB, so the size in the message
  // is rounded up. laco.xml links to its own name, so resolving it never ends. A plain blocking
  // open of fifo.xml for reading would wait for a writer that never comes.
  const std::vector<Caso> casos = {
      {"dtd.xml",
       [](const std::string& c) {
         // "<!DOCTYPE " takes 10 characters, so the column 11 reported is where the declared name
         // starts.
         testes::GravarArquivo(c, "<!DOCTYPE NFe SYSTEM \"nfe.dtd\"><NFe/>");
       },
       "O arquivo @ não é um XML válido: o documento tem uma declaração DOCTYPE (DTD), que não "
       "é aceita (linha 1, coluna 11)."},
      {"bomba.xml", [](const std::string& c) { testes::GravarArquivo(c, BombaDeEntidades()); },
       "O arquivo @ não é um XML válido: o documento declara entidades (DTD), que não são "
       "expandidas (linha 1, coluna 11)."},
      {"externa.xml",
       [](const std::string& c) {
         // Expanding x would bring the content of a local file into the document; the expected
         // message shows that the declaration alone is enough to refuse it.
         testes::GravarArquivo(
             c, "<!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><NFe>&x;</NFe>");
       },
       "O arquivo @ não é um XML válido: o documento declara uma entidade externa (DTD), que não "
       "é lida (linha 1, coluna 11)."},
      {"profundo.xml", [](const std::string& c) { testes::GravarArquivo(c, Profundo(1000000)); },
       "O arquivo @ não é um XML válido: os elementos estão aninhados em mais de 1000 níveis "
       "(linha 1, coluna 3001)."},
      {"binario.xml",
       [](const std::string& c) {
         // The explicit length of 16 keeps the zero bytes, where a plain C string would end. The
         // first byte, 0x89, is a UTF-8 continuation byte and cannot start a character, hence
         // column 1.
         testes::GravarArquivo(c, std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
       },
       "O arquivo @ não é um XML válido: byte 0x89 inválido para a codificação UTF-8 (linha 1, "
       "coluna 1)."},
      {"grande.xml", [](const std::string& c) { CriarEsparso(c, off_t{1} << 30); },
       "O arquivo @ tem 1024 MB, mais que os 100 MB aceitos para um documento, e não foi lido."},
      {"limite.xml", [](const std::string& c) { CriarEsparso(c, 100 * 1024 * 1024 + 1); },
       "O arquivo @ tem 101 MB, mais que os 100 MB aceitos para um documento, e não foi lido."},
      {"nome-\xFF\xFE.xml",
       [](const std::string& c) { testes::GravarArquivo(c, "isto não é XML"); },
       "O arquivo @ não é um XML válido: há texto fora do elemento raiz (linha 1, coluna 1)."},
      {"laco.xml", [](const std::string& c) { fs::create_symlink("laco.xml", c); },
       "Não foi possível abrir o arquivo @: há um laço de links simbólicos."},
      {"fifo.xml", [](const std::string& c) { ASSERT_EQ(::mkfifo(c.c_str(), 0600), 0); },
       "@ não é um arquivo comum: é um pipe nomeado (FIFO)."},
      {"socket.xml",
       [](const std::string& c) {
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(s, 0);
         sockaddr_un endereco{};
         endereco.sun_family = AF_UNIX;
         // Strictly less leaves room for the closing zero, which the zeroed structure already
         // holds. A very long temporary folder path fails here.
         ASSERT_LT(c.size(), sizeof endereco.sun_path);
         c.copy(endereco.sun_path, c.size());
         ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco), 0);
         ::close(s);  // the socket file stays
       },
       "@ não é um arquivo comum: é um socket."},
      {"pasta.xml", [](const std::string& c) { fs::create_directory(c); },
       "@ é uma pasta, não um arquivo XML."},
  };
  // An ASSERT that fails inside criar leaves only that call; the loop goes on with the next entry.
  for (const Caso& caso : casos) caso.criar(pasta + "/" + caso.nome);
  // The z puts the note after every other entry in name order, so a run that goes by name must get
  // past all of them to reach it.
  testes::GravarArquivo(pasta + "/z-nota.xml", testes::NotaTeste());

  testes::MensagensGravadas mensagens;
  Extracao extracao(mensagens, Separadores::PtBR());
  extracao.Iniciar(raiz / "exe");
  OpcoesExecucao opcoes;
  opcoes.CaminhoXML = pasta;
  opcoes.CaminhoExcel = raiz / "saida.xlsx";
  const ResumoExecucao resumo = extracao.Executar(opcoes);

  // The folder, the FIFO, the socket and the looping link count as files too: 12 entries and the
  // note make 13, of which 12 fail.
  EXPECT_EQ(resumo.Arquivos, static_cast<int>(casos.size()) + 1);
  EXPECT_EQ(resumo.ArquivosComErro, static_cast<int>(casos.size()));
  EXPECT_EQ(resumo.Autorizadas, 1);
  EXPECT_TRUE(resumo.PlanilhaSalva);
  // The name holding the bytes 0xFF and 0xFE must not reach a message unchanged.
  for (const std::string& caixa : mensagens.Caixas) {
    EXPECT_TRUE(EhUtf8Valido(caixa)) << caixa;
  }
  for (const Caso& caso : casos) {
    SCOPED_TRACE(ComoUtf8Valido(caso.nome));
    std::string esperada = caso.mensagem;
    // Each expected text needs its one @, as replace throws when find returns npos. The whole path
    // goes through ComoUtf8Valido, which changes the badly encoded name as the message shows it.
    esperada.replace(esperada.find('@'), 1, "\"" + ComoUtf8Valido(pasta + "/" + caso.nome) + "\"");
    // Exactly one, so both a missing message and a repeated one fail.
    EXPECT_EQ(std::count(mensagens.Caixas.begin(), mensagens.Caixas.end(),
                         "Tavolux: Ocorreu um erro: " + esperada),
              1);
  }
  // The size is unsigned, so subtracting 2 from a shorter list would wrap around and index far
  // outside it. The success message is expected last but one, with one more box after it.
  ASSERT_GE(mensagens.Caixas.size(), 2u);
  EXPECT_EQ(mensagens.Caixas[mensagens.Caixas.size() - 2],
            "Alerta: Dados exportados para Excel com sucesso!");
}

}  // namespace
}  // namespace tavolux
