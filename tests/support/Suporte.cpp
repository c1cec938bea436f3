#include "support/Suporte.h"

#include <sqlite3.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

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

void CriarBancoDeTeste(const std::string& caminho) {
  std::ifstream arquivo(TAVOLUX_SCHEMA);
  std::stringstream sql;
  sql << arquivo.rdbuf();
  sqlite3* db = nullptr;
  if (sqlite3_open(caminho.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("não foi possível criar " + caminho);
  }
  char* erro = nullptr;
  const int rc = sqlite3_exec(db, sql.str().c_str(), nullptr, nullptr, &erro);
  std::string texto = erro ? erro : "";
  sqlite3_free(erro);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("schema.sql: " + texto);
}

void GravarArquivo(const std::string& caminho, const std::string& conteudo) {
  std::ofstream arquivo(caminho, std::ios::binary);
  arquivo << conteudo;
  if (!arquivo) throw std::runtime_error("não foi possível gravar " + caminho);
}

std::string CaminhoCorpus() { return TAVOLUX_CORPUS; }
std::string CaminhoDados() { return TAVOLUX_DADOS; }

}  // namespace tavolux::testes
