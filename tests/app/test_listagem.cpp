// The listing of folders and archives and the reading of archive members:
// the walk's order and names, archives inside archives, the names of
// Brazilian Windows, every refused entry with its one message, the limits
// while reading (a 10 GB bomb among them), links and loops, and members
// read by several threads in any order. Archives are made at test time
// (support/CompactadosDeTeste) in temporary folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <thread>

#include "app/ArquivoCompactado.h"
#include "app/LeituraDeMembros.h"
#include "app/Listagem.h"
#include "app/ListagemPasta.h"
#include "comum/Plataforma.h"
#include "nfe/xml/DocumentoXML.h"
#include "support/CompactadosDeTeste.h"

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tavolux {
namespace {

namespace fs = std::filesystem;
using testes::MembroDeTeste;

// `caminho` with '/' turned into the system's separator, as the listing
// shows names.
std::string S(std::string caminho) {
  // Where the separator is already '/', this changes nothing. On Windows "notas/b.xml" becomes
  // "notas\b.xml", so one expected list serves both systems. Parts of a name that must keep '/'
  // everywhere are therefore joined outside S(), as with "../fora.xml" further down.
  std::replace(caminho.begin(), caminho.end(), '/', kSeparadorDePastas);
  return caminho;
}

// A new empty folder with an accented name under the system's temporary
// folder, removed with the object.
class PastaTemporaria {
 public:
  // The clock reading separates one run from another and the counter separates two objects made
  // within the same tick, so two fixtures do not share a folder. The accents in the name make each
  // test pass through the conversions between text and system path.
  PastaTemporaria() {
    static std::atomic<unsigned> contador{0};
    const auto marca = std::chrono::steady_clock::now().time_since_epoch().count();
    caminho_ = fs::temp_directory_path() /
               CaminhoDoSistema("tavolux listagem ação " + std::to_string(marca) + "-" +
                                std::to_string(contador++));
    fs::create_directories(caminho_);
  }
  // The error_code overload keeps the destructor from throwing on a filesystem error. What cannot
  // be deleted stays behind without failing the test, so a test that takes permissions away has to
  // give them back before this runs.
  ~PastaTemporaria() {
    std::error_code ec;
    fs::remove_all(caminho_, ec);
  }
  // A copy would hold the same path, and whichever object died first would delete the folder under
  // the other.
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;
  const fs::path& Caminho() const { return caminho_; }
  std::string Texto() const { return TextoDoCaminho(caminho_); }
  // The result is text, not a path: the helpers here pass it through CaminhoDoSistema before
  // opening anything. `nome` may hold several levels, such as "sub/c.xml".
  std::string operator/(const std::string& nome) const { return PastaComSeparador(Texto()) + nome; }

 private:
  fs::path caminho_;
};

// Parent folders are made on the way, so writing "notas/sub/y.xml" is enough to create both
// levels. Truncation matters when an archive is written again shorter, since the old tail would
// otherwise stay. The ASSERT leaves only this helper: after a failed write the calling test still
// goes on.
void Gravar(const std::string& caminho, const std::string& bytes) {
  fs::create_directories(CaminhoDoSistema(caminho).parent_path());
  std::ofstream arquivo(CaminhoDoSistema(caminho), std::ios::binary | std::ios::trunc);
  arquivo << bytes;
  ASSERT_TRUE(arquivo.good()) << caminho;
}

// A file that cannot be opened reads as "", the same as an empty one; nothing is reported here.
std::string LerArquivo(const std::string& caminho) {
  std::ifstream arquivo(CaminhoDoSistema(caminho), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(arquivo), {});
}

// One line per entry: "A name" for a file on disk, "M name" for a member,
// "R name | message" for a refused one.
std::vector<std::string> Resumo(const Listagem& listagem) {
  // The lines keep the listing's order, which the tests compare too. Only refused entries show
  // their Erro, and one whose Erro is empty ends right after "| ", as n5.zip does in the budget
  // test.
  std::vector<std::string> linhas;
  for (const EntradaListada& e : listagem.Entradas) {
    switch (e.Leitura) {
      case EntradaListada::Tipo::Arquivo:
        linhas.push_back("A " + e.Nome);
        break;
      case EntradaListada::Tipo::Membro:
        linhas.push_back("M " + e.Nome);
        break;
      case EntradaListada::Tipo::Recusada:
        linhas.push_back("R " + e.Nome + " | " + e.Erro);
        break;
    }
  }
  return linhas;
}

// Every entry read as the run's reading threads do: `threads` threads
// taking the next index in turn. A file on disk is read from its path.
std::vector<ConteudoDoMembro> LerTodos(const Listagem& listagem, unsigned threads = 2) {
  // The results are sized before the threads start, so each thread writes to a slot of its own and
  // the vector neither grows nor needs a lock. `leitura` is the one reader shared by the group, so
  // Ler gets called from several threads at once.
  std::vector<ConteudoDoMembro> lidos(listagem.Entradas.size());
  LeituraDeMembros leitura(listagem);
  std::atomic<std::size_t> proximo{0};
  std::vector<std::thread> grupo;
  for (unsigned t = 0; t < threads; ++t) {
    grupo.emplace_back([&] {
      // The post-increment is atomic, so an index goes to exactly one thread. With 2 entries and 2
      // threads the counter ends at 4: both entries are taken, then each thread draws one number
      // past the end and leaves.
      for (std::size_t i; (i = proximo++) < lidos.size();) {
        const EntradaListada& e = listagem.Entradas[i];
        // Files on disk bypass the reader, while members and refused entries both go to Ler; the
        // refused ones come back as a failure carrying their own message. A path that does not
        // open, such as a dangling link, yields empty bytes here and no error.
        if (e.Leitura == EntradaListada::Tipo::Arquivo) {
          lidos[i].Bytes = LerArquivo(e.Caminho);
        } else {
          lidos[i] = leitura.Ler(i);
        }
      }
    });
  }
  // The threads hold references to this function's locals, so they must end before it returns.
  for (std::thread& t : grupo) t.join();
  return lidos;
}

// "name: content" of each entry read, "name: (erro) message" otherwise.
std::vector<std::string> Conteudos(const Listagem& listagem,
                                   const std::vector<ConteudoDoMembro>& lidos) {
  // Results are matched to names by index alone, so `lidos` has to come from LerTodos on this same
  // listing. A skipped entry, failed with an empty message, shows as "name: (erro) ".
  std::vector<std::string> linhas;
  for (std::size_t i = 0; i < lidos.size(); ++i) {
    linhas.push_back(listagem.Entradas[i].Nome + ": " +
                     (lidos[i].Falhou ? "(erro) " + lidos[i].Erro : lidos[i].Bytes));
  }
  return linhas;
}

// Name, size and time of everything under `pasta`: what a run must leave as
// it was.
std::map<std::string, std::string> Retrato(const fs::path& pasta) {
  // Keys are whole paths, so a file that is added, removed or renamed changes the map as surely as
  // one rewritten. The iterator does not descend into folder links by default, which keeps a link
  // loop in the tree from trapping the walk.
  std::map<std::string, std::string> retrato;
  for (auto it = fs::recursive_directory_iterator(pasta); it != fs::recursive_directory_iterator();
       ++it) {
    std::error_code ec;
    const auto& entrada = *it;
    // The link test comes first because is_directory follows links: a link to a folder would
    // otherwise be recorded as "pasta". Folders and links get a fixed word instead of a size and
    // time, so only regular files are compared by those.
    std::string dados = entrada.is_symlink(ec) ? "link" : entrada.is_directory(ec) ? "pasta" : "";
    if (dados.empty()) {
      dados = std::to_string(entrada.file_size(ec)) + " " +
              std::to_string(entrada.last_write_time(ec).time_since_epoch().count());
    }
    retrato[TextoDoCaminho(entrada.path())] = dados;
  }
  return retrato;
}

// With the second argument false the walk stays in the chosen folder: sub/c.xml is left out and
// notas.zip is not opened. Selection goes by the name's ending, whatever its case, so even the
// folder pasta.xml is listed as a file.
TEST(Listagem, SemSubpastasEhAListagemPlanaDeHoje) {
  PastaTemporaria pasta;
  Gravar(pasta / "b.XML", "b");
  Gravar(pasta / "a.xml", "a");
  Gravar(pasta / "notas.zip", testes::MontarZip({{"x.xml", "x"}}));
  Gravar(pasta / "sub/c.xml", "c");
  fs::create_directory(pasta.Caminho() / "pasta.xml");
  const std::string escolhida = pasta.Texto();

  const Listagem listagem = ListarDocumentos(escolhida, false);
  std::vector<std::string> nomes, caminhos;
  for (const EntradaListada& e : listagem.Entradas) {
    EXPECT_EQ(e.Leitura, EntradaListada::Tipo::Arquivo) << e.Nome;
    nomes.push_back(e.Nome);
    caminhos.push_back(e.Caminho);
  }
  // The first comparison ties the listing to ListarXML; the second fixes the actual names, so both
  // functions cannot drift together unnoticed.
  EXPECT_EQ(nomes, ListarXML(escolhida));
  EXPECT_EQ(nomes, (std::vector<std::string>{"a.xml", "b.XML", "pasta.xml"}));
  EXPECT_EQ(caminhos.front(), PastaComSeparador(escolhida) + "a.xml");
  EXPECT_EQ(listagem.ArquivosAbertos, 0u);
  // A folder that does not exist gives an empty listing in both modes, neither an exception nor a
  // refused entry.
  EXPECT_TRUE(ListarDocumentos(pasta / "não existe", false).Entradas.empty());
  EXPECT_TRUE(ListarDocumentos(pasta / "não existe", true).Entradas.empty());
}

// Names are compared level by level and without regard to case. By whole path notas.xml would
// precede notas/A.xml, since '.' sorts before '/'; by level, the folder "notas" comes before
// "notas.xml". By bytes Z.XML would lead janeiro.ZIP; here it comes last. Folders, archives and
// files mix in one order.
TEST(Listagem, CaminhaPastasEArquivosNaOrdemDeCadaNivel) {
  PastaTemporaria pasta;
  // Real XML, unlike the short texts of the other members, because the end of the test loads this
  // one into a DocumentoXML.
  const std::string nota =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe><infNFe Id=\"x\"/></NFe></nfeProc>";
  Gravar(pasta / "notas/b.xml", "notas/b");
  Gravar(pasta / "notas/A.xml", "notas/A");
  Gravar(pasta / "notas.xml", "notas.xml");
  Gravar(pasta / "leia.txt", "não é documento");
  Gravar(pasta / "x.xml/c.xml", "x.xml/c");  // a folder named x.xml is a folder
  Gravar(pasta / "z.zip/d.xml", "z.zip/d");  // likewise a folder named z.zip
  const std::string interno = testes::MontarZip({{"n.xml", "interno/n"}, {"o.XML", "interno/o"}});
  // The two dup.xml entries become the same name once "./" is dropped. Both are kept, in stored
  // order, and must read as "dup 1" and "dup 2", which a lookup by name alone could not tell
  // apart. The text file, the __MACOSX member and the folder's own entry leave no trace in the
  // listing, not even a refusal.
  Gravar(pasta / "janeiro.ZIP", testes::MontarZip({
                                    {"loja 1/x.xml", nota},
                                    {"a.xml", "janeiro/a"},
                                    {"loja 1\\sub\\y.xml", "janeiro/sub/y"},  // '\' separates too
                                    {"./dup.xml", "dup 1"},
                                    {"interno.zip", interno},
                                    {"leia-me.txt", "ignorado"},
                                    {"__MACOSX/._a.xml", "lixo do Mac"},
                                    {"dup.xml", "dup 2"},
                                    {"loja 1//", ""},  // a folder's own entry
                                    {"Z.XML", "janeiro/Z"},
                                }));
  Gravar(pasta / "m.7z", testes::Montar7z({{"p/m.xml", "7z/m"}, {"k.xml", "7z/k"}}));
  Gravar(pasta / "r.rar", testes::MontarRar({{"pasta\\r.xml", "rar/r"}, {"q.xml", "rar/q"}}));

  const Listagem listagem = ListarDocumentos(pasta.Texto(), true);
  EXPECT_EQ(Resumo(listagem), (std::vector<std::string>{
                                  "M " + S("janeiro.ZIP/a.xml"),
                                  "M " + S("janeiro.ZIP/dup.xml"),
                                  "M " + S("janeiro.ZIP/dup.xml"),
                                  "M " + S("janeiro.ZIP/interno.zip/n.xml"),
                                  "M " + S("janeiro.ZIP/interno.zip/o.XML"),
                                  "M " + S("janeiro.ZIP/loja 1/sub/y.xml"),
                                  "M " + S("janeiro.ZIP/loja 1/x.xml"),
                                  "M " + S("janeiro.ZIP/Z.XML"),
                                  "M " + S("m.7z/k.xml"),
                                  "M " + S("m.7z/p/m.xml"),
                                  "A " + S("notas/A.xml"),
                                  "A " + S("notas/b.xml"),
                                  "A notas.xml",
                                  "M " + S("r.rar/pasta/r.xml"),
                                  "M " + S("r.rar/q.xml"),
                                  "A " + S("x.xml/c.xml"),
                                  "A " + S("z.zip/d.xml"),
                              }));
  EXPECT_EQ(listagem.ArquivosAbertos, 4u);  // janeiro, interno, m, r

  const std::vector<ConteudoDoMembro> lidos = LerTodos(listagem);
  std::vector<std::string> conteudos = Conteudos(listagem, lidos);
  // Index 6 is loja 1/x.xml, whose content is the whole `nota`. A short word stands in for it in
  // the comparison, and its bytes are checked below by parsing them.
  conteudos[6] = lidos[6].Falhou ? "falhou" : "nota";
  EXPECT_EQ(conteudos, (std::vector<std::string>{
                           S("janeiro.ZIP/a.xml") + ": janeiro/a",
                           S("janeiro.ZIP/dup.xml") + ": dup 1",
                           S("janeiro.ZIP/dup.xml") + ": dup 2",
                           S("janeiro.ZIP/interno.zip/n.xml") + ": interno/n",
                           S("janeiro.ZIP/interno.zip/o.XML") + ": interno/o",
                           S("janeiro.ZIP/loja 1/sub/y.xml") + ": janeiro/sub/y",
                           "nota",
                           S("janeiro.ZIP/Z.XML") + ": janeiro/Z",
                           S("m.7z/k.xml") + ": 7z/k",
                           S("m.7z/p/m.xml") + ": 7z/m",
                           S("notas/A.xml") + ": notas/A",
                           S("notas/b.xml") + ": notas/b",
                           "notas.xml: notas.xml",
                           S("r.rar/pasta/r.xml") + ": rar/r",
                           S("r.rar/q.xml") + ": rar/q",
                           S("x.xml/c.xml") + ": x.xml/c",
                           S("z.zip/d.xml") + ": z.zip/d",
                       }));
  // A member loads like a file.
  xml::DocumentoXML documento;
  documento.CarregarTexto(lidos[6].Bytes);
  EXPECT_EQ(documento.Raiz().Nome(), "nfeProc");
}

TEST(Listagem, NomesDoWindowsBrasileiroEUtf8) {
  // "Março/nota ação.xml" in CP850, the code page of a Brazilian Windows
  // console, as its ZIP and RAR tools write names without the UTF-8 flag.
  const std::string cp850 = "Mar\x87o/nota a\x87\xc6o.xml";
  const std::string utf8 = "Março/nota ação.xml";
  struct Caso {
    const char* arquivo;
    std::string bytes;
  };
  const std::vector<Caso> casos = {
      {"zip-cp850.zip", testes::MontarZip({{cp850, "x", false}})},
      {"zip-utf8.zip", testes::MontarZip({{utf8, "x", true}})},
      {"rar-cp850.rar", testes::MontarRar({{cp850, "x", false}})},
      {"rar-utf8.rar", testes::MontarRar({{utf8, "x", true}})},
      {"rar5-utf8.rar", testes::MontarRar5({{utf8, "x"}})},
      {"7z-utf8.7z", testes::Montar7z({{utf8, "x"}})},
      {"7z-lzma2.7z", testes::Montar7z({{utf8, "x"}}, "lzma2")},  // 7-Zip's own
  };
  PastaTemporaria pasta;
  for (const Caso& caso : casos) Gravar(pasta / caso.arquivo, caso.bytes);
  const Listagem listagem = ListarDocumentos(pasta.Texto(), true);
  std::vector<std::string> esperado;
  for (const Caso& caso : casos)
    esperado.push_back("M " + S(std::string(caso.arquivo) + "/" + utf8));
  std::sort(esperado.begin(), esperado.end());
  EXPECT_EQ(Resumo(listagem), esperado);
  for (const ConteudoDoMembro& lido : LerTodos(listagem)) EXPECT_EQ(lido.Bytes, "x");
}

#ifndef _WIN32
// Names Linux and archives allow but the workbook cannot hold (controls,
// U+FFFF, bytes that are not UTF-8) are shown with U+FFFD in their place;
// each folder, archive or file whose own name holds one is told once, at
// the first entry under it; every entry is read from where it is.
TEST(Listagem, NomesQueAPlanilhaNaoGuardaSaoMostradosTrocadosEDitosUmaVez) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  PastaTemporaria pasta;
  Gravar(pasta / "ok.xml", "ok");
  Gravar(pasta / "p\x01/a.xml", "a");
  Gravar(pasta / "p\x01/b.xml", "b");
  Gravar(pasta / "p\x01/c\xEF\xBF\xBF.xml", "c");
  Gravar(pasta / "q\x1b[2J.xml", "q");
  Gravar(pasta / "z\xFF.zip",
         testes::MontarZip({{"m.xml", "m"}, {"n\x1b.xml", "n"}, {"../x\x01.xml", "x"}}));

  const Listagem listagem = ListarDocumentos(pasta.Texto(), true);
  EXPECT_EQ(Resumo(listagem),
            (std::vector<std::string>{
                "A ok.xml",
                "A " + S("p" + r + "/a.xml"),
                "A " + S("p" + r + "/b.xml"),
                "A " + S("p" + r + "/c" + r + ".xml"),
                "A q" + r + "[2J.xml",
                "R " + S("z" + r + ".zip/") + "../x" + r + ".xml | \"" + S("z" + r + ".zip/") +
                    "../x" + r +
                    ".xml\" sobe de pasta com \"..\" dentro do arquivo compactado e "
                    "não foi lido.",
                "M " + S("z" + r + ".zip/m.xml"),
                "M " + S("z" + r + ".zip/n" + r + ".xml"),
            }));
  using Dito = std::pair<std::size_t, std::string>;
  EXPECT_EQ(listagem.NomesTrocados,
            (std::vector<Dito>{{1, "p" + r},
                               {3, S("p" + r + "/c" + r + ".xml")},
                               {4, "q" + r + "[2J.xml"},
                               {5, "z" + r + ".zip"},
                               {5, S("z" + r + ".zip/") + "../x" + r + ".xml"},
                               {7, S("z" + r + ".zip/n" + r + ".xml")}}));
  const std::vector<ConteudoDoMembro> lidos = LerTodos(listagem);
  std::string conteudos;
  for (const ConteudoDoMembro& lido : lidos) conteudos += lido.Bytes;
  EXPECT_EQ(conteudos, "okabcqmn");

  // The flat listing, with whole names, shows them so too.
  const Listagem plana = ListarDocumentos(pasta.Texto(), false, {}, true);
  const std::string raiz = PastaComSeparador(pasta.Texto());
  EXPECT_EQ(Resumo(plana),
            (std::vector<std::string>{"A " + raiz + "ok.xml", "A " + raiz + "q" + r + "[2J.xml"}));
  EXPECT_EQ(plana.NomesTrocados, (std::vector<Dito>{{1, raiz + "q" + r + "[2J.xml"}}));
  EXPECT_EQ(plana.Entradas[0].CaminhoNoDisco(), raiz + "ok.xml");
  EXPECT_EQ(LerArquivo(plana.Entradas[1].CaminhoNoDisco()), "q");
}
#endif

// An archive chosen directly plays the part of the folder: it is opened even with the second
// argument false, and its members are named from its root, "a.xml" and not "notas.zip/a.xml".
TEST(Listagem, UmArquivoEscolhidoEhAPasta) {
  PastaTemporaria pasta;
  const std::string zip = pasta / "notas.zip";
  Gravar(zip, testes::MontarZip({{"loja/x.xml", "x"}, {"a.xml", "a"}}));
  const Listagem listagem = ListarDocumentos(zip, false);
  EXPECT_EQ(Resumo(listagem), (std::vector<std::string>{"M a.xml", "M " + S("loja/x.xml")}));
  EXPECT_EQ(Conteudos(listagem, LerTodos(listagem)),
            (std::vector<std::string>{"a.xml: a", S("loja/x.xml") + ": x"}));

  // With no member to name, the single refused entry carries the archive's own file name.
  Gravar(pasta / "quebrado.zip", "PK\x03\x04 e nada mais");
  EXPECT_EQ(Resumo(ListarDocumentos(pasta / "quebrado.zip", true)),
            (std::vector<std::string>{"R quebrado.zip | O arquivo compactado \"quebrado.zip\" está "
                                      "danificado ou incompleto e não foi lido."}));
}

// `zip` with the first byte of member `alvo`'s data changed (the data
// starts right after the local header's name: no extra field).
std::string Estragar(std::string zip, const std::string& alvo) {
  // The first match is the local header, since the central directory, which repeats the name,
  // comes at the end. For "c-crc.xml", found at p, the data starts at p + 9. `alvo` must be in the
  // archive and must not occur in earlier content. The XOR with a non-zero value is certain to
  // change the byte, and a second call on the same member would undo it.
  const std::size_t dados = zip.find(alvo) + alvo.size();
  zip[dados] = static_cast<char>(zip[dados] ^ 0x55);
  return zip;
}

// `n` bytes that do not compress.
std::string Aleatorios(std::size_t n) {
  // The seed is fixed, so each call starts the same sequence: equal sizes give equal bytes, and a
  // shorter result is the start of a longer one. Since the bytes do not shrink, a member of n
  // bytes also takes about n in the archive, which the cuts and byte budgets below count on.
  std::mt19937 gerador(7);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = static_cast<char>(gerador());
  return bytes;
}

TEST(Listagem, CadaEntradaRecusadaTemSuaMensagemEOResto) {
  PastaTemporaria raiz;
  const std::string pasta = raiz / "notas";
  Gravar(pasta + "/a-danificado.zip", "PK\x03\x04 e o resto estragado");
  Gravar(pasta + "/b-não-é-zip.zip", "isto não é um arquivo compactado");
  // Cut inside the first member's data.
  const std::string inteiro =
      testes::MontarZip({{"1.xml", Aleatorios(4000)}, {"2.xml", Aleatorios(4000)}});
  // At 2000 bytes the file ends inside 1.xml's 4000 and has lost the central directory, so the
  // archive is refused as a whole and neither member is listed.
  Gravar(pasta + "/c-truncado.zip", inteiro.substr(0, 2000));
  Gravar(pasta + "/d-senha.zip", testes::ZipProtegido({{"x.xml", "segredo"}}, "senha"));
  // Position counts here: the name that is not valid text is the fifth member, and its message can
  // only call it "nº 5". The last one also climbs out with "..", but it is not a document, so it
  // is passed over without a refusal.
  Gravar(pasta + "/e-caminhos.zip", testes::MontarZip({
                                        {"../fora.xml", "fora"},
                                        {"/absoluto.xml", "absoluto"},
                                        {"C:\\unidade.xml", "unidade"},
                                        {"bom.xml", "bom"},
                                        {"nome-\xff\xfe.xml", "inválido", true},
                                        {"../leia.txt", "não é documento"},
                                    }));
  // Built from the innermost archive outwards. n2.zip lies inside one archive, n3.zip inside two
  // and n4.zip inside three, which is the limit. So ok.xml, in n3.zip, is read, while n4.zip is
  // refused unopened and fundo.xml does not appear.
  const std::string n4 = testes::MontarZip({{"fundo.xml", "fundo"}});
  const std::string n3 = testes::MontarZip({{"n4.zip", n4}, {"ok.xml", "nível 3"}});
  const std::string n2 = testes::MontarZip({{"n3.zip", n3}});
  Gravar(pasta + "/f-níveis.zip", testes::MontarZip({{"n2.zip", n2}}));
  // Only r.xml is protected. The refusal belongs to the member, so s.xml beside it must still be
  // listed and read.
  Gravar(pasta + "/g-senha.rar",
         testes::MontarRar({{"r.xml", "rar", true, true, true}, {"s.xml", "aberto"}}));
  // Broken deflate data (libarchive stops the whole archive there), a
  // stored member whose checksum fails and a compression method nobody
  // reads, between good ones.
  Gravar(pasta + "/h-membros.zip",
         Estragar(Estragar(testes::MontarZip({{"a-bom.xml", "bom"},
                                              {"b-ruim.xml", "deflate estragado"},
                                              {"c-crc.xml", "soma errada", true, false},
                                              {"d-bom.xml", "bom também"},
                                              {"e-método.xml", "?", true, true, false, 19}}),
                           "b-ruim.xml"),
                  "c-crc.xml"));
  Gravar(pasta + "/nota.xml", "nota");
  Gravar(pasta + "/sub/y.xml", "y");
#ifndef _WIN32
  fs::create_directory_symlink(pasta, pasta + "/sub/laço");
#endif
  // Taken once the tree is complete and before listing and reading, then compared at the end:
  // neither step may write, extract or touch anything under the root.
  const auto antes = Retrato(raiz.Caminho());

  const Listagem listagem = ListarDocumentos(pasta, true);
  const std::vector<ConteudoDoMembro> lidos = LerTodos(listagem);
  // Passwords, bad names and depth are known while listing, so those entries are R. Damage inside
  // a member shows only when its data is read, so the five members of h-membros.zip are all M. The
  // e-caminhos.zip names sort as '.', '/', '<', 'b', 'C', with case ignored, and their own '/'
  // stays as it is on each system.
  std::vector<std::string> esperado = {
      "R a-danificado.zip | O arquivo compactado \"a-danificado.zip\" está danificado ou "
      "incompleto e não foi lido.",
      "R b-não-é-zip.zip | \"b-não-é-zip.zip\" não é um arquivo ZIP, 7z ou RAR que o programa "
      "consiga ler.",
      "R c-truncado.zip | O arquivo compactado \"c-truncado.zip\" está danificado ou incompleto e "
      "não foi lido.",
      "R " + S("d-senha.zip/x.xml") + " | \"" + S("d-senha.zip/x.xml") +
          "\" está protegido por senha e não foi lido.",
      "R " + S("e-caminhos.zip/") + "../fora.xml | \"" + S("e-caminhos.zip/") +
          "../fora.xml\" sobe de pasta com \"..\" dentro do arquivo compactado e não foi lido.",
      "R " + S("e-caminhos.zip/") + "/absoluto.xml | \"" + S("e-caminhos.zip/") +
          "/absoluto.xml\" é um caminho absoluto dentro do arquivo compactado e não foi lido.",
      "R " + S("e-caminhos.zip/<membro nº 5>") +
          " | O membro nº 5 do arquivo compactado \"e-caminhos.zip\" tem um nome que não é texto "
          "válido e não foi lido.",
      "M " + S("e-caminhos.zip/bom.xml"),
      "R " + S("e-caminhos.zip/") + "C:/unidade.xml | \"" + S("e-caminhos.zip/") +
          "C:/unidade.xml\" começa com uma letra de unidade dentro do arquivo compactado e não foi "
          "lido.",
      "R " + S("f-níveis.zip/n2.zip/n3.zip/n4.zip") + " | \"" +
          S("f-níveis.zip/n2.zip/n3.zip/n4.zip") +
          "\" está dentro de 3 níveis de arquivos compactados, o limite, e não foi lido.",
      "M " + S("f-níveis.zip/n2.zip/n3.zip/ok.xml"),
      "R " + S("g-senha.rar/r.xml") + " | \"" + S("g-senha.rar/r.xml") +
          "\" está protegido por senha e não foi lido.",
      "M " + S("g-senha.rar/s.xml"),
      "M " + S("h-membros.zip/a-bom.xml"),
      "M " + S("h-membros.zip/b-ruim.xml"),
      "M " + S("h-membros.zip/c-crc.xml"),
      "M " + S("h-membros.zip/d-bom.xml"),
      "M " + S("h-membros.zip/e-método.xml"),
      "A nota.xml",
#ifndef _WIN32
      "R " + S("sub/laço") + " | A pasta \"" + S("sub/laço") +
          "\" leva de volta a uma pasta que a contém (um ciclo de links) e não foi lida.",
#endif
      "A " + S("sub/y.xml"),
  };
  EXPECT_EQ(Resumo(listagem), esperado);
  // Keyed by name, which works because the accepted names in this tree are distinct; two equal
  // ones would overwrite each other.
  std::map<std::string, std::string> lidos_por_nome;
  for (std::size_t i = 0; i < lidos.size(); ++i) {
    const EntradaListada& e = listagem.Entradas[i];
    // A refused entry reads as its own message.
    if (e.Leitura == EntradaListada::Tipo::Recusada) {
      EXPECT_TRUE(lidos[i].Falhou && lidos[i].Erro == e.Erro) << e.Nome;
      continue;
    }
    lidos_por_nome[e.Nome] = lidos[i].Falhou ? "(erro) " + lidos[i].Erro : lidos[i].Bytes;
  }
  // d-bom.xml is the telling line: it comes after two spoiled members and must still read, so a
  // failure in one member does not end the reading of its archive.
  EXPECT_EQ(lidos_por_nome,
            (std::map<std::string, std::string>{
                {S("e-caminhos.zip/bom.xml"), "bom"},
                {S("f-níveis.zip/n2.zip/n3.zip/ok.xml"), "nível 3"},
                {S("g-senha.rar/s.xml"), "aberto"},
                {S("h-membros.zip/a-bom.xml"), "bom"},
                {S("h-membros.zip/b-ruim.xml"),
                 "(erro) \"" + S("h-membros.zip/b-ruim.xml") +
                     "\" está danificado dentro do arquivo compactado e não foi lido."},
                {S("h-membros.zip/c-crc.xml"),
                 "(erro) \"" + S("h-membros.zip/c-crc.xml") +
                     "\" está danificado dentro do arquivo compactado e não foi lido."},
                {S("h-membros.zip/d-bom.xml"), "bom também"},
                {S("h-membros.zip/e-método.xml"),
                 "(erro) \"" + S("h-membros.zip/e-método.xml") +
                     "\" usa um método de compressão que o programa não lê e não foi lido."},
                {"nota.xml", "nota"},
                {S("sub/y.xml"), "y"},
            }));
  EXPECT_EQ(Retrato(raiz.Caminho()), antes);
}

// The 64-bit type is needed: 10240 * kMiB is 10,737,418,240, more than 32 bits can hold.
constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(Listagem, BombaParaNoLimiteDeUmMembro) {
  PastaTemporaria pasta;
  // The helper's cheap zeros are a real ZIP: read whole under a higher
  // limit, they are the zeros.
  Gravar(pasta / "pequena.zip", testes::ZipDeZeros("z.xml", 5 * kMiB + 123));
  // 6 MiB leaves room for the member of 5 MiB and 123 bytes, 5,243,003 in all. The uneven size
  // would show up a reader that drops a last partial block.
  LimitesDaListagem maiores;
  maiores.PorMembro = 6 * kMiB;
  const Listagem pequena = ListarDocumentos(pasta / "pequena.zip", false, maiores);
  const std::vector<ConteudoDoMembro> zeros = LerTodos(pequena);
  // A fatal check, because zeros[0] is used right after it.
  ASSERT_EQ(zeros.size(), 1u);
  EXPECT_FALSE(zeros[0].Falhou) << zeros[0].Erro;
  EXPECT_EQ(zeros[0].Bytes, std::string(5 * kMiB + 123, '\0'));

  // 10 GB of zeros in a ZIP of about 10 MB; and a nested archive of 200 MB.
  const std::string bomba = testes::ZipDeZeros("zeros.xml", 10240 * kMiB);
  EXPECT_LT(bomba.size(), 12 * kMiB);
  Gravar(pasta / "bomba.zip", bomba);
  // The two are stopped at different moments. A nested archive has to be unpacked to learn its
  // members, so this one passes the limit during the listing and becomes an R entry. The zeros.xml
  // of bomba.zip is known by name alone until it is read, so it is listed as M and fails later.
  Gravar(pasta / "aninhada.zip", testes::ZipDeZeros("grande.zip", 200 * kMiB));
  // Leaves two archives for the walk of the whole folder, so index 0 is aninhada.zip and index 1
  // the bomb.
  fs::remove(CaminhoDoSistema(pasta / "pequena.zip"));
  // The clock covers both listing and reading, since either one could inflate too much.
  const auto inicio = std::chrono::steady_clock::now();
  const Listagem listagem = ListarDocumentos(pasta.Texto(), true);
  const std::vector<std::string> conteudos = Conteudos(listagem, LerTodos(listagem));
  const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio);
  EXPECT_EQ(
      Resumo(listagem),
      (std::vector<std::string>{
          "R " + S("aninhada.zip/grande.zip") + " | \"" + S("aninhada.zip/grande.zip") +
              "\" passa de 100 MB depois de descompactado, mais que o aceito para um membro de "
              "arquivo compactado, e não foi lido.",
          "M " + S("bomba.zip/zeros.xml"),
      }));
  EXPECT_EQ(conteudos[1], S("bomba.zip/zeros.xml") + ": (erro) \"" + S("bomba.zip/zeros.xml") +
                              "\" passa de 100 MB depois de descompactado, mais que o aceito para "
                              "um membro de arquivo compactado, e não foi lido.");
  // Inflating the whole 10 GB would take minutes.
  EXPECT_LT(segundos.count(), 30.0);
}

