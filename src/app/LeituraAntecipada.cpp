/*
 * Reads listed documents on several threads and hands them over one by one in listing order. Each
 * reader takes the next index under the mutex, reads that entry with the mutex released, and puts
 * the result in a ring of slots that Proximo empties. The counters of the next entry to read and
 * the next to deliver bound how far readers get ahead. Reading errors travel as text inside the
 * result.
 */
#include "app/LeituraAntecipada.h"

#include <exception>
#include <utility>

#include "nfe/xml/DocumentoXML.h"

namespace tavolux {

namespace {

// Runs `ler`, keeping what it throws as the document's error.
template <typename Ler>
void GuardarErro(DocumentoLido& lido, Ler&& ler) {
  // An exception that left a reader thread's function would end the program, so what reading
  // throws stops here.
  try {
    ler();
  } catch (const std::exception& e) {
    lido.Erro = e.what();
  } catch (...) {
    lido.Erro = "erro desconhecido.";
  }
}

}  // namespace

DocumentoLido LerDocumento(xml::DocumentoXML& documento, const std::string& caminho,
                           const OpcoesLeitura& opcoes) {
  DocumentoLido lido;
  GuardarErro(lido, [&] {
    documento.CarregarArquivo(caminho);
    lido.Conteudo = LerXML(documento, opcoes);
  });
  return lido;
}

DocumentoLido LerEntrada(xml::DocumentoXML& documento, const Listagem& listagem, std::size_t indice,
                         LeituraDeMembros* membros, const OpcoesLeitura& opcoes) {
  const EntradaListada& entrada = listagem.Entradas[indice];
  switch (entrada.Leitura) {
    case EntradaListada::Tipo::Arquivo:
      return LerDocumento(documento, entrada.CaminhoNoDisco(), opcoes);
    case EntradaListada::Tipo::Recusada:
      break;
    case EntradaListada::Tipo::Membro: {
      if (membros == nullptr) break;
      DocumentoLido lido;
      GuardarErro(lido, [&] {
        ConteudoDoMembro membro = membros->Ler(indice);
        if (membro.Falhou) {
          lido.Erro = std::move(membro.Erro);
          lido.SemMensagem = lido.Erro.empty();
          return;
        }
        // The member is named in messages by its place in the walk, as if
        // its archive were a folder.
        documento.CarregarTexto(membro.Bytes, entrada.Nome);
        lido.Conteudo = LerXML(documento, opcoes);
      });
      return lido;
    }
  }
  DocumentoLido lido;
  lido.Erro = entrada.Erro;
  lido.SemMensagem = lido.Erro.empty();
  return lido;
}

LeituraAntecipada::LeituraAntecipada(const Listagem& listagem, const OpcoesLeitura& opcoes,
                                     unsigned leitores)
    : listagem_(listagem),
      total_(listagem.Entradas.size()),
      membros_(listagem.Estado ? std::make_unique<LeituraDeMembros>(listagem) : nullptr),
      opcoes_(opcoes),
      anel_(kAdiantados) {
  // With no reader, nothing would fill the ring and Proximo would wait forever.
  if (leitores == 0) leitores = 1;
  for (unsigned i = 0; i < leitores; ++i) {
    documentos_.push_back(std::make_unique<xml::DocumentoXML>());
  }
  // Threads start once every document exists; each borrows one that documentos_ keeps alive until
  // the join.
  for (auto& documento : documentos_) {
    threads_.emplace_back([this, d = documento.get()] { Ler(*d); });
  }
}

LeituraAntecipada::~LeituraAntecipada() {
  {
    // Set under the mutex so that a reader between testing its condition and sleeping cannot miss
    // the wake-up.
    std::lock_guard<std::mutex> trava(mutex_);
    parar_ = true;
  }
  livre_.notify_all();
  for (auto& t : threads_) t.join();
}

std::size_t LeituraAntecipada::ProntosEmSequencia() const {
  std::size_t prontos = 0;
  // Needs the mutex held. With 62 next and slots 62, 63 and 0 filled but 1 empty, the result is 3.
  while (prontos < kPorDespertar && proximo_a_entregar_ + prontos < total_ &&
         anel_[(proximo_a_entregar_ + prontos) % kAdiantados].has_value()) {
    ++prontos;
  }
  return prontos;
}

void LeituraAntecipada::Ler(xml::DocumentoXML& documento) {
  for (;;) {
    std::size_t indice = 0;
    {
      std::unique_lock<std::mutex> trava(mutex_);
      // With entry 10 next to deliver, readers may take up to 73; entry 74 would land on slot 10,
      // still in use.
      const auto ha_lugar = [this] {
        return parar_ || proximo_a_ler_ >= total_ ||
               proximo_a_ler_ < proximo_a_entregar_ + kAdiantados;
      };
      if (!ha_lugar()) {
        ++leitores_esperando_;
        livre_.wait(trava, ha_lugar);
        --leitores_esperando_;
      }
      if (parar_ || proximo_a_ler_ >= total_) return;
      indice = proximo_a_ler_++;
    }
    DocumentoLido lido = LerEntrada(documento, listagem_, indice, membros_.get(), opcoes_);
    bool acordar = false;
    {
      std::lock_guard<std::mutex> trava(mutex_);
      anel_[indice % kAdiantados] = std::move(lido);
      // Waking a thread costs a system call and a switch: a run waiting for
      // entries is woken once a few are ready in a row, or at the last ones.
      if (consumidor_esperando_) {
        const std::size_t prontos = ProntosEmSequencia();
        // Near the end fewer than kPorDespertar can remain: with 20 entries and 17 next, 3 ready
        // are enough.
        acordar =
            prontos >= kPorDespertar || (prontos > 0 && proximo_a_entregar_ + prontos == total_);
      }
    }
    if (acordar) pronto_.notify_one();
  }
}

DocumentoLido LeituraAntecipada::Proximo() {
  std::unique_lock<std::mutex> trava(mutex_);
  const std::size_t vaga = proximo_a_entregar_ % kAdiantados;
  if (!anel_[vaga].has_value()) {
    consumidor_esperando_ = true;
    // Uses the same test as the readers' wake-up; a looser one there would wake this thread only
    // to sleep again.
    pronto_.wait(trava, [this] {
      const std::size_t prontos = ProntosEmSequencia();
      return prontos >= kPorDespertar || (prontos > 0 && proximo_a_entregar_ + prontos == total_);
    });
    consumidor_esperando_ = false;
  }
  DocumentoLido lido = std::move(*anel_[vaga]);
  // A moved-from optional still has a value, so without the reset this slot would seem ready for
  // the entry 64 places later.
  anel_[vaga].reset();
  ++proximo_a_entregar_;
  // Readers waiting for room are woken once half the window is free, not at
  // every entry taken.
  const bool acordar = leitores_esperando_ > 0 &&
                       proximo_a_ler_ + kAdiantados / 2 <= proximo_a_entregar_ + kAdiantados;
  trava.unlock();
  // If readers stopped at entry 64, this first happens when 32 have been taken: 64 + 32 <= 32 +
  // 64.
  if (acordar) livre_.notify_all();
  return lido;
}

}  // namespace tavolux
