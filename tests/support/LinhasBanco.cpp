/*
 * Runs one SELECT on a connection of its own, opened read-only so that a missing database is an
 * error and not a new empty file.
 */
#include "support/LinhasBanco.h"

#include <sqlite3.h>

#include <stdexcept>

namespace tavolux::testes {

namespace {

std::string Coluna(sqlite3_stmt* st, int i) {
  const unsigned char* t = sqlite3_column_text(st, i);
  // A NULL column comes back as a null pointer, which std::string cannot be built from.
  return t ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

std::vector<LinhaNota> LinhasDoBanco(const std::string& caminho_banco) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(caminho_banco.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite may hand back a handle even when opening fails, and it still has to be closed.
    sqlite3_close(db);
    throw std::runtime_error("não abriu " + caminho_banco);
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT ChaveXml, Situacao, Denegado, NUMNF FROM NotasXML ORDER BY rowid",
                     -1, &st, nullptr);
  std::vector<LinhaNota> linhas;
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    linhas.push_back({Coluna(st, 0), Coluna(st, 1), Coluna(st, 2), Coluna(st, 3)});
  }
  // Finalized before closing, since sqlite3_close refuses while a statement is alive.
  sqlite3_finalize(st);
  sqlite3_close(db);
  return linhas;
}

std::vector<std::string> SituacoesDoBanco(const std::string& caminho_banco) {
  std::vector<std::string> r;
  for (const auto& l : LinhasDoBanco(caminho_banco)) r.push_back(l.Situacao + " " + l.ChaveXml);
  return r;
}

}  // namespace tavolux::testes
