// The note store: the table NotasXML of an SQLite file, emptied by every run,
// that receives the notes and cancellations of one run, reconciles them and
// gives each note back in the copy of its situation. One statement per
// operation, parameters bound by name as text, NULL read back as "".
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

  // Opens CaminhoBanco (normal locking mode, never creating the file). Throws
  // Erro naming the path when the folder or the file is missing or cannot be
  // opened; the store then stays closed and every later operation tries to
  // open it again first.
  void ConectarBanco();
  // True while the database file is open.
  bool Conectado() const;

  // Groups the statements of one document into one transaction. Each
  // statement keeps its effect as if committed alone (ConcluirDocumento
  // commits whatever ran, errors included); only another program reading
  // the file sees a document's rows a moment later. Saves the file locking
  // of every single statement. Does nothing while the store is closed or a
  // transaction is already open.
  void IniciarDocumento();
  // Commits what the document's statements did; nothing when no transaction
  // is open. Throws Erro when the commit fails (the document's rows are then
  // rolled back).
  void ConcluirDocumento();

  // "DELETE FROM NotasXML". Throws Erro (naming the table and the file) when
  // the table is missing.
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

 private:
  struct Estado;
  // The open connection's state, opening the store first when it is closed.
  Estado& Aberto();
  std::unique_ptr<Estado> estado_;
};

}  // namespace tavolux
