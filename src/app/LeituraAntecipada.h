// The first pass's reading of the listed documents on threads of their own,
// one per processor the run may use: each file or archive member loaded,
// decoded and classified ahead of the one the run stores, so the other
// cores read while the run's thread stores. Results come back in listing
// order, errors included, so the run reports them in that order.
//
// A thread takes the first entry of the window ahead of the run that it can
// read at once: a file, a member of a ZIP read through its directory, or a
// member already decompressed. With none, it moves an archive read in its
// own order one member on (LeituraDeMembros::Produzir), and only then
// waits. So a solid 7z or a RAR is decompressed by one thread at a time
// while the others parse what it gave and read the other entries, and no
// thread waits on a reader it cannot use.
//
// Memory is held to a budget of bytes, not a count of documents: a thread
// waits before it reads a document that would take the documents read and
// not yet stored past kOrcamento, unless it is the one the run needs next
// (so one document of any size always goes through).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/LeituraDeMembros.h"
#include "app/Listagem.h"
#include "comum/Plataforma.h"
#include "nfe/LeitorNFe.h"
#include "nfe/xml/DocumentoXML.h"

namespace tavolux {

// One listed entry as read: what the reader made of it, or why it stopped.
struct DocumentoLido {
  ConteudoNFe Conteudo;
  std::string Erro;  // the message of the error that stopped the document; "" when none
  // Not read, and nothing to say: an earlier message about its archive
  // told why the rest of the archive was not read.
  bool SemMensagem = false;
};

// Loads `caminho` into `documento` and reads it with `opcoes`; every error
// becomes the result's message.
DocumentoLido LerDocumento(xml::DocumentoXML& documento, const std::string& caminho,
                           const OpcoesLeitura& opcoes);

class LeituraAntecipada {
 public:
  // Starts reading the entries of `listagem` in order with `leitores`
  // threads, each with a document of its own, reading what `opcoes` asks.
  // When the system cannot start that many, fewer read; with none, Proximo
  // reads each entry itself. `orcamento`: the bytes of the budget (tests
  // lower it).
  LeituraAntecipada(const Listagem& listagem, const OpcoesLeitura& opcoes,
                    unsigned leitores = ProcessadoresDisponiveis(),
                    std::uint64_t orcamento = kOrcamento);
  // Stops the reading, wherever it is, and waits for its threads.
  ~LeituraAntecipada();
  LeituraAntecipada(const LeituraAntecipada&) = delete;
  LeituraAntecipada& operator=(const LeituraAntecipada&) = delete;

  // The next entry's reading, in listing order, waiting for it if needed.
  // Call it once per entry.
  DocumentoLido Proximo();

  // The threads reading (fewer than asked when the system refused some).
  std::size_t Leitores() const { return threads_.size(); }

  // At most this many entries are read (or being read) and not yet taken.
  static constexpr std::size_t kAdiantados = 64;
  // Bytes of the documents read and not yet stored (being decoded or
  // waiting, the one the run is storing included) past which no other
  // document is read, but the one the run needs next.
  static constexpr std::uint64_t kOrcamento = std::uint64_t{32} * 1024 * 1024;

 private:
  enum class Vez : unsigned char { Esperando, Pronta, Tomada, Feita };

  // A reading thread's own: its document, and the entry it reads.
  struct Leitor {
    xml::DocumentoXML Documento;
    std::size_t Indice = 0;
    std::size_t Tamanho = 0;  // the entry's size in bytes, once known
  };

  void Trabalhar(Leitor& leitor);
  DocumentoLido Processar(Leitor& leitor, std::size_t indice);
  // The first entry of the window ready to read, marked taken; or nothing.
  std::optional<std::size_t> PegarPronta();
  std::size_t FimDaJanela() const;
  // Holds `bytes` of the budget for entry `indice` (what it already holds
  // counts), waiting while that would pass the budget.
  void Reservar(std::size_t indice, std::uint64_t bytes);
  // Keeps entry `indice`'s reading; true when the run waiting for it should
  // be woken.
  bool Guardar(std::size_t indice, DocumentoLido lido);
  // Whether the run waiting for its next entry should go on (see the .cpp).
  bool ConsumidorPodeSeguir() const;
  void AvisoDosMembros(std::size_t indice);
  // Entry `indice`, taken, is put back to be read again (under the lock).
  void Devolver(std::size_t indice);
  // How many idle readers to wake for the entries ready, when there are at
  // least `minimo` of them (under the lock; counted as woken).
  std::size_t QuantosAcordar(std::size_t minimo);
  // Wakes `quantos` idle readers (outside the lock).
  void Acordar(std::size_t quantos);

  // A run that caught up with the reading waits for this many entries.
  static constexpr std::size_t kPorDespertar = 8;

  const std::uint64_t limite_do_orcamento_;
  const Listagem& listagem_;
  const std::size_t total_;
  // The archives' members, when the listing has any.
  std::unique_ptr<LeituraDeMembros> membros_;
  const OpcoesLeitura opcoes_;
  std::vector<std::unique_ptr<Leitor>> leitores_;
  std::mutex mutex_;
  std::condition_variable pronto_;                  // for the run
  std::condition_variable trabalho_;                // for idle readers
  std::condition_variable orcamento_;               // for readers waiting for the budget
  std::vector<Vez> vez_;                            // every entry's state
  std::vector<std::optional<DocumentoLido>> anel_;  // entry i at i % kAdiantados
  std::vector<std::uint64_t> reservas_;             // budget held by entry i, at i % kAdiantados
  std::size_t primeira_livre_ = 0;                  // no entry before it is still to take
  std::size_t proximo_a_entregar_ = 0;              // the next entry the run takes
  std::atomic<std::uint64_t> reservado_{0};         // the budget held
  std::uint64_t reserva_em_uso_ = 0;                // held by the entry the run is storing
  std::uint64_t versao_ = 0;                        // bumped when work may have appeared
  std::size_t vivos_ = 0;                           // readers still running
  std::size_t ociosos_ = 0;                         // readers waiting for work
  std::size_t prontas_ = 0;                         // entries of the window ready and not taken
  std::size_t trabalhando_ = 0;                     // readers reading an entry
  std::size_t despertando_ = 0;                     // readers woken that have not looked yet
  std::size_t esperando_orcamento_ = 0;
  bool consumidor_esperando_ = false;
  bool parar_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tavolux