// Two budgets are at work: 4500 bytes for one member and 10000 for everything unpacked from one
// outer archive, nested archives included. Listing unpacks only the nested archives, while reading
// unpacks the documents too, so the same archive can pass its budget at different places in the
// two steps. The nested archives here stay below 4500, so that only the second budget stops them.
TEST(Listagem, LimiteDeUmArquivoContaOsMembrosLidosEOsAninhados) {
  LimitesDaListagem limites;
  limites.PorMembro = 4500;
  limites.PorArquivo = 10000;
  PastaTemporaria pasta;
  const auto zip1 = [](const std::string& nome, std::size_t n) {
    return testes::MontarZip({{nome, Aleatorios(n)}});
  };
  // Read in order: 3000 + 3000 + 2000 + the nested archive's own bytes
  // (about 2200) pass 10000 before its first member.
  Gravar(
      pasta / "a.zip",
      testes::MontarZip(
          {{"1.xml", Aleatorios(3000)},
           {"2.xml", Aleatorios(3000)},
           {"3.xml", Aleatorios(2000)},
           {"3.zip", testes::MontarZip({{"x.xml", Aleatorios(1000)}, {"y.xml", Aleatorios(1000)}})},
           {"4.xml", Aleatorios(10)}}));
  // A member above the member limit; the next archive has a budget of its
  // own.
  Gravar(pasta / "b.zip", testes::MontarZip({{"grande.xml", Aleatorios(5000)}, {"ok.xml", "ok"}}));
  // Listed, the nested archives' own bytes (about 3000 each) pass 10000 at
  // n4.zip; read, n1 and n1/d.xml and n2 pass it at n2/d.xml.
  Gravar(pasta / "c.zip", testes::MontarZip({{"n1.zip", zip1("d.xml", 2900)},
                                             {"n2.zip", zip1("d.xml", 2900)},
                                             {"n3.zip", zip1("d.xml", 2900)},
                                             {"n4.zip", zip1("d.xml", 2900)},
                                             {"n5.zip", zip1("d.xml", 2900)}}));
  const Listagem listagem = ListarDocumentos(pasta.Texto(), true, limites);
  // The message names the outer a.zip even though the stopping member lies in 3.zip, because the
  // budget belongs to the outer archive. The text begins with the quote that closes the member's
  // name, which is put in front where it is used.
  const std::string limite_a =
      "\" não foi lido: o arquivo compactado \"a.zip\" passa de 10000 "
      "bytes descompactados, o limite de um arquivo compactado, e o "
      "restante dele também não foi lido.";
  const std::string limite_c =
      "\" não foi lido: o arquivo compactado \"c.zip\" passa de 10000 "
      "bytes descompactados, o limite de um arquivo compactado, e o "
      "restante dele também não foi lido.";
  // In a.zip listing spends only the 2200 or so of 3.zip, so nothing is refused. In c.zip three
  // nested archives take about 9000 and the fourth would make 12000: n4.zip gets the message and
  // n5.zip an empty one, so that the user is told once per archive.
  EXPECT_EQ(Resumo(listagem), (std::vector<std::string>{
                                  "M " + S("a.zip/1.xml"),
                                  "M " + S("a.zip/2.xml"),
                                  "M " + S("a.zip/3.xml"),
                                  "M " + S("a.zip/3.zip/x.xml"),
                                  "M " + S("a.zip/3.zip/y.xml"),
                                  "M " + S("a.zip/4.xml"),
                                  "M " + S("b.zip/grande.xml"),
                                  "M " + S("b.zip/ok.xml"),
                                  "M " + S("c.zip/n1.zip/d.xml"),
                                  "M " + S("c.zip/n2.zip/d.xml"),
                                  "M " + S("c.zip/n3.zip/d.xml"),
                                  "R " + S("c.zip/n4.zip") + " | \"" + S("c.zip/n4.zip") + limite_c,
                                  "R " + S("c.zip/n5.zip") + " | ",
                              }));
  std::vector<std::string> lidos;
  // With three threads the entries may be asked for out of step, yet the spending must follow
  // listing order for these results to hold. A failure with an empty message becomes "pulado".
  for (const ConteudoDoMembro& c : LerTodos(listagem, 3)) {
    lidos.push_back(!c.Falhou        ? std::to_string(c.Bytes.size())
                    : c.Erro.empty() ? "pulado"
                                     : c.Erro);
  }
  // In a.zip 3000 + 3000 + 2000 + 2200 passes 10000, so x.xml carries the message and 4.xml is
  // skipped although its 10 bytes would have fitted. In c.zip n1.zip, its d.xml and n2.zip make
  // about 8900, and the next 2900 pass the limit. The "2" is the size of "ok": b.zip starts from
  // zero, and its oversized member does not stop the next one.
  EXPECT_EQ(lidos, (std::vector<std::string>{
                       "3000",
                       "3000",
                       "2000",
                       "\"" + S("a.zip/3.zip/x.xml") + limite_a,
                       "pulado",
                       "pulado",
                       "\"" + S("b.zip/grande.xml") +
                           "\" passa de 4500 bytes depois de descompactado, mais que o aceito para "
                           "um membro de arquivo compactado, e não foi lido.",
                       "2",
                       "2900",
                       "\"" + S("c.zip/n2.zip/d.xml") + limite_c,
                       "pulado",
                       "\"" + S("c.zip/n4.zip") + limite_c,
                       "pulado",
                   }));
}

