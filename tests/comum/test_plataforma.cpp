// The operating system's operations as the program uses them, on whichever
// system the test runs: Linux in the normal test run, Windows under Wine
// (scripts/testar-windows). Names with accents travel as UTF-8 and must come
// back unchanged; files are read and replaced byte for byte.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "comum/Plataforma.h"

namespace tavolux {
namespace {

namespace fs = std::filesystem;

// A new folder with an accented name under the system's temporary folder,
// removed with the object; its UTF-8 path ends with a separator.
class PastaComAcento {
 public:
  PastaComAcento() {
    const auto marca = std::chrono::steady_clock::now().time_since_epoch().count();
    caminho_ =
        fs::temp_directory_path() / CaminhoDoSistema("tavolux Março ação " + std::to_string(marca));
    fs::create_directories(caminho_);
  }
  ~PastaComAcento() {
    std::error_code ec;
    fs::remove_all(caminho_, ec);
  }
  std::string Texto() const { return PastaComSeparador(TextoDoCaminho(caminho_)); }
  std::string operator/(const std::string& nome) const { return Texto() + nome; }

 private:
  fs::path caminho_;
};

void Gravar(const std::string& caminho, const std::string& bytes) {
  std::ofstream(CaminhoDoSistema(caminho), std::ios::binary) << bytes;
}

std::string Ler(const std::string& caminho) {
  std::ifstream arquivo(CaminhoDoSistema(caminho), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(arquivo), {});
}

std::vector<std::string> Ordenados(std::vector<std::string> nomes) {
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

TEST(Plataforma, ListaNomesComAcentoPastasEOcultos) {
  PastaComAcento pasta;
  Gravar(pasta / "nota-ação.xml", "x");
  Gravar(pasta / ".oculta.XML", "x");
  Gravar(pasta / "Março.txt", "x");
  fs::create_directory(CaminhoDoSistema(pasta / "sub pasta é.xml"));
  EXPECT_EQ(
      Ordenados(ListarPasta(pasta.Texto())),
      (std::vector<std::string>{".oculta.XML", "Março.txt", "nota-ação.xml", "sub pasta é.xml"}));
  EXPECT_TRUE(ListarPasta(pasta / "não existe").empty());
}

TEST(Plataforma, LeOsBytesComoEstaoNoDisco) {
  // CR LF stays CR LF and byte 0x1A is no end of file (text mode would
  // change both).
  PastaComAcento pasta;
  const std::string bytes(
      "a\r\nb\x1A"
      "c\0d\n",
      8);
  const std::string caminho = pasta / "dados ação.xml";
  Gravar(caminho, bytes);

  InfoDeArquivo info;
  ASSERT_EQ(ConsultarCaminho(caminho, info), 0);
  EXPECT_EQ(info.Tipo, TipoDeArquivo::Comum);
  EXPECT_EQ(info.Tamanho, 8);

  ArquivoParaLer arquivo;
  ASSERT_EQ(arquivo.Abrir(caminho), 0);
  ASSERT_EQ(arquivo.Consultar(info), 0);
  EXPECT_EQ(info.Tamanho, 8);
  arquivo.LeiturasComEspera();
  std::string lido(16, '\0');
  const long long n = arquivo.Ler(lido.data(), lido.size());
  ASSERT_EQ(n, 8);
  lido.resize(8);
  EXPECT_EQ(lido, bytes);
  EXPECT_EQ(arquivo.Ler(lido.data(), lido.size()), 0);

  ASSERT_EQ(ConsultarCaminho(pasta.Texto(), info), 0);
  EXPECT_EQ(info.Tipo, TipoDeArquivo::Pasta);
  EXPECT_EQ(ConsultarCaminho(pasta / "nada.xml", info), ENOENT);
  ArquivoParaLer ausente;
  EXPECT_EQ(ausente.Abrir(pasta / "nada.xml"), ENOENT);
}

TEST(Plataforma, PastaIlegivelIdentidadeEPosicao) {
  PastaComAcento pasta;
  const std::string sub = pasta / "ação";
  fs::create_directory(CaminhoDoSistema(sub));
  // An empty folder and one that is not there are told apart.
  int erro = -1;
  EXPECT_TRUE(ListarPasta(sub, &erro).empty());
  EXPECT_EQ(erro, 0);
  EXPECT_TRUE(ListarPasta(pasta / "não existe", &erro).empty());
  EXPECT_EQ(erro, ENOENT);

  // The same folder by two paths has one identity; another folder not.
  IdentidadeDeArquivo raiz, de_volta, outra;
  ASSERT_EQ(IdentificarArquivo(pasta.Texto(), raiz), 0);
  ASSERT_EQ(IdentificarArquivo(PastaComSeparador(sub) + "..", de_volta), 0);
  ASSERT_EQ(IdentificarArquivo(sub, outra), 0);
  EXPECT_EQ(raiz, de_volta);
  EXPECT_FALSE(raiz == outra);
  EXPECT_EQ(IdentificarArquivo(pasta / "não existe", outra), ENOENT);

  Gravar(pasta / "dados.bin", "0123456789");
  ArquivoParaLer arquivo;
  ASSERT_EQ(arquivo.Abrir(pasta / "dados.bin"), 0);
  std::string lido(3, '\0');
  EXPECT_EQ(arquivo.Posicionar(-3, SEEK_END), 7);
  EXPECT_EQ(arquivo.Ler(lido.data(), 3), 3);
  EXPECT_EQ(lido, "789");
  EXPECT_EQ(arquivo.Posicionar(2, SEEK_SET), 2);
  EXPECT_EQ(arquivo.Posicionar(1, SEEK_CUR), 3);
  EXPECT_EQ(arquivo.Ler(lido.data(), 3), 3);
  EXPECT_EQ(lido, "345");
}

TEST(Plataforma, CriaTemporarioUnicoESubstituiOAlvo) {
  PastaComAcento pasta;
  const std::string alvo = pasta / "relatório.xlsx";
  Gravar(alvo, "antigo");

  std::string primeiro = pasta / ".tmp-";
  std::string segundo = primeiro;
  ArquivoReservado reserva_primeiro, reserva_segundo;
  ASSERT_EQ(reserva_primeiro.Criar(primeiro), 0);
  ASSERT_EQ(reserva_segundo.Criar(segundo), 0);
  EXPECT_NE(primeiro, segundo);
  EXPECT_EQ(primeiro.rfind(pasta / ".tmp-", 0), 0u);
  EXPECT_EQ(Ler(primeiro), "");

  // The target exists: it is replaced all the same, held or not, and the new
  // file leaves its temporary name.
  Gravar(primeiro, "novo");
  ASSERT_EQ(GravarNoDisco(primeiro), 0);
  ASSERT_EQ(SubstituirArquivo(primeiro, alvo), 0);
  EXPECT_EQ(Ler(alvo), "novo");
  EXPECT_FALSE(fs::exists(CaminhoDoSistema(primeiro)));

  // Removed while held; on Windows the name goes once it is let go.
  EXPECT_EQ(RemoverArquivo(segundo), 0);
  reserva_primeiro.Soltar();
  reserva_segundo.Soltar();
  EXPECT_EQ(RemoverArquivo(segundo), ENOENT);
  EXPECT_EQ(Ordenados(ListarPasta(pasta.Texto())), std::vector<std::string>{"relatório.xlsx"});

  std::string sem_pasta = pasta / "não existe" + "/x.tmp-";
  ArquivoReservado sem_lugar;
  EXPECT_EQ(sem_lugar.Criar(sem_pasta), ENOENT);
}

// A held file is in use for every other opener, in this process too, until
// it is let go or its object ends; then it counts as abandoned. Only regular
// files are removed so.
TEST(Plataforma, ArquivoReservadoSoSaiQuandoAbandonado) {
  PastaComAcento pasta;
  std::string caminho = pasta / ".tmp-";
  auto reserva = std::make_unique<ArquivoReservado>();
  ASSERT_EQ(reserva->Criar(caminho), 0);
  // Written through other opens while held, as the save does.
  Gravar(caminho, "linhas");
  EXPECT_EQ(Ler(caminho), "linhas");
  EXPECT_EQ(RemoverSeAbandonado(caminho), EBUSY);
  EXPECT_EQ(Ler(caminho), "linhas");
  reserva->Soltar();
  EXPECT_EQ(RemoverSeAbandonado(caminho), 0);
  EXPECT_FALSE(fs::exists(CaminhoDoSistema(caminho)));
  EXPECT_EQ(RemoverSeAbandonado(caminho), ENOENT);

  std::string outro = pasta / ".tmp-";
  ASSERT_EQ(reserva->Criar(outro), 0);
  EXPECT_EQ(RemoverSeAbandonado(outro), EBUSY);
  reserva.reset();
  EXPECT_EQ(RemoverSeAbandonado(outro), 0);

  // A file never held is free; a folder is not removed.
  Gravar(pasta / "solto", "x");
  EXPECT_EQ(RemoverSeAbandonado(pasta / "solto"), 0);
  fs::create_directory(CaminhoDoSistema(pasta / "pasta"));
  EXPECT_NE(RemoverSeAbandonado(pasta / "pasta"), 0);
  EXPECT_TRUE(fs::is_directory(CaminhoDoSistema(pasta / "pasta")));
#ifndef _WIN32
  // A link is not followed: neither it nor what it leads to goes.
  Gravar(pasta / "alvo", "x");
  fs::create_symlink(CaminhoDoSistema(pasta / "alvo"), CaminhoDoSistema(pasta / "link"));
  EXPECT_NE(RemoverSeAbandonado(pasta / "link"), 0);
  EXPECT_TRUE(fs::is_symlink(CaminhoDoSistema(pasta / "link")));
  EXPECT_EQ(Ler(pasta / "alvo"), "x");
#endif
}

#ifndef _WIN32
// Silencing needs no new descriptor: a library complains most when the
// process has none left ("Too many open files"), and its line must not reach
// the user then either. Standard error comes back afterwards, and nested
// silences end with the outer one.
TEST(Plataforma, SaidaDeErroSilenciadaSemDescritorLivre) {
  testing::internal::CaptureStderr();
  struct rlimit antes {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &antes), 0);
  // Every descriptor from the lowest free one on is refused.
  const int livre = ::dup(0);
  ASSERT_GE(livre, 0);
  ::close(livre);
  struct rlimit esgotado = antes;
  esgotado.rlim_cur = static_cast<rlim_t>(livre);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &esgotado), 0);
  int sem_descritor = 0;
  {
    const SaidaDeErroSilenciada calada;
    {
      const SaidaDeErroSilenciada de_novo;
      std::fputs("[ERROR] workbook_close(): Too many open files\n", stderr);
    }
    std::fputs("ainda calada\n", stderr);
    sem_descritor = ::open("/dev/null", O_RDONLY) < 0 ? errno : 0;
  }
  std::fputs("de volta\n", stderr);
  ::setrlimit(RLIMIT_NOFILE, &antes);
  EXPECT_EQ(sem_descritor, EMFILE);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "de volta\n");
}
#endif

