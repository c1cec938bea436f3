// The cause behind an SQLite result code, in Portuguese words a user can act
// on, for the store's messages: SQLite's own texts are English ("database is
// locked", "file is not a database") and never reach the user.
#pragma once

#include <chrono>
#include <string>

namespace tavolux {

// "o arquivo não é um banco de dados" for SQLITE_NOTADB, "não há espaço livre
// no disco" for SQLITE_FULL, and so on for every primary code; an I/O or open
// failure with the system's error number `erro_do_sistema` (non-zero) names
// it as CausaDoSistema does. A lock held by another program past `espera`
// (SQLITE_BUSY, SQLITE_LOCKED) says how long it was waited for, when
// `espera` is positive. `codigo` may be an extended code.
std::string CausaSqlite(int codigo, int erro_do_sistema, std::chrono::milliseconds espera);

// True for the codes of a lock another connection holds (SQLITE_BUSY,
// SQLITE_LOCKED and their extended codes).
bool BloqueadoPorOutro(int codigo);

// "1 segundo", "60 segundos": `espera` rounded up to whole seconds.
std::string TextoDaEspera(std::chrono::milliseconds espera);

}  // namespace tavolux