// In a solid 7z, passing a member that is no document decompresses it: its
// size counts for the archive's limit, and a member past the limit is not
// reached (nothing decompressed to reach it).
TEST(Listagem, LimiteDeUmSolidoContaOsMembrosPassados) {
  LimitesDaListagem limites;
  limites.PorArquivo = 10000;
  PastaTemporaria pasta;
  Gravar(pasta / "s.7z", testes::Montar7z({{"a.xml", Aleatorios(3000)},
                                           {"enchimento.pdf", std::string(20000, 'x')},
                                           {"b.xml", Aleatorios(3000)}},
                                          "lzma2"));
  const Listagem listagem = ListarDocumentos(pasta.Texto(), true, limites);
  EXPECT_EQ(Resumo(listagem),
            (std::vector<std::string>{"M " + S("s.7z/a.xml"), "M " + S("s.7z/b.xml")}));
  for (unsigned threads : {1u, 3u}) {
    std::vector<std::string> lidos;
    for (const ConteudoDoMembro& c : LerTodos(listagem, threads)) {
      lidos.push_back(c.Falhou ? c.Erro : std::to_string(c.Bytes.size()));
    }
    EXPECT_EQ(lidos, (std::vector<std::string>{
                         "3000",
                         "\"" + S("s.7z/b.xml") +
                             "\" não foi lido: o arquivo compactado \"s.7z\" passa de 10000 "
                             "bytes descompactados, o limite de um arquivo compactado, e o "
                             "restante dele também não foi lido.",
                     }));
  }
}