TEST(Plataforma, SeparadoresDeUmLocaleNomeado) {
  // Named as the environment names it, on either system.
  const std::optional<Separadores> pt = SeparadoresDoSistema("pt_BR.UTF-8");
  if (!pt) GTEST_SKIP() << "o sistema não conhece pt_BR; rode scripts/bootstrap";
  EXPECT_EQ(pt->Decimal, ",");
  EXPECT_EQ(pt->Grupo, ".");
  const std::optional<Separadores> en = SeparadoresDoSistema("en_US.UTF-8");
  if (en) {
    EXPECT_EQ(en->Decimal, ".");
    EXPECT_EQ(en->Grupo, ",");
  }
}

// The process locale for numbers set to a decimal-comma one while alive.
class NumerosComVirgula {
 public:
  NumerosComVirgula() : anterior_(std::setlocale(LC_NUMERIC, nullptr)) {
    // The first name is glibc's, the second the Windows C library's.
    for (const char* nome : {"pt_BR.UTF-8", "Portuguese_Brazil"}) {
      if (std::setlocale(LC_NUMERIC, nome) != nullptr) {
        ativo_ = true;
        break;
      }
    }
  }
  ~NumerosComVirgula() { std::setlocale(LC_NUMERIC, anterior_.c_str()); }
  bool Ativo() const { return ativo_; }

 private:
  std::string anterior_;
  bool ativo_ = false;
};

std::string Impresso(double valor) {
  char texto[32];
  std::snprintf(texto, sizeof texto, "%.2f", valor);
  return texto;
}

TEST(Plataforma, NumerosNoPadraoCEnquantoVivo) {
  NumerosComVirgula virgula;
  if (!virgula.Ativo()) GTEST_SKIP() << "sem locale pt_BR; rode scripts/bootstrap";
  ASSERT_EQ(Impresso(3667.18), "3667,18");
  {
    const NumerosNoPadraoC c;
    ASSERT_TRUE(c.Ativo());
    EXPECT_EQ(Impresso(3667.18), "3667.18");
    {
      // Nested, as the save's threads take it.
      const NumerosNoPadraoC de_novo;
      EXPECT_EQ(Impresso(0.5), "0.50");
    }
    EXPECT_EQ(Impresso(0.5), "0.50");
  }
  EXPECT_EQ(Impresso(3667.18), "3667,18");
}

}  // namespace
}  // namespace tavolux
