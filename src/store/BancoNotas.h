// The note store: the notes and cancellations of one run in a table NotasXML,
// reconciled and given back in the copy of each note's situation. The file
// Banco/database.sqlite must hold the table; each run works on private
// tables made from the schema compiled into the program (Esquema.h), so runs
// at the same time never see each other's rows and a file that cannot be
// written serves all the same. When a run ends its notes replace the file's,
// if the file can be written.
// One statement per operation, parameters bound by name as text, NULL read
// back as "".
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "comum/ArquivoLido.h"
#include "comum/CamposItem.h"
#include "comum/Erro.h"
#include "comum/EventoNFe.h"
#include "comum/NotaFiscal.h"
#include "comum/Parada.h"

namespace tavolux {

// The store lost the rows of an open transaction (a full disk or an I/O
// error in its temporary file): every operation after it throws this, and
// the run cannot go on as if those rows were there. It stops the run, not
// one document.
class PerdaDoLote : public Parada {
 public:
  using Parada::Parada;
};

class BancoNotas {
 public:
  BancoNotas();
  ~BancoNotas();
  BancoNotas(const BancoNotas&) = delete;
  BancoNotas& operator=(const BancoNotas&) = delete;

  // Full path of the database file; set before ConectarBanco.
  std::string CaminhoBanco;
  // How long a statement that touches the file waits for a lock another
  // program holds on it (another run publishing its notes, a tool that has
  // the file open) before it gives up; set before ConectarBanco. A run of a
  // hundred thousand notes publishes in about half a second.
  std::chrono::milliseconds Espera{std::chrono::seconds(60)};

  // Opens CaminhoBanco (normal locking mode, never creating the file; read
  // only when it is protected). Throws Erro naming the path when the folder
  // or the file is missing or is no database; the store then stays closed and
  // every later operation tries to open it again first.
  void ConectarBanco();
  // True while the database file is open.
  bool Conectado() const;

  // Groups the statements that follow, over many documents, into one
  // transaction on the private copy, which saves a commit per statement.
  // Each statement keeps its effect as if committed alone: a failing one
  // undoes itself only. Does nothing while one is open.
  void IniciarLote();
  // Commits what the statements did; nothing when no transaction is open.
  // Throws PerdaDoLote when SQLite had to drop the transaction or cannot
  // commit it.
  void ConcluirLote();

  // "DELETE FROM NotasXML" on the run's private copy, made from the file's
  // table the first time. Throws Erro (naming the table and the file) when
  // the file no longer holds the table.
  void LimparNotas();
  // Inserts `nota` as an "A" row: the facts NotasXML keeps (ChaveXml is the
  // key), Denegado NULL; the facts kept beside it and the reform's mark go to
  // a row of the run's complements, when it has any.
  // Returns the rowid of the note's row.
  std::int64_t GravarNotaAutorizada(const NotaFiscal& nota, std::span<const ItemNota> itens = {});
  // Inserts a "C" row with `chave` as its only value.
  void GravarNotaCancelada(const std::string& chave);
  // When a "C" row of `chave` exists, every "A" row of it becomes "AC".
  void MarcarNotaCancelada(const std::string& chave);
  // Every row of `chave`, whatever its code, becomes "D" with Denegado "S".
  void MarcarNotaDenegada(const std::string& chave);
  // Fill the copy from the first note row of `chave` with "A" / "AC" / "D"
  // (a cancellation's row, which holds the key alone, is never a note); every
  // field becomes "" when there is none. The cancelled and denied reads also
  // copy Situacao. The note's complements come with it. True when a note was
  // found.
  bool LerNotaAutorizada(const std::string& chave, NotaFiscal& S);
  bool LerNotaCancelada(const std::string& chave, NotaFiscal& C);
  bool LerNotaDenegada(const std::string& chave, NotaFiscal& D);

  // Notes the key of a note read without error, once: the keys are given
  // back in the order first noted. Emptied with the table by LimparNotas.
  void AnotarNota(const std::string& chave);
  // Calls `fazer` with every noted key, in the order first noted. `fazer`
  // may run the store's other operations.
  void PercorrerNotas(const std::function<void(const std::string&)>& fazer);

  // Whether a note that carries the tax reform's totals has a row in the
  // workbook: among the notes so marked that are the first of their key in
  // their situation (the ones the rows are read from), one for which
  // `escrita(key, situation code)` says its row is written.
  bool AlgumaNotaComReforma(
      const std::function<bool(const std::string& chave, const std::string& situacao)>& escrita);

  // The rowid of the note the read of `chave` with the situation `codigo`
  // ("A", "AC", "D") finds; 0 when there is none.
  std::int64_t LinhaDaNota(const std::string& chave, const std::string& codigo);
  // The note of rowid `linha` (its facts and complements); false, every
  // fact "", when there is none.
  bool LerNotaDaLinha(std::int64_t linha, NotaFiscal& nota);
  // Calls `fazer` with every item kept with the note of rowid `linha`, in
  // the note's order.
  void PercorrerItens(std::int64_t linha, const std::function<void(const ItemNota&)>& fazer);

  // Keeps `evento` after the ones kept since LimparNotas.
  void GravarEvento(const EventoNFe& evento);
  // Calls `fazer` with every event kept, in the order kept.
  void PercorrerEventos(const std::function<void(const EventoNFe&)>& fazer);

  // Keeps `arquivo` after the records kept since LimparNotas.
  void GravarArquivo(const ArquivoLido& arquivo);
  // Calls `fazer` with every record kept, in the order kept, and whether it
  // is the first note read of its key with its mark of denial (the one the
  // key's row shows, when its sheet is that of a denied note or not).
  void PercorrerArquivos(const std::function<void(const ArquivoLido&, bool primeira)>& fazer);

  // What became of a run's notes at its end.
  enum class Publicacao {
    Publicada,  // the file holds them (or no run had started)
    Recusada,   // the file cannot be written, or cannot take them
    Bloqueada,  // another program still held the file after Espera
  };
  // The private copy's rows replace the file's, in one transaction, when the
  // file can be written, once the locks of others are released (waiting as
  // long as Espera). Otherwise the file keeps what it had. Nothing happens
  // before a run has started.
  Publicacao PublicarNotas();

 private:
  struct Estado;
  // Makes the private tables from the compiled-in schema.
  void CriarCopia();
  // The complements and the items of the note just inserted as `linha`.
  void GravarComplementos(Estado& e, std::int64_t linha, const NotaFiscal& nota);
  void GravarItens(Estado& e, std::int64_t linha, std::span<const ItemNota> itens);
  // The open connection's state, opening the store first when it is closed.
  Estado& Aberto();
  std::unique_ptr<Estado> estado_;
};

}  // namespace tavolux
