#include "support/Suporte.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "store/CriarBanco.h"

namespace tavolux::testes {

PastaTemporaria::PastaTemporaria() {
  std::string modelo = (std::filesystem::temp_directory_path() / "tavolux-teste-XXXXXX").string();
  if (mkdtemp(modelo.data()) == nullptr) throw std::runtime_error("mkdtemp falhou");
  caminho_ = modelo;
}

PastaTemporaria::~PastaTemporaria() {
  std::error_code ec;
  std::filesystem::permissions(caminho_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(caminho_, ec);
}

void CriarBancoDeTeste(const std::string& caminho) { CriarBancoDoSchema(TAVOLUX_SCHEMA, caminho); }

void GravarArquivo(const std::string& caminho, const std::string& conteudo) {
  std::ofstream arquivo(caminho, std::ios::binary);
  arquivo << conteudo;
  if (!arquivo) throw std::runtime_error("não foi possível gravar " + caminho);
}

std::string CaminhoCorpus() { return TAVOLUX_CORPUS; }
std::string CaminhoDados() { return TAVOLUX_DADOS; }

}  // namespace tavolux::testes