TEST(Listagem, ArquivoQueSeInterrompeNaLeituraDaUmaMensagemEPulaORestante) {
  PastaTemporaria pasta;
  // Listed whole, then cut inside the second member's data (a copy still
  // being written).
  const std::string zip = testes::MontarZip(
      {{"1.xml", Aleatorios(4000)}, {"2.xml", Aleatorios(4000)}, {"3.xml", Aleatorios(4000)}});
  Gravar(pasta / "t.zip", zip);
  // A solid 7z whose compressed data is spoiled halfway.
  std::string sete = testes::Montar7z(
      {{"a.xml", std::string(3000, 'a')}, {"b.xml", Aleatorios(3000)}, {"c.xml", "c"}});
  // A 7z file starts with a header of 32 bytes, so this byte is the 200th after it. The 3000 equal
  // letters of a.xml shrink to far less than that, which puts the change in b.xml's random part.
  sete[32 + 200] = static_cast<char>(sete[32 + 200] ^ 0x55);
  Gravar(pasta / "s.7z", sete);
  // The listing must come before the cut. Done after it, t.zip would be refused whole, as
  // c-truncado.zip is, and no member would be left to fail during reading.
  const Listagem listagem = ListarDocumentos(pasta.Texto(), true);
  // The first "2.xml" is its local header, so the cut leaves 1.xml complete and about half of the
  // 4000 bytes of 2.xml.
  Gravar(pasta / "t.zip", zip.substr(0, zip.find("2.xml") + 2000));
  std::vector<std::string> lidos;
  for (const ConteudoDoMembro& c : LerTodos(listagem)) {
    lidos.push_back(!c.Falhou        ? std::to_string(c.Bytes.size())
                    : c.Erro.empty() ? "pulado"
                                     : c.Erro);
  }
  // The 7z's spoiled byte is in b.xml's part of the deflate stream: its
  // checksum fails, the others read. The ZIP's message is on the member
  // where the data ends.
  const auto danificado = [](const std::string& nome) {
    // This wording is for one bad member among readable ones. It differs from the t.zip message,
    // which also speaks for the rest of the archive, since nothing after the cut can be reached.
    return "\"" + S(nome) + "\" está danificado dentro do arquivo compactado e não foi lido.";
  };
  EXPECT_EQ(lidos,
            (std::vector<std::string>{
                "3000",
                danificado("s.7z/b.xml"),
                "1",
                "4000",
                "\"" + S("t.zip/2.xml") +
                    "\" não foi lido: o arquivo compactado \"t.zip\" está danificado ou "
                    "incompleto a partir dele, e o restante do arquivo compactado também não "
                    "foi lido.",
                "pulado",
            }));
}

