/*
 * Gives tests a self-deleting folder, whole-file reads and writes, and shell commands with their
 * output and exit code.
 */
#include "support/Suporte.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "store/CriarBanco.h"

namespace tavolux::testes {

PastaTemporaria::PastaTemporaria() {
  std::string modelo = (std::filesystem::temp_directory_path() / "tavolux-teste-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `modelo` holds the real name afterwards.
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp falhou");
  caminho_ = modelo;
}

PastaTemporaria::~PastaTemporaria() {
  std::error_code ec;
  // Gives back the owner's access in case a test took it away, which would stop the removal.
  // Errors go to `ec` because a destructor must not throw.
  std::filesystem::permissions(caminho_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(caminho_, ec);
}

void CriarBancoDeTeste(const std::string& caminho) { CriarBanco(caminho); }

void GravarArquivo(const std::string& caminho, const std::string& conteudo) {
  // The parent folder must already exist: opening a stream does not create it.
  std::ofstream arquivo(caminho, std::ios::binary);
  arquivo << conteudo;
  if (!arquivo) throw std::runtime_error("não foi possível gravar " + caminho);
}

std::string ExecutarComando(const std::string& comando, int& status) {
  std::string saida;
  FILE* processo = ::popen(comando.c_str(), "r");
  if (processo == nullptr) {
    status = -1;
    return saida;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, processo)) > 0) saida.append(buffer, n);
  const int bruto = ::pclose(processo);
  // -1 also stands for a command ended by a signal, which has no exit code.
  status = WIFEXITED(bruto) ? WEXITSTATUS(bruto) : -1;
  return saida;
}

std::string LerArquivo(const std::string& caminho) {
  std::ifstream arquivo(caminho, std::ios::binary);
  std::stringstream conteudo;
  // A file that cannot be opened gives "", just like an empty one.
  conteudo << arquivo.rdbuf();
  return conteudo.str();
}

std::string CaminhoCorpus() { return TAVOLUX_CORPUS; }
std::string CaminhoDados() { return TAVOLUX_DADOS; }

}  // namespace tavolux::testes
