// The listing and the reading of members on libarchive's own test archives:
// hostile files its authors keep, found in the user's cache where
// scripts/lib/testes-libarchive decodes them from Debian's source package
// (scripts/bootstrap fetches them; TAVOLUX_TESTES_LIBARCHIVE is that folder).
// Without them the tests fail and say how to get them.
//
// Each archive is listed and read in a child process, beside a good note in
// the same folder, as a run does; the parent watches the child's memory and
// time and kills it past a bound, so a listing that never ends fails here
// in bounded time instead of taking the machine's memory.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/LeituraDeMembros.h"
#include "app/Listagem.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

namespace fs = std::filesystem;

// What the child saw, or why it was stopped.
struct Desfecho {
  std::string Parada;  // empty when the child ended on its own with exit 0
  std::size_t Entradas = 0;
  bool NotaBoaLida = false;
  std::vector<std::string> Mensagens;  // every message the run would show
  std::int64_t PicoKb = 0;             // the child's peak resident memory seen
  double Segundos = 0;
};

// The child's resident memory in kB (0 when /proc does not say).
std::int64_t MemoriaResidenteKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string linha;
  while (std::getline(status, linha)) {
    if (linha.rfind("VmRSS:", 0) == 0) return std::stoll(linha.substr(6));
  }
  return 0;
}