TEST(LeituraDeMembros, ArquivoForaDaOrdemDaListagemLidoPorVariasThreads) {
  // Members stored in the reverse of the listing's order, and shuffled:
  // more than the members kept ahead, so the archive is read again from its
  // start, and every member still comes out right.
  std::vector<MembroDeTeste> membros;
  // The number goes into both name and content, so a member handed out under the wrong name is
  // caught. Zero padding makes name order equal number order, and the tail of 0 to 96 letters
  // varies the sizes. With i = 500 the name is p2/0500.xml.
  for (int i = 0; i < 1500; ++i) {
    char nome[32];
    std::snprintf(nome, sizeof nome, "p%d/%04d.xml", i % 3, i);
    membros.push_back({nome, "conteúdo " + std::to_string(i) + std::string(i % 97, 'x')});
  }
  std::vector<MembroDeTeste> reverso(membros.rbegin(), membros.rend());
  std::vector<MembroDeTeste> embaralhado = membros;
  std::shuffle(embaralhado.begin(), embaralhado.end(), std::mt19937(11));
  // The first 300 of the reversed list are numbers 1499 down to 1200, so the 7z is out of listing
  // order as well.
  std::vector<MembroDeTeste> poucos(reverso.begin(), reverso.begin() + 300);
  PastaTemporaria pasta;
  Gravar(pasta / "a-reverso.zip", testes::MontarZip(reverso));
  Gravar(pasta / "b-embaralhado.zip", testes::MontarZip(embaralhado));
  Gravar(pasta / "c-reverso.7z", testes::Montar7z(poucos));

  const Listagem listagem = ListarDocumentos(pasta.Texto(), true);
  ASSERT_EQ(listagem.Entradas.size(), 1500u + 1500u + 300u);
  std::map<std::string, std::string> esperado;
  // The expected map comes from the unshuffled list: the order of storage must not show in what is
  // read.
  for (const char* arquivo : {"a-reverso.zip/", "b-embaralhado.zip/"}) {
    for (const MembroDeTeste& m : membros) esperado[S(arquivo + m.Nome)] = m.Conteudo;
  }
  for (const MembroDeTeste& m : poucos) esperado[S("c-reverso.7z/" + m.Nome)] = m.Conteudo;
  const std::vector<ConteudoDoMembro> lidos = LerTodos(listagem, 4);
  std::map<std::string, std::string> obtido;
  for (std::size_t i = 0; i < lidos.size(); ++i) {
    obtido[listagem.Entradas[i].Nome] =
        lidos[i].Falhou ? "(erro) " + lidos[i].Erro : lidos[i].Bytes;
  }
  EXPECT_EQ(obtido, esperado);
  // Listing order inside each archive: p0/…, p1/…, p2/…, each by name.
  EXPECT_EQ(listagem.Entradas[0].Nome, S("a-reverso.zip/p0/0000.xml"));
  // p0 holds the multiples of 3 from 0 to 1497, which are 500 members at indexes 0 to 499, so
  // index 500 is the first of p1.
  EXPECT_EQ(listagem.Entradas[500].Nome, S("a-reverso.zip/p1/0001.xml"));

  // An entry asked for again is decompressed again.
  LeituraDeMembros leitura(listagem);
  // A new reader starts in the middle of the listing, at p0/0021.xml, without the entries before
  // it having been asked for. The second call checks that handing out a member does not use it up.
  EXPECT_EQ(leitura.Ler(7).Bytes, lidos[7].Bytes);
  EXPECT_EQ(leitura.Ler(7).Bytes, lidos[7].Bytes);
}

