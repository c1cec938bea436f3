// Build tool: creates the note store file (its folder, the file, the table and
// its index) from schema.sql. Usage: criar_banco SCHEMA.sql DESTINO.sqlite.
// The file is written under a temporary name beside the destination and
// renamed over it only when complete, so a failure leaves no half-made file.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Returns false, after telling why on stderr, when the schema cannot be read
// or run; `temporario` is then removed.
bool CriarArquivo(const std::string& schema, const fs::path& temporario) {
  sqlite3* db = nullptr;
  // The handle exists (and must be closed) even when opening fails.
  int rc = sqlite3_open_v2(temporario.string().c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* erro = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, schema.c_str(), nullptr, nullptr, &erro);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "criar_banco: %s: %s\n", temporario.string().c_str(),
                 erro != nullptr ? erro : sqlite3_errmsg(db));
  }
  sqlite3_free(erro);
  if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) rc = SQLITE_ERROR;
  return rc == SQLITE_OK;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "uso: criar_banco SCHEMA.sql DESTINO.sqlite\n");
    return 2;
  }
  const fs::path origem = argv[1];
  const fs::path destino = argv[2];

  std::ifstream arquivo(origem, std::ios::binary);
  std::stringstream texto;
  texto << arquivo.rdbuf();
  if (!arquivo || texto.str().empty()) {
    std::fprintf(stderr, "criar_banco: não foi possível ler %s\n", origem.string().c_str());
    return 1;
  }

  std::error_code ec;
  if (destino.has_parent_path()) fs::create_directories(destino.parent_path(), ec);
  if (ec) {
    std::fprintf(stderr, "criar_banco: não foi possível criar a pasta %s: %s\n",
                 destino.parent_path().string().c_str(), ec.message().c_str());
    return 1;
  }

  // A leftover of an interrupted build would otherwise receive the schema a
  // second time and fail.
  fs::path temporario = destino;
  temporario += ".tmp";
  fs::remove(temporario, ec);

  if (!CriarArquivo(texto.str(), temporario)) {
    fs::remove(temporario, ec);
    return 1;
  }
  fs::rename(temporario, destino, ec);
  if (ec) {
    std::fprintf(stderr, "criar_banco: não foi possível gravar %s: %s\n", destino.string().c_str(),
                 ec.message().c_str());
    fs::remove(temporario, ec);
    return 1;
  }
  return 0;
}
