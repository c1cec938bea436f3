// Faults met by the built tavolux-cli: a disk that fills while the workbook
// is saved, a signal in the middle of a run, and output paths that cannot
// take a workbook. Each ends with one Portuguese line naming the cause, an
// existing workbook kept as it was and no temporary file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "comum/Plataforma.h"
#include "gerador/GeradorNFe.h"
#include "support/Suporte.h"

extern char** environ;

namespace tavolux {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kPrograma = TAVOLUX_BUILD "/tavolux-cli";

std::string Ler(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(arquivo)), {});
}

// The lines a run wrote to stderr, without the reports of documents that
// did not load (none in these folders).
std::vector<std::string> Linhas(const std::string& texto) {
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  for (std::size_t fim; (fim = texto.find('\n', inicio)) != std::string::npos; inicio = fim + 1) {
    linhas.push_back(texto.substr(inicio, fim - inicio));
  }
  if (inicio < texto.size()) linhas.push_back(texto.substr(inicio));
  return linhas;
}

// tavolux-cli started in the background, its stderr going to a file.
class Execucao {
 public:
  Execucao(const std::vector<std::string>& argumentos, const std::string& saida_de_erro,
           const std::string& prefixo = "") {
    std::vector<std::string> comando;
    if (!prefixo.empty()) comando = {"/bin/sh", "-c", prefixo + " \"$0\" \"$@\"", kPrograma};
    if (comando.empty()) comando.push_back(kPrograma);
    comando.insert(comando.end(), argumentos.begin(), argumentos.end());
    std::vector<char*> argv;
    for (auto& a : comando) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, saida_de_erro.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> ambiente = {"LC_ALL=C.UTF-8"};
    for (char** e = environ; *e != nullptr; ++e) {
      if (std::string(*e).rfind("LC_ALL=", 0) != 0) ambiente.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : ambiente) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &acoes, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&acoes);
  }
  pid_t Pid() const { return pid_; }
  // The exit status, or -1 when it did not exit normally.
  int Esperar() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Execucao() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

