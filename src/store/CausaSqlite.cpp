/*
 * Maps SQLite result codes to Portuguese causes through their primary code, the low byte.
 * CausaSqlite picks the phrase, leaving the wording of a lock's wait to TextoDaEspera and system
 * error numbers to CausaDoSistema; BloqueadoPorOutro applies the same mask to single out locks.
 * Nothing here keeps state between calls.
 */
#include "store/CausaSqlite.h"

#include <sqlite3.h>

#include "comum/CausaDoSistema.h"

namespace tavolux {

bool BloqueadoPorOutro(int codigo) {
  // An extended code carries its detail above the low byte: SQLITE_BUSY_SNAPSHOT, 517, masks to 5,
  // SQLITE_BUSY.
  const int primario = codigo & 0xFF;
  return primario == SQLITE_BUSY || primario == SQLITE_LOCKED;
}

std::string TextoDaEspera(std::chrono::milliseconds espera) {
  // Adding 999 before the integer division rounds up: 1 ms gives 1, 1500 ms gives 2, and 0 stays
  // 0.
  const auto segundos = (espera.count() + 999) / 1000;
  return std::to_string(segundos) + (segundos == 1 ? " segundo" : " segundos");
}

std::string CausaSqlite(int codigo, int erro_do_sistema, std::chrono::milliseconds espera) {
  // Must come before the switch: masked, this code becomes SQLITE_IOERR and would be reported as a
  // disk error.
  if (codigo == SQLITE_IOERR_NOMEM) return "memória insuficiente";
  switch (codigo & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      if (espera.count() <= 0) return "o arquivo está em uso por outro programa";
      return "o arquivo está em uso por outro programa há mais de " + TextoDaEspera(espera);
    case SQLITE_NOMEM:
      return "memória insuficiente";
    case SQLITE_NOTADB:
      return "o arquivo não é um banco de dados";
    case SQLITE_CORRUPT:
      return "o arquivo do banco de dados está danificado";
    case SQLITE_FULL:
      return "não há espaço livre no disco";
    case SQLITE_IOERR:
      // The system's own cause when SQLite kept it: a full disk, a network
      // share gone.
      if (erro_do_sistema != 0) return CausaDoSistema(erro_do_sistema);
      return "erro de entrada e saída no disco";
    case SQLITE_CANTOPEN:
      if (erro_do_sistema != 0) return CausaDoSistema(erro_do_sistema);
      return "o arquivo não pôde ser aberto";
    case SQLITE_READONLY:
      return "o arquivo não pode ser gravado";
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "permissão negada";
    case SQLITE_NOLFS:
    case SQLITE_TOOBIG:
      return "o dado é grande demais para o banco de dados";
    case SQLITE_INTERRUPT:
    case SQLITE_ABORT:
      return "a operação foi interrompida";
    case SQLITE_PROTOCOL:
      return "o bloqueio do arquivo falhou (outro programa o usa de um modo incompatível)";
    case SQLITE_SCHEMA:
      return "a estrutura do banco de dados mudou durante a operação";
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
      return "o banco de dados recusou os dados (a tabela não é a da instalação)";
    // The number shown is the whole `codigo`, not the masked one, so an extended code keeps its
    // detail.
    default:
      // SQLITE_ERROR (an instruction the file's tables cannot run),
      // SQLITE_INTERNAL, SQLITE_MISUSE and any code added later.
      return "erro do banco de dados número " + std::to_string(codigo);
  }
}

}  // namespace tavolux
