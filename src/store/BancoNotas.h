// The note store: the notes and cancellations of one run in a table NotasXML,
// reconciled and given back in the copy of each note's situation. The file
// Banco/database.sqlite must hold the table; each run works on a private
// copy of it (same columns and indexes), so runs at the same time never see
// each other's rows and a file that cannot be written serves all the same.
// When a run ends its rows replace the file's, if the file can be written.
// One statement per operation, parameters bound by name as text, NULL read
// back as "".
#pragma once

#include <memory>
#include <string>

#include "comum/NotaFiscal.h"

namespace tavolux {

class BancoNotas {
 public:
  BancoNotas();
  ~BancoNotas();
  BancoNotas(const BancoNotas&) = delete;
  BancoNotas& operator=(const BancoNotas&) = delete;

  // Full path of the database file; set before ConectarBanco.
  std::string CaminhoBanco;

  // Opens CaminhoBanco (normal locking mode, never creating the file; read
  // only when it is protected). Throws Erro naming the path when the folder
  // or the file is missing or is no database; the store then stays closed and
  // every later operation tries to open it again first.
  void ConectarBanco();
  // True while the database file is open.
  bool Conectado() const;

  // Groups the statements of one document into one transaction on the
  // private copy, which saves a commit per statement. Each statement keeps
  // its effect as if committed alone: ConcluirDocumento commits whatever ran,
  // errors included. Does nothing while the store is closed or a transaction
  // is already open.
  void IniciarDocumento();
  // Commits what the document's statements did; nothing when no transaction
  // is open. Throws Erro when the commit fails (the document's rows are then
  // rolled back).
  void ConcluirDocumento();

  // "DELETE FROM NotasXML" on the run's private copy, made from the file's
  // table the first time. Throws Erro (naming the table and the file) when
  // the file no longer holds the table.
  void LimparNotas();
  // Inserts `nota` as an "A" row: its 29 fields (ChaveXml is the key), Denegado
  // NULL.
  void GravarNotaAutorizada(const NotaFiscal& nota);
  // Inserts a "C" row with `chave` as its only value.
  void GravarNotaCancelada(const std::string& chave);
  // When a "C" row of `chave` exists, every "A" row of it becomes "AC".
  void MarcarNotaCancelada(const std::string& chave);
  // Every row of `chave`, whatever its code, becomes "D" with Denegado "S".
  void MarcarNotaDenegada(const std::string& chave);
  // Fill the copy from the first note row of `chave` with "A" / "AC" / "D"
  // (a cancellation's row, which holds the key alone, is never a note); every
  // field becomes "" when there is none. The cancelled and denied reads also
  // copy Situacao. True when a note was found.
  bool LerNotaAutorizada(const std::string& chave, NotaFiscal& S);
  bool LerNotaCancelada(const std::string& chave, NotaFiscal& C);
  bool LerNotaDenegada(const std::string& chave, NotaFiscal& D);

  // The private copy's rows replace the file's, in one transaction, when the
  // file can be written; otherwise, or on any failure, the file keeps what
  // it had and nothing is said. Nothing happens before a run has started.
  void PublicarNotas();

 private:
  struct Estado;
  // Makes the private copy from the file's schema.
  void CriarCopia();
  // The open connection's state, opening the store first when it is closed.
  Estado& Aberto();
  std::unique_ptr<Estado> estado_;
};

}  // namespace tavolux