// True once some name in `pasta` contains `parte`, within `limite`.
bool Aparece(const std::string& pasta, const std::string& parte, std::chrono::milliseconds limite) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fim) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(pasta, ec)) {
      if (e.path().filename().string().find(parte) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// True once process `pid` catches `sinal` (its handler is installed), within
// `limite`: read from the "SigCgt" mask of /proc/<pid>/status.
bool TrataOSinal(pid_t pid, int sinal, std::chrono::milliseconds limite) {
  const auto fim = std::chrono::steady_clock::now() + limite;
  while (std::chrono::steady_clock::now() < fim) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string linha;
    while (std::getline(status, linha)) {
      if (linha.rfind("SigCgt:", 0) != 0) continue;
      const unsigned long long mascara = std::stoull(linha.substr(7), nullptr, 16);
      if ((mascara >> (sinal - 1)) & 1U) return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

std::vector<std::string> Nomes(const std::string& pasta) {
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename());
  return nomes;
}

class FalhasTeste : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(fs::exists(kPrograma));
    notas_ = new testes::PastaTemporaria();
    // Authorised notes only: a run of them reports nothing but its end.
    gerador::GerarPasta(*notas_ / "xml", 4000, 21, false);
    // The older workbook at the output path: a real one, as the program
    // replaces nothing else unasked.
    gerador::GerarPasta(*notas_ / "anterior", 2, 3, false);
    Execucao execucao(
        {"--silencioso", "--xml", *notas_ / "anterior", "--saida", *notas_ / "anterior.xlsx"},
        "/dev/null");
    ASSERT_EQ(execucao.Esperar(), 0);
    anterior_ = new std::string(Ler(*notas_ / "anterior.xlsx"));
  }
  static void TearDownTestSuite() {
    delete notas_;
    notas_ = nullptr;
    delete anterior_;
    anterior_ = nullptr;
  }
  static std::string PastaXml() { return *notas_ / "xml"; }
  static const std::string& Anterior() { return *anterior_; }

  static testes::PastaTemporaria* notas_;
  static std::string* anterior_;
  testes::PastaTemporaria raiz_;
};

testes::PastaTemporaria* FalhasTeste::notas_ = nullptr;
std::string* FalhasTeste::anterior_ = nullptr;

// The disk fills during the save: a tmpfs of 1 MiB mounted by the test where
// the system allows it, and in any case a file size limit of 256 KiB (writes
// past it fail with EFBIG, as on a full disk with ENOSPC). Either way one
// message naming the cause, the old workbook kept and nothing left beside it.
TEST_F(FalhasTeste, DiscoCheioDuranteOSalvamento) {
  struct Disco {
    const char* nome;
    std::string pasta, prefixo, causa;
  };
  std::vector<Disco> discos;
  const std::string montagem = raiz_ / "tmpfs";
  fs::create_directory(montagem);
  const bool montado = mount("tavolux-teste", montagem.c_str(), "tmpfs", 0, "size=1m") == 0;
  if (montado) discos.push_back({"tmpfs cheio", montagem, "", "não há espaço livre no disco"});
  fs::create_directory(raiz_ / "limite");
  // SIGXFSZ is ignored, as a program that checks its writes wants it.
  discos.push_back({"limite de tamanho de arquivo", raiz_ / "limite",
                    "trap '' XFSZ; ulimit -f 512;", "o arquivo é grande demais"});

  for (const Disco& disco : discos) {
    SCOPED_TRACE(disco.nome);
    const std::string planilha = disco.pasta + "/relatório.xlsx";
    testes::GravarArquivo(planilha, Anterior());
    Execucao execucao({"--silencioso", "--xml", PastaXml(), "--saida", planilha},
                      raiz_ / "erro.txt", disco.prefixo);
    EXPECT_EQ(execucao.Esperar(), 1);
    const std::vector<std::string> linhas = Linhas(Ler(raiz_ / "erro.txt"));
    // One line, ours: the save failed, why, and which file.
    ASSERT_EQ(linhas.size(), 1u) << Ler(raiz_ / "erro.txt");
    EXPECT_EQ(
        linhas[0].rfind("Tavolux: Não foi possível gravar o arquivo \"" + planilha + "\": ", 0), 0u)
        << linhas[0];
    EXPECT_NE(linhas[0].find(disco.causa), std::string::npos) << linhas[0];
    EXPECT_EQ(Ler(planilha), Anterior());
    EXPECT_EQ(Nomes(disco.pasta), std::vector<std::string>{"relatório.xlsx"});
  }
  if (montado) umount(montagem.c_str());
}

TEST_F(FalhasTeste, SinalNoMeioDaExecucao) {
  struct Caso {
    const char* nome;
    int sinal;
    bool no_salvamento;  // wait for the temporary workbook before the signal
    const char* nome_do_sinal;
  };
  for (const Caso& caso : {Caso{"SIGINT lendo os arquivos", SIGINT, false, "SIGINT"},
                           Caso{"SIGTERM salvando a planilha", SIGTERM, true, "SIGTERM"}}) {
    SCOPED_TRACE(caso.nome);
    const std::string saida = raiz_ / "saida";
    fs::remove_all(saida);
    fs::create_directory(saida);
    const std::string planilha = saida + "/relatório.xlsx";
    testes::GravarArquivo(planilha, Anterior());
    Execucao execucao({"--silencioso", "--xml", PastaXml(), "--saida", planilha},
                      raiz_ / "erro.txt");
    ASSERT_GT(execucao.Pid(), 0);
    // The program must have taken over the signal (it does so first thing)
    // before it is sent, or the system's default would kill it.
    ASSERT_TRUE(TrataOSinal(execucao.Pid(), caso.sinal, 60s)) << "o programa não tratou o sinal";
    if (caso.no_salvamento) {
      ASSERT_TRUE(Aparece(saida, ".tmp-", 120s)) << "o salvamento não começou";
    } else {
      std::this_thread::sleep_for(50ms);
    }
    kill(execucao.Pid(), caso.sinal);
    EXPECT_EQ(execucao.Esperar(), 128 + caso.sinal);
    EXPECT_EQ(Linhas(Ler(raiz_ / "erro.txt")),
              std::vector<std::string>{std::string("Tavolux: Execução interrompida pelo sinal ") +
                                       caso.nome_do_sinal + "; nenhuma planilha foi gravada."});
    EXPECT_EQ(Ler(planilha), Anterior());
    EXPECT_EQ(Nomes(saida), std::vector<std::string>{"relatório.xlsx"});
  }
}

// A save killed outright (SIGKILL: nothing of the program runs) leaves its
// temporary files behind; the next run that saves in that folder removes
// them, and only them: a temporary that a live run holds stays (this test
// holds one, as a run beside would), and so does a file named otherwise.
TEST_F(FalhasTeste, TemporariosDeUmSalvamentoMortoSaoRemovidos) {
  const std::string saida = raiz_ / "saida";
  fs::create_directory(saida);
  const std::string planilha = saida + "/relatório.xlsx";
  testes::GravarArquivo(planilha, Anterior());
  {
    Execucao execucao({"--silencioso", "--xml", PastaXml(), "--saida", planilha},
                      raiz_ / "erro.txt");
    ASSERT_GT(execucao.Pid(), 0);
    ASSERT_TRUE(Aparece(saida, ".tavolux.tmp-", 120s)) << "o salvamento não começou";
    kill(execucao.Pid(), SIGKILL);
    EXPECT_EQ(execucao.Esperar(), -1);
  }
  EXPECT_EQ(Ler(planilha), Anterior());
  const std::vector<std::string> deixados = Nomes(saida);
  ASSERT_GE(deixados.size(), 2u) << "nenhum temporário ficou para trás";

  std::string vivo = saida + "/.tavolux.tmp-";
  ArquivoReservado reserva;
  ASSERT_EQ(reserva.Criar(vivo), 0);
  testes::GravarArquivo(saida + "/.tavolux.tmp", "outro nome");
  const std::string pequena = raiz_ / "pequena";
  gerador::GerarPasta(pequena, 3, 5, false);
  const auto Salvar = [&] {
    Execucao execucao({"--silencioso", "--xml", pequena, "--saida", planilha}, raiz_ / "erro.txt");
    return execucao.Esperar();
  };
  EXPECT_EQ(Salvar(), 0) << Ler(raiz_ / "erro.txt");
  const auto ordenados = [](std::vector<std::string> nomes) {
    std::sort(nomes.begin(), nomes.end());
    return nomes;
  };
  EXPECT_EQ(ordenados(Nomes(saida)),
            ordenados({".tavolux.tmp", fs::path(vivo).filename(), "relatório.xlsx"}));
  EXPECT_EQ(Ler(planilha).substr(0, 2), "PK");
  // Let go, as by a run that ended without removing it: the next save
  // removes it.
  reserva.Soltar();
  EXPECT_EQ(Salvar(), 0) << Ler(raiz_ / "erro.txt");
  EXPECT_EQ(ordenados(Nomes(saida)), ordenados({".tavolux.tmp", "relatório.xlsx"}));
}

TEST_F(FalhasTeste, CaminhoDeSaidaQueNaoRecebePlanilha) {
  const std::string protegida = raiz_ / "protegida";
  fs::create_directory(protegida);
  fs::permissions(protegida, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read |
                                 fs::perms::others_exec);
  testes::GravarArquivo(raiz_ / "arquivo", "x");
  fs::permissions(raiz_.Caminho(), fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  // As root the write permission is not checked: the run is then made by
  // the ordinary user "nobody", who may read the notes.
  const bool root = geteuid() == 0;
  const std::string usuario = root ? "runuser -u nobody --" : "";
  struct Caso {
    std::string saida, mensagem, prefixo;
  };
  const std::vector<Caso> casos = {
      {raiz_ / "nao-existe/r.xlsx",
       "Tavolux: A pasta \"" + (raiz_ / "nao-existe") + "\" não existe.", ""},
      {raiz_ / "arquivo/r.xlsx", "Tavolux: \"" + (raiz_ / "arquivo") + "\" não é uma pasta.", ""},
      {protegida + "/r.xlsx",
       "Tavolux: Não foi possível gravar na pasta \"" + protegida + "\": permissão negada.",
       usuario},
  };
  // A small folder the ordinary user can read.
  const std::string xml = raiz_ / "xml";
  gerador::GerarPasta(xml, 3, 5, false);
  fs::permissions(xml, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  for (const auto& e : fs::directory_iterator(xml)) {
    fs::permissions(e.path(), fs::perms::others_read, fs::perm_options::add);
  }
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.saida);
    const std::string erro = raiz_ / "erro.txt";
    Execucao execucao({"--silencioso", "--xml", xml, "--saida", caso.saida}, erro, caso.prefixo);
    EXPECT_EQ(execucao.Esperar(), 1);
    EXPECT_EQ(Linhas(Ler(erro)), std::vector<std::string>{caso.mensagem});
  }
}

}  // namespace
}  // namespace tavolux