#ifndef _WIN32
TEST(Listagem, LinksSaoSeguidosECiclosRecusados) {
  PastaTemporaria raiz;
  const std::string pasta = raiz / "notas";
  Gravar(raiz / "fora/f.xml", "fora");
  Gravar(raiz / "fora.zip", testes::MontarZip({{"z.xml", "zip de fora"}}));
  Gravar(pasta + "/a/b/c.xml", "c");
  fs::create_directory_symlink(raiz / "fora", pasta + "/atalho");      // a folder elsewhere
  fs::create_symlink(raiz / "fora/f.xml", pasta + "/nota-link.xml");   // a file
  fs::create_symlink(raiz / "fora.zip", pasta + "/compactado.zip");    // an archive
  // While a/b is being walked, a is still open above it, so following this link would go round for
  // ever; it is refused at that point. What counts is the folder reached, not the path it was
  // reached by.
  fs::create_directory_symlink(pasta + "/a", pasta + "/a/b/de-novo");  // an ancestor: a loop
  fs::create_directory_symlink(pasta + "/a/b", pasta + "/irmã");       // no loop: walked again
  // Three dangling links, three outcomes. The .zip must be opened to be listed, so it is refused
  // at once; the .xml is listed by name like any file; the one with no extension matches nothing
  // and is left out.
  fs::create_symlink(raiz / "nada", pasta + "/quebrado.zip");          // dangling
  fs::create_symlink(raiz / "nada", pasta + "/quebrado.xml");
  fs::create_symlink(raiz / "nada", pasta + "/quebrado");

  const Listagem listagem = ListarDocumentos(pasta, true);
  EXPECT_EQ(
      Resumo(listagem),
      (std::vector<std::string>{
          "A a/b/c.xml",
          "R a/b/de-novo | A pasta \"a/b/de-novo\" leva de volta a uma pasta que a contém (um "
          "ciclo de links) e não foi lida.",
          "A atalho/f.xml",
          "M compactado.zip/z.xml",
          // irmã is a/b seen again (no loop: a/b is not being walked then);
          // irmã/de-novo is a, and its b is irmã itself.
          "A irmã/c.xml",
          "R irmã/de-novo/b | A pasta \"irmã/de-novo/b\" leva de volta a uma pasta que a "
          "contém (um ciclo de links) e não foi lida.",
          "A nota-link.xml",
          "A quebrado.xml",
          "R quebrado.zip | O arquivo compactado \"quebrado.zip\" não existe.",
      }));
  // Index 3 is the linked archive: its member must also be readable through the link, not just
  // listed.
  EXPECT_EQ(Conteudos(listagem, LerTodos(listagem))[3], "compactado.zip/z.xml: zip de fora");
}