// Lists the folder `pasta` with sub-folders and archives and reads every
// entry, in a child process: past `limite_kb` of resident memory or
// `limite_s` seconds the child is killed and Parada says which.
Desfecho ListarNumFilho(const std::string& pasta, std::int64_t limite_kb, double limite_s) {
  Desfecho desfecho;
  int canal[2];
  if (::pipe(canal) != 0) {
    desfecho.Parada = "pipe";
    return desfecho;
  }
  const auto inicio = std::chrono::steady_clock::now();
  const pid_t filho = ::fork();
  if (filho == 0) {
    ::close(canal[0]);
    const Listagem listagem = ListarDocumentos(pasta, true);
    LeituraDeMembros leitura(listagem);
    std::ostringstream saida;
    saida << "entradas " << listagem.Entradas.size() << "\n";
    for (std::size_t i = 0; i < listagem.Entradas.size(); ++i) {
      const EntradaListada& e = listagem.Entradas[i];
      std::string mensagem;
      if (e.Leitura == EntradaListada::Tipo::Recusada) {
        mensagem = e.Erro;
      } else if (e.Leitura == EntradaListada::Tipo::Membro) {
        const ConteudoDoMembro conteudo = leitura.Ler(i);
        if (conteudo.Falhou) mensagem = conteudo.Erro;
      } else if (e.Nome == "boa.xml" && testes::LerArquivo(e.CaminhoNoDisco()) == "<boa/>") {
        saida << "boa\n";
      }
      if (mensagem.empty()) continue;
      for (char& c : mensagem) {
        if (c == '\n') c = ' ';
      }
      saida << "mensagem " << mensagem << "\n";
    }
    const std::string texto = saida.str();
    std::size_t escrito = 0;
    while (escrito < texto.size()) {
      const ssize_t n = ::write(canal[1], texto.data() + escrito, texto.size() - escrito);
      if (n <= 0) ::_exit(1);
      escrito += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(canal[1]);
  if (filho < 0) {
    ::close(canal[0]);
    desfecho.Parada = "fork";
    return desfecho;
  }
  std::string texto;
  int status = 0;
  bool terminou = false;
  while (!terminou) {
    // The child's lines are taken as they come, so it never waits on a full
    // pipe; between them its memory and time are checked.
    pollfd espera{canal[0], POLLIN, 0};
    if (::poll(&espera, 1, 20) > 0) {
      char bloco[4096];
      const ssize_t n = ::read(canal[0], bloco, sizeof bloco);
      if (n > 0) texto.append(bloco, static_cast<std::size_t>(n));
    }
    terminou = ::waitpid(filho, &status, WNOHANG) == filho;
    if (terminou) break;
    const std::int64_t kb = MemoriaResidenteKb(filho);
    if (kb > desfecho.PicoKb) desfecho.PicoKb = kb;
    desfecho.Segundos =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    if (kb > limite_kb || desfecho.Segundos > limite_s) {
      ::kill(filho, SIGKILL);
      ::waitpid(filho, &status, 0);
      desfecho.Parada = kb > limite_kb
                            ? "passou de " + std::to_string(limite_kb / 1024) +
                                  " MB de memória em " + std::to_string(desfecho.Segundos) + " s"
                            : "passou de " + std::to_string(limite_s) + " s";
      ::close(canal[0]);
      return desfecho;
    }
  }
  // What the child wrote before it ended.
  char bloco[4096];
  for (ssize_t n; (n = ::read(canal[0], bloco, sizeof bloco)) > 0;) {
    texto.append(bloco, static_cast<std::size_t>(n));
  }
  ::close(canal[0]);
  desfecho.Segundos =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    desfecho.Parada =
        WIFSIGNALED(status)
            ? "o processo filho morreu com o sinal " + std::to_string(WTERMSIG(status))
            : "o processo filho saiu com o código " + std::to_string(WEXITSTATUS(status));
    return desfecho;
  }
  std::istringstream linhas(texto);
  for (std::string linha; std::getline(linhas, linha);) {
    if (linha.rfind("entradas ", 0) == 0) desfecho.Entradas = std::stoull(linha.substr(9));
    if (linha == "boa") desfecho.NotaBoaLida = true;
    if (linha.rfind("mensagem ", 0) == 0) desfecho.Mensagens.push_back(linha.substr(9));
  }
  return desfecho;
}

// The folder of the decoded archives, or a failure saying how to get it.
::testing::AssertionResult PastaDosTestes(std::string& pasta) {
  pasta = TAVOLUX_TESTES_LIBARCHIVE;
  if (!pasta.empty() && fs::is_directory(pasta)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "faltam os compactados de teste da libarchive em \"" << pasta
         << "\": rode scripts/bootstrap (ou scripts/lib/testes-libarchive), que os decodifica "
            "do pacote fonte Debian de libarchive para o cache do usuário";
}

// libarchive 3.6's RAR5 reader returns, after two headers, ARCHIVE_FAILED
// ("Can't decompress an entry marked as a directory") from every later
// call for the next header, without end: the listing must stop with one
// message, in bounded memory and time, and leave the good note beside it
// read. A cap on the entries of one archive must let a million members
// through (listing and reading a ZIP of a million empty members takes
// 1.15 GB and 41 s under ASan), so the bounds are 2 GB and 120 s; the
// listing that keeps one entry per header without a cap passes 2 GB in
// about 35 s under ASan and fails here: "passou de 2048 MB de memória".
TEST(CompactadosDaLibarchive, Rar5DeCabecalhosSemFimParaComUmaMensagem) {
  std::string pasta_testes;
  ASSERT_TRUE(PastaDosTestes(pasta_testes));
  const std::string nome = "test_read_format_rar5_bad_window_sz_in_mltarc_file.rar";
  const std::string origem = pasta_testes + "/" + nome;
  ASSERT_TRUE(fs::is_regular_file(origem)) << origem << " ausente no cache";

  testes::PastaTemporaria pasta;
  testes::GravarArquivo(pasta / "boa.xml", "<boa/>");
  fs::create_symlink(origem, pasta / "ruim.rar");

  const Desfecho desfecho = ListarNumFilho(pasta.Caminho().string(), 2 * 1024 * 1024, 120);
  std::ostringstream visto;
  visto << nome << ": pico de " << desfecho.PicoKb / 1024 << " MB, " << desfecho.Segundos << " s";
  if (desfecho.Parada.empty()) {
    visto << ", " << desfecho.Entradas << " entradas, " << desfecho.Mensagens.size()
          << " mensagens:";
    for (std::size_t i = 0; i < desfecho.Mensagens.size() && i < 5; ++i) {
      visto << "\n  " << desfecho.Mensagens[i];
    }
  }
  ASSERT_EQ(desfecho.Parada, "") << visto.str();
  ASSERT_EQ(desfecho.Mensagens.size(), 1u) << visto.str();
  EXPECT_NE(desfecho.Mensagens[0].find("ruim.rar"), std::string::npos) << visto.str();
  EXPECT_TRUE(desfecho.NotaBoaLida) << visto.str();
}

}  // namespace
}  // namespace tavolux
