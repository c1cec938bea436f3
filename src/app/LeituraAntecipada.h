// The first pass's reading of the listed files on a thread of its own: each
// file loaded, decoded and classified a few entries ahead of the one the run
// stores, so the second core reads while the first stores. Results come
// back in listing order, errors included, so the run reports them in that
// order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nfe/LeitorNFe.h"

namespace tavolux {

// One listed entry as read: what the reader made of it, or why it stopped.
struct DocumentoLidoAntes {
  LeituraNFe Leitura;
  std::string Erro;  // the message of the error that stopped the document; "" when none
};

// Loads `caminho` into `leitor`'s document (created when missing) and reads
// it without touching the store; every error becomes the result's message.
DocumentoLidoAntes LerDocumento(LeitorNFe& leitor, const std::string& caminho);

class LeituraAntecipada {
 public:
  // Starts reading `caminhos` in order with a reader of its own. `banco` and
  // `mensagens` only build that reader: reading ahead never touches them.
  LeituraAntecipada(const std::vector<std::string>& caminhos, BancoNotas& banco,
                    Mensagens& mensagens);
  // Stops the reading, wherever it is, and waits for its thread.
  ~LeituraAntecipada();
  LeituraAntecipada(const LeituraAntecipada&) = delete;
  LeituraAntecipada& operator=(const LeituraAntecipada&) = delete;

  // The next entry's reading, in listing order, waiting for it if needed.
  // Call it at most once per entry.
  DocumentoLidoAntes Proximo();

 private:
  void Ler();

  // At most this many entries are read and not yet taken, so memory does
  // not grow with the folder.
  static constexpr std::size_t kAdiantados = 64;
  // A run that caught up with the reading waits for this many entries.
  static constexpr std::size_t kPorDespertar = 8;

  const std::vector<std::string>& caminhos_;
  LeitorNFe leitor_;
  std::mutex mutex_;
  std::condition_variable pronto_, livre_;
  std::deque<DocumentoLidoAntes> fila_;
  bool parar_ = false;
  std::size_t lidos_ = 0;              // entries read so far
  bool leitor_esperando_ = false;      // the reading thread waits for room
  bool consumidor_esperando_ = false;  // the run waits for an entry
  std::thread thread_;
};

}  // namespace tavolux