// `listar` run as the user nobody when the test runs as root (root reads a
// folder whatever its permissions), in a child process; its lines come
// back through a pipe.
std::vector<std::string> ComoUsuarioComum(const std::function<std::vector<std::string>()>& listar) {
  // An ordinary user is already bound by the permissions, so no child is needed. The failures
  // below come back as a single line of text, which then shows up in the test's comparison.
  if (::geteuid() != 0) return listar();
  const passwd* ninguem = ::getpwnam("nobody");
  if (ninguem == nullptr) return {"sem o usuário nobody"};
  int canal[2];
  if (::pipe(canal) != 0) return {"pipe"};
  const pid_t filho = ::fork();
  if (filho == 0) {
    ::close(canal[0]);
    // The order matters: groups and group id go first, because after setuid the process no longer
    // has the right to change them. If any step fails the child exits with 1, so the listing is
    // not run with root's powers by mistake.
    if (::setgroups(0, nullptr) != 0 || ::setgid(ninguem->pw_gid) != 0 ||
        ::setuid(ninguem->pw_uid) != 0) {
      ::_exit(1);
    }
    // The child shares no memory with the parent after the fork, so the result has to travel as
    // text, one line per entry. It leaves through _exit, which skips the exit handlers and output
    // buffers copied from the test program.
    std::string texto;
    for (const std::string& linha : listar()) texto += linha + "\n";
    const bool escrito =
        ::write(canal[1], texto.data(), texto.size()) == static_cast<ssize_t>(texto.size());
    ::_exit(escrito ? 0 : 1);
  }
  ::close(canal[1]);
  std::string texto;
  char bloco[4096];
  // read returns 0 only once no write end is left open, which is why the parent closes its own
  // before this loop. Reading comes before waitpid because a child with more text than the pipe
  // holds would block in write while the parent waited for it.
  for (ssize_t n; (n = ::read(canal[0], bloco, sizeof bloco)) > 0;) texto.append(bloco, n);
  ::close(canal[0]);
  int status = 0;
  ::waitpid(filho, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"o processo filho falhou"};
  std::vector<std::string> linhas;
  // Each line was sent with its own '\n', so the loop ends after the last one without adding an
  // empty entry, and empty text gives no lines.
  for (std::size_t inicio = 0, fim; (fim = texto.find('\n', inicio)) != std::string::npos;
       inicio = fim + 1) {
    linhas.push_back(texto.substr(inicio, fim - inicio));
  }
  return linhas;
}

