#include "store/CriarBanco.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

#include "comum/Erro.h"
#include "store/Esquema.h"
#include "store/IniciarSqlite.h"

namespace tavolux {

namespace {

namespace fs = std::filesystem;

// Runs `sql` in a new database file `caminho`; throws Erro on any failure.
void CriarArquivo(const std::string& sql, const fs::path& caminho) {
  IniciarSqlite();
  sqlite3* db = nullptr;
  // The handle exists (and must be closed) even when opening fails.
  int rc = sqlite3_open_v2(caminho.string().c_str(), &db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  char* erro = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &erro);
  std::string mensagem;
  if (rc != SQLITE_OK) mensagem = erro != nullptr ? erro : sqlite3_errmsg(db);
  sqlite3_free(erro);
  if (sqlite3_close(db) != SQLITE_OK && rc == SQLITE_OK) mensagem = "não foi possível fechá-lo";
  if (!mensagem.empty()) throw Erro("Não foi possível criar " + caminho.string() + ": " + mensagem);
}

}  // namespace

void CriarBanco(const std::string& destino) {
  const fs::path alvo(destino);
  std::error_code ec;
  if (alvo.has_parent_path()) fs::create_directories(alvo.parent_path(), ec);
  if (ec) {
    throw Erro("Não foi possível criar a pasta " + alvo.parent_path().string() + ": " +
               ec.message());
  }

  // A leftover of an interrupted attempt would otherwise receive the schema
  // a second time and fail.
  fs::path temporario = alvo;
  temporario += ".tmp";
  fs::remove(temporario, ec);
  try {
    CriarArquivo(esquema::NotasXML(false), temporario);
  } catch (...) {
    fs::remove(temporario, ec);
    throw;
  }
  fs::rename(temporario, alvo, ec);
  if (ec) {
    fs::remove(temporario, ec);
    throw Erro("Não foi possível gravar " + destino + ": " + ec.message());
  }
}

}  // namespace tavolux
