// SQLite's process-wide setup, shared by the store and the tool that creates
// the store file. Included by the store's sources only.
#pragma once

#include <sqlite3.h>

namespace tavolux {

// Sets SQLite up once per process, before its first use; later calls do
// nothing. SQLite otherwise keeps memory statistics under a global lock on
// every allocation it makes, and nothing here reads them.
inline void IniciarSqlite() {
  static const int iniciado = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return sqlite3_initialize();
  }();
  (void)iniciado;
}

}  // namespace tavolux