TEST(Listagem, PastaQueNaoSePodeLerDaUmaMensagem) {
  PastaTemporaria raiz;
  const std::string pasta = raiz / "notas";
  Gravar(pasta + "/a.xml", "a");
  Gravar(pasta + "/fechada/b.xml", "b");
  Gravar(pasta + "/z.xml", "z");
  // The temporary folder is the owner's alone; nobody must reach inside.
  fs::permissions(raiz.Caminho(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(pasta + "/fechada", fs::perms::none);
  const std::vector<std::string> resumo =
      ComoUsuarioComum([&] { return Resumo(ListarDocumentos(pasta, true)); });
  fs::permissions(pasta + "/fechada", fs::perms::owner_all);
  EXPECT_EQ(resumo, (std::vector<std::string>{
                        "A a.xml",
                        "R fechada | Não foi possível ler a pasta \"fechada\": permissão negada.",
                        "A z.xml",
                    }));
}

// A sub-folder past the system's limit for a path: said, not skipped in
// silence (made and removed step by step, as no call takes its whole path).
TEST(Listagem, EntradaDeCaminhoLongoDemaisEhDita) {
  PastaTemporaria raiz;
  const std::string pasta = raiz / "notas";
  Gravar(pasta + "/a.xml", "a");
  const std::string nivel(200, 'p');
  const std::string antes = TextoDoCaminho(fs::current_path());
  fs::current_path(CaminhoDoSistema(pasta));
  std::size_t comprimento = pasta.size();
  int niveis = 0;
  for (; comprimento < 4200; comprimento += nivel.size() + 1, ++niveis) {
    ASSERT_EQ(::mkdir(nivel.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(nivel.c_str()), 0);
  }
  fs::current_path(CaminhoDoSistema(antes));
  const Listagem listagem = ListarDocumentos(pasta, true);
  ASSERT_EQ(listagem.Entradas.size(), 2u);
  EXPECT_EQ(listagem.Entradas[0].Nome, "a.xml");
  const EntradaListada& longa = listagem.Entradas[1];
  EXPECT_EQ(longa.Leitura, EntradaListada::Tipo::Recusada);
  EXPECT_EQ(longa.Natureza, EntradaListada::Item::Pasta);
  EXPECT_NE(longa.Erro.find(": o nome é longo demais; se for uma pasta, os documentos dela não "
                            "foram lidos."),
            std::string::npos)
      << longa.Erro;
  EXPECT_EQ(std::system(("rm -rf '" + pasta + "/" + nivel + "'").c_str()), 0);
}
#endif

// The members of a ZIP's directory patched where `nome` is: `mudar` gets the
// central directory entry's bytes.
std::string MudarNoDiretorio(std::string zip, const std::string& nome,
                             const std::function<void(char*)>& mudar) {
  for (std::size_t i = 0; (i = zip.find("PK\x01\x02", i)) != std::string::npos; ++i) {
    if (zip.compare(i + 46, nome.size(), nome) == 0) mudar(zip.data() + i);
  }
  return zip;
}

void Gravar32(char* onde, std::uint32_t valor) {
  for (int k = 0; k < 4; ++k) onde[k] = static_cast<char>((valor >> (8 * k)) & 0xFF);
}

// What vanished without a word before: a member named as a document that is
// a link, members past the archive's count, a member whose directory entry
// points at another's data. Each is said once; the rest is read.
TEST(Listagem, MembrosQueNaoSeLeemSaoDitos) {
  PastaTemporaria pasta;
  std::vector<MembroDeTeste> cinco;
  for (int i = 1; i <= 5; ++i)
    cinco.push_back({std::to_string(i) + ".xml", "n" + std::to_string(i)});
  Gravar(pasta / "a-muitos.zip", testes::MontarZip(cinco));
  // Made by Unix, mode 0120777: a symbolic link.
  Gravar(pasta / "b-link.zip",
         MudarNoDiretorio(testes::MontarZip({{"link.xml", "/etc/passwd"}, {"ok.xml", "ok"}}),
                          "link.xml", [](char* e) {
                            e[5] = 3;
                            Gravar32(e + 38, 0120777u << 16);
                          }));
  // y.xml's entry points at x.xml's local header.
  Gravar(pasta / "c-mesmo-lugar.zip",
         MudarNoDiretorio(testes::MontarZip({{"x.xml", "xis"}, {"y.xml", "ípsilon"}}), "y.xml",
                          [](char* e) { Gravar32(e + 42, 0); }));
  LimitesDaListagem limites;
  limites.MembrosPorArquivo = 3;
  const Listagem listagem = ListarDocumentos(pasta.Texto(), true, limites);
  EXPECT_EQ(Resumo(listagem),
            (std::vector<std::string>{
                "M " + S("a-muitos.zip/1.xml"),
                "M " + S("a-muitos.zip/2.xml"),
                "M " + S("a-muitos.zip/3.xml"),
                "R a-muitos.zip | O arquivo compactado \"a-muitos.zip\" tem mais de 3 membros, o "
                "limite de um arquivo compactado, e os membros depois desse limite não foram "
                "lidos.",
                "R " + S("b-link.zip/link.xml") + " | \"" + S("b-link.zip/link.xml") +
                    "\" não é um arquivo comum dentro do arquivo compactado (é um link ou outro "
                    "tipo de entrada) e não foi lido.",
                "M " + S("b-link.zip/ok.xml"),
                "M " + S("c-mesmo-lugar.zip/x.xml"),
                "M " + S("c-mesmo-lugar.zip/y.xml"),
            }));
  EXPECT_EQ(Conteudos(listagem, LerTodos(listagem, 3)),
            (std::vector<std::string>{
                S("a-muitos.zip/1.xml") + ": n1",
                S("a-muitos.zip/2.xml") + ": n2",
                S("a-muitos.zip/3.xml") + ": n3",
                "a-muitos.zip: (erro) O arquivo compactado \"a-muitos.zip\" tem mais de 3 membros, "
                "o limite de um arquivo compactado, e os membros depois desse limite não foram "
                "lidos.",
                S("b-link.zip/link.xml") + ": (erro) \"" + S("b-link.zip/link.xml") +
                    "\" não é um arquivo comum dentro do arquivo compactado (é um link ou outro "
                    "tipo de entrada) e não foi lido.",
                S("b-link.zip/ok.xml") + ": ok",
                S("c-mesmo-lugar.zip/x.xml") + ": xis",
                S("c-mesmo-lugar.zip/y.xml") + ": (erro) \"" + S("c-mesmo-lugar.zip/y.xml") +
                    "\" está danificado dentro do arquivo compactado e não foi lido.",
            }));
}

// libarchive ends the whole process (exit 1) when a name it cannot convert
// meets an ENOMEM in errno, even one left there by something earlier (an
// allocation of gigabytes a hostile archive's header asked for, refused on
// a machine with less memory). The header is read with its name refused.
TEST(LeitorCompactado, NomeQueNaoSeConverteDepoisDeFaltarMemoriaNaoEncerraOPrograma) {
  for (const bool em_disco : {false, true}) {
    SCOPED_TRACE(em_disco ? "em disco" : "na memória");
    PastaTemporaria pasta;
    const std::string rar = testes::MontarRar5({{"ok.xml", "ok"}, {"\xff\xfe.xml", "x"}});
    Gravar(pasta / "a.rar", rar);
    LeitorCompactado leitor;
    ASSERT_EQ(em_disco ? leitor.AbrirArquivo(pasta / "a.rar")
                       : leitor.AbrirBytes(std::make_shared<const std::string>(rar)),
              PassoCompactado::Ok);
    MembroCompactado membro;
    errno = ENOMEM;
    ASSERT_EQ(leitor.Proximo(membro), PassoCompactado::Ok);
    EXPECT_EQ(membro.Caminho, "ok.xml");
    std::string bytes;
    errno = ENOMEM;
    EXPECT_EQ(leitor.Ler(bytes, 100), PassoCompactado::Ok);
    EXPECT_EQ(bytes, "ok");
    errno = ENOMEM;
    EXPECT_NE(leitor.Proximo(membro), PassoCompactado::FalhaDoArquivo);
    EXPECT_FALSE(membro.NomeLegivel);
  }
}

}  // namespace
}  // namespace tavolux
