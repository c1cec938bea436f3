// The first pass's reading of the listed documents on threads of their own,
// one per processor the run may use: each file or archive member loaded,
// decoded and classified a few entries ahead of the one the run stores, so
// the other cores read while the run's thread stores. Results come back in
// listing order, errors included, so the run reports them in that order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

// Loads listed entry `indice` of `listagem` into `documento` (a file from
// disk, an archive member through `membros`) and reads it with `opcoes`; a
// refused entry, and every error, becomes the result's message.
DocumentoLido LerEntrada(xml::DocumentoXML& documento, const Listagem& listagem, std::size_t indice,
                         LeituraDeMembros* membros, const OpcoesLeitura& opcoes);

class LeituraAntecipada {
 public:
  // Starts reading the entries of `listagem` in order with `leitores`
  // threads, each with a document of its own, reading what `opcoes` asks.
  LeituraAntecipada(const Listagem& listagem, const OpcoesLeitura& opcoes,
                    unsigned leitores = ProcessadoresDisponiveis());
  // Stops the reading, wherever it is, and waits for its threads.
  ~LeituraAntecipada();
  LeituraAntecipada(const LeituraAntecipada&) = delete;
  LeituraAntecipada& operator=(const LeituraAntecipada&) = delete;

  // The next entry's reading, in listing order, waiting for it if needed.
  // Call it at most once per entry.
  DocumentoLido Proximo();

 private:
  void Ler(xml::DocumentoXML& documento);
  // Entries ready in a row from the next one to deliver, up to kPorDespertar.
  std::size_t ProntosEmSequencia() const;

  // At most this many entries are read (or being read) and not yet taken,
  // so memory does not grow with the folder.
  static constexpr std::size_t kAdiantados = 64;
  // A run that caught up with the reading waits for this many entries.
  static constexpr std::size_t kPorDespertar = 8;

  const Listagem& listagem_;
  const std::size_t total_;
  // The archives' members, when the listing has any.
  std::unique_ptr<LeituraDeMembros> membros_;
  const OpcoesLeitura opcoes_;
  std::vector<std::unique_ptr<xml::DocumentoXML>> documentos_;
  std::mutex mutex_;
  std::condition_variable pronto_, livre_;
  std::vector<std::optional<DocumentoLido>> anel_;  // entry i at i % kAdiantados
  std::size_t proximo_a_ler_ = 0;                   // the next entry a reader takes
  std::size_t proximo_a_entregar_ = 0;              // the next entry the run takes
  bool parar_ = false;
  std::size_t leitores_esperando_ = 0;  // readers waiting for room
  bool consumidor_esperando_ = false;   // the run waits for entries
  std::vector<std::thread> threads_;
};

}  // namespace tavolux
