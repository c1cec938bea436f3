#include "app/LeituraAntecipada.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <new>
#include <system_error>
#include <utility>

#include "comum/DescricaoDoErro.h"
#include "comum/TextoUtf8.h"
#include "nfe/xml/DocumentoXML.h"

namespace tavolux {

namespace {

// A document above this size leaves its reader's memory (the parsed tree,
// the buffers kept for the next load) given back once it is read.
constexpr std::size_t kDocumentoGrande = std::size_t{32} * 1024 * 1024;

// "Não foi possível ler o arquivo "…": <cause>." for what the library threw
// (memory that ran out, a thread the system refused).
std::string NaoFoiPossivelLer(const std::string& nome, const std::string& causa) {
  return "Não foi possível ler o arquivo \"" + ComoUtf8Valido(nome) + "\": " + causa + ".";
}

// Runs `ler`, keeping what it throws as the document's error: the program's
// own errors name what failed; the library's are said of the file, in
// Portuguese. With `memoria_ao_chamador`, running out of memory is left to
// the caller, which may read the document again with fewer readers.
void GuardarErro(DocumentoLido& lido, const std::string& nome, const std::function<void()>& ler,
                 bool memoria_ao_chamador = false) {
  try {
    ler();
  } catch (const std::bad_alloc&) {
    lido.Conteudo = ConteudoNFe{};
    if (memoria_ao_chamador) throw;
    lido.Erro = NaoFoiPossivelLer(nome, "memória insuficiente");
  } catch (const std::exception& e) {
    lido.Conteudo = ConteudoNFe{};
    lido.Erro = ErroDoPrograma(e) ? e.what() : NaoFoiPossivelLer(nome, DescricaoDoErro(e));
  } catch (...) {
    lido.Conteudo = ConteudoNFe{};
    lido.Erro = NaoFoiPossivelLer(nome, "erro interno do programa");
  }
}

}  // namespace

DocumentoLido LerDocumento(xml::DocumentoXML& documento, const std::string& caminho,
                           const OpcoesLeitura& opcoes) {
  DocumentoLido lido;
  GuardarErro(lido, caminho, [&] {
    documento.CarregarArquivo(caminho);
    lido.Conteudo = LerXML(documento, opcoes);
  });
  return lido;
}

LeituraAntecipada::LeituraAntecipada(const Listagem& listagem, const OpcoesLeitura& opcoes,
                                     unsigned leitores, std::uint64_t orcamento)
    : limite_do_orcamento_(orcamento),
      listagem_(listagem),
      total_(listagem.Entradas.size()),
      membros_(listagem.Estado ? std::make_unique<LeituraDeMembros>(listagem) : nullptr),
      opcoes_(opcoes),
      vez_(total_, Vez::Esperando),
      anel_(kAdiantados),
      reservas_(kAdiantados, 0) {
  for (std::size_t i = 0; i < total_; ++i) {
    if (listagem.Entradas[i].Leitura != EntradaListada::Tipo::Membro ||
        membros_->ProntaDesdeOInicio(i)) {
      vez_[i] = Vez::Pronta;
    }
  }
  for (std::size_t i = 0; i < std::min(total_, kAdiantados); ++i)
    prontas_ += vez_[i] == Vez::Pronta;
  if (membros_) membros_->AoMudar([this](std::size_t indice) { AvisoDosMembros(indice); });
  // Each reader's document tells the budget a document's size before it is
  // read.
  const auto novo_leitor = [this] {
    auto leitor = std::make_unique<Leitor>();
    leitor->Documento.AoConhecerTamanho([this, l = leitor.get()](std::size_t bytes) {
      l->Tamanho = bytes;
      Reservar(l->Indice, bytes);
    });
    leitores_.push_back(std::move(leitor));
    return leitores_.back().get();
  };
  // One for the run's own thread, which reads when no reader could be
  // started.
  novo_leitor();
  // Under a limit of address space, readers that would take more than half
  // of it are not started: each holds a stack and a heap of its own (glibc
  // sets aside 64 MB of addresses for a thread's heap), and the rest is for
  // the documents, the store and the workbook.
  if (const std::optional<std::uint64_t> limite = LimiteDeEnderecos()) {
    constexpr std::uint64_t kPorLeitor = std::uint64_t{72} * 1024 * 1024;
    leitores = static_cast<unsigned>(std::min<std::uint64_t>(leitores, *limite / 2 / kPorLeitor));
  }
  for (unsigned i = 0; i < leitores; ++i) {
    // Counted before it starts, so no reader takes itself for the last one.
    {
      const std::lock_guard<std::mutex> trava(mutex_);
      ++vivos_;
    }
    try {
      Leitor* leitor = novo_leitor();
      threads_.emplace_back([this, leitor] { Trabalhar(*leitor); });
    } catch (const std::exception&) {
      // The system starts no more threads (a process or memory limit): the
      // ones started read; with none, the run's thread does.
      const std::lock_guard<std::mutex> trava(mutex_);
      --vivos_;
      break;
    }
  }
}

LeituraAntecipada::~LeituraAntecipada() {
  {
    std::lock_guard<std::mutex> trava(mutex_);
    parar_ = true;
  }
  trabalho_.notify_all();
  orcamento_.notify_all();
  for (auto& t : threads_) t.join();
  if (membros_) membros_->AoMudar(nullptr);
}

std::size_t LeituraAntecipada::FimDaJanela() const {
  return std::min(total_, proximo_a_entregar_ + kAdiantados);
}

std::optional<std::size_t> LeituraAntecipada::PegarPronta() {
  if (prontas_ == 0) return std::nullopt;
  const std::size_t fim = FimDaJanela();
  while (primeira_livre_ < fim && vez_[primeira_livre_] >= Vez::Tomada) ++primeira_livre_;
  for (std::size_t i = primeira_livre_; i < fim; ++i) {
    if (vez_[i] == Vez::Pronta) {
      vez_[i] = Vez::Tomada;
      --prontas_;
      ++trabalhando_;
      return i;
    }
  }
  return std::nullopt;
}

void LeituraAntecipada::Devolver(std::size_t indice) {
  vez_[indice] = Vez::Pronta;
  ++prontas_;
  --trabalhando_;
  primeira_livre_ = std::min(primeira_livre_, indice);
  // What it held of the budget is let go; it is held again when read.
  reservado_.fetch_sub(reservas_[indice % kAdiantados]);
  reservas_[indice % kAdiantados] = 0;
}

std::size_t LeituraAntecipada::QuantosAcordar(std::size_t minimo) {
  // A reader is woken while there are more entries ready than readers that
  // will look for one: those already woken, and those reading an entry,
  // which take the next without a system call.
  std::size_t acordar = 0;
  while (ociosos_ > despertando_ + acordar && prontas_ >= minimo &&
         prontas_ > trabalhando_ + despertando_ + acordar) {
    ++acordar;
  }
  if (acordar > 0) {
    despertando_ += acordar;
    ++versao_;
  }
  return acordar;
}

void LeituraAntecipada::Acordar(std::size_t quantos) {
  for (std::size_t k = 0; k < quantos; ++k) trabalho_.notify_one();
}

void LeituraAntecipada::AvisoDosMembros(std::size_t indice) {
  std::size_t acordar = 0;
  bool orcamento = false;
  {
    const std::lock_guard<std::mutex> trava(mutex_);
    if (indice != LeituraDeMembros::kNenhumIndice) {
      if (indice < total_ && vez_[indice] == Vez::Esperando) {
        vez_[indice] = Vez::Pronta;
        if (indice < FimDaJanela()) ++prontas_;
      }
      acordar = QuantosAcordar(1);
    } else if (ociosos_ > despertando_) {
      // Decompression may be possible again: one idle reader looks.
      ++despertando_;
      ++versao_;
      acordar = 1;
    }
    orcamento = esperando_orcamento_ > 0;
  }
  Acordar(acordar);
  if (orcamento) orcamento_.notify_all();
}

bool LeituraAntecipada::ConsumidorPodeSeguir() const {
  // Waking a thread costs a system call and a switch: a run waiting for
  // entries goes on once a few are ready in a row, or fewer when the one
  // after them waits for an archive's reader or, perhaps, for the budget.
  std::size_t prontos = 0;
  while (prontos < kPorDespertar && proximo_a_entregar_ + prontos < total_ &&
         anel_[(proximo_a_entregar_ + prontos) % kAdiantados].has_value()) {
    ++prontos;
  }
  if (prontos == 0) return false;
  const std::size_t seguinte = proximo_a_entregar_ + prontos;
  return prontos >= kPorDespertar || seguinte >= total_ || vez_[seguinte] == Vez::Esperando ||
         esperando_orcamento_ > 0;
}

void LeituraAntecipada::Reservar(std::size_t indice, std::uint64_t bytes) {
  std::uint64_t& minha = reservas_[indice % kAdiantados];
  if (bytes <= minha) return;
  const std::uint64_t falta = bytes - minha;
  // Within the budget (nearly always), without the lock.
  const std::uint64_t antes = reservado_.fetch_add(falta);
  if (antes + falta <= limite_do_orcamento_) {
    minha += falta;
    return;
  }
  reservado_.fetch_sub(falta);
  std::unique_lock<std::mutex> trava(mutex_);
  // While the run stores a document, or has one ready to take, nothing
  // beyond the budget is read: a document too large for it is read while
  // nothing else is held. Once the run waits with nothing to take, the entry
  // it waits for goes, and so does the only reader left working (the others
  // wait for the budget or for work), since nobody else would move the
  // reading on. With no reader, the run's own thread reads one document at
  // a time.
  const auto antes_prontas = [&] {
    for (std::size_t i = proximo_a_entregar_; i < indice; ++i) {
      if (vez_[i] != Vez::Feita) return false;
    }
    return true;
  };
  const auto pode = [&] {
    const std::uint64_t agora = reservado_.load();
    const bool run_parado =
        consumidor_esperando_ && !anel_[proximo_a_entregar_ % kAdiantados].has_value();
    // Nothing held and no entry before it still being read (which could
    // hold as much once it knows its size).
    const bool sozinha = agora == 0 && antes_prontas();
    // The last reader working goes only when nobody reads the entry the run
    // waits for (one waiting for the budget goes as that entry).
    const bool ninguem_le_a_proxima = vez_[proximo_a_entregar_] != Vez::Tomada;
    return parar_ || vivos_ == 0 || sozinha || agora + falta <= limite_do_orcamento_ ||
           (run_parado &&
            (indice == proximo_a_entregar_ ||
             (ninguem_le_a_proxima && esperando_orcamento_ + ociosos_ + 1 >= vivos_)));
  };
  while (!pode()) {
    // While it waits, the reading the run needs next may be an archive's
    // step that only an idle thread does: it does it.
    if (membros_) {
      const std::size_t fim = FimDaJanela();
      trava.unlock();
      const bool fez = membros_->Produzir(fim);
      trava.lock();
      if (fez || pode()) continue;
    }
    ++esperando_orcamento_;
    // The run, waiting for entries in a row, takes those ready instead of
    // waiting for this one.
    if (consumidor_esperando_) pronto_.notify_one();
    orcamento_.wait(trava);
    --esperando_orcamento_;
  }
  minha += falta;
  reservado_.fetch_add(falta);
}

DocumentoLido LeituraAntecipada::Processar(Leitor& leitor, std::size_t indice) {
  const EntradaListada& entrada = listagem_.Entradas[indice];
  xml::DocumentoXML& documento = leitor.Documento;
  DocumentoLido lido;
  leitor.Indice = indice;
  leitor.Tamanho = 0;
  switch (entrada.Leitura) {
    case EntradaListada::Tipo::Arquivo:
      // A file can be read again: memory that ran out is the caller's.
      GuardarErro(
          lido, entrada.Nome,
          [&] {
            documento.CarregarArquivo(entrada.CaminhoNoDisco());
            lido.Conteudo = LerXML(documento, opcoes_);
          },
          true);
      break;
    case EntradaListada::Tipo::Recusada:
      lido.Erro = entrada.Erro;
      lido.SemMensagem = lido.Erro.empty();
      break;
    case EntradaListada::Tipo::Membro:
      GuardarErro(lido, entrada.Nome, [&] {
        // What it will hold is known before it is decompressed when its
        // archive says.
        Reservar(indice, membros_->TamanhoDeclarado(indice));
        const std::optional<std::string> bytes = membros_->Tomar(indice);
        // Its outcome (a message instead) is settled when it is delivered;
        // a member that could not be read has no bytes to load.
        if (!bytes) return;
        // The member is named in messages by its place in the walk, as if
        // its archive were a folder.
        documento.CarregarTexto(*bytes, entrada.Nome);
        lido.Conteudo = LerXML(documento, opcoes_);
      });
      break;
  }
  if (leitor.Tamanho > kDocumentoGrande) {
    documento.Esvaziar();
    DevolverMemoriaLivre();
  }
  return lido;
}

bool LeituraAntecipada::Guardar(std::size_t indice, DocumentoLido lido) {
  anel_[indice % kAdiantados] = std::move(lido);
  vez_[indice] = Vez::Feita;
  // Waking a thread costs a system call and a switch: a run waiting for
  // entries is woken once a few are ready in a row, or at the last ones.
  return consumidor_esperando_ && ConsumidorPodeSeguir();
}

void LeituraAntecipada::Trabalhar(Leitor& leitor) {
  std::unique_lock<std::mutex> trava(mutex_);
  // A reader that moved an archive on keeps at it while it can: the
  // archive's one reader is the slowest part, the others parse what it gives.
  bool produziu = false;
  for (;;) {
    if (parar_) {
      --vivos_;
      return;
    }
    if (produziu) {
      const std::size_t fim = FimDaJanela();
      trava.unlock();
      try {
        produziu = membros_->Produzir(fim);
      } catch (...) {
        produziu = false;
      }
      trava.lock();
      if (produziu) continue;
    }
    if (const std::optional<std::size_t> indice = PegarPronta()) {
      trava.unlock();
      DocumentoLido lido;
      bool sem_memoria = false;
      try {
        lido = Processar(leitor, *indice);
      } catch (...) {
        sem_memoria = true;
      }
      if (sem_memoria) leitor.Documento.Esvaziar();
      trava.lock();
      if (sem_memoria && vivos_ > 1) {
        // Memory ran out (each reader holds a document and its own heap):
        // this reader stops and gives the file back, for the others, fewer,
        // to read.
        Devolver(*indice);
        --vivos_;
        const std::size_t acordar = QuantosAcordar(1);
        const bool orcamento = esperando_orcamento_ > 0;
        trava.unlock();
        Acordar(acordar);
        if (orcamento) orcamento_.notify_all();
        return;
      }
      if (sem_memoria) {
        // The last reader: the document does not fit in the memory there is.
        trava.unlock();
        GuardarErro(lido, listagem_.Entradas[*indice].Nome, [] { throw std::bad_alloc(); });
        trava.lock();
      }
      const bool acordar = Guardar(*indice, std::move(lido));
      --trabalhando_;
      if (acordar) {
        // Woken outside the lock, so the run does not wake to wait for it.
        trava.unlock();
        pronto_.notify_one();
        trava.lock();
      }
      continue;
    }
    if (primeira_livre_ >= total_) {
      // Nothing left to take: one reader fewer to count on.
      --vivos_;
      if (esperando_orcamento_ > 0) orcamento_.notify_all();
      return;
    }
    const std::uint64_t visto = versao_;
    if (membros_) {
      const std::size_t fim = FimDaJanela();
      trava.unlock();
      try {
        produziu = membros_->Produzir(fim);
      } catch (...) {
        // Nothing of the archive is lost: the member's step is tried again.
      }
      trava.lock();
      if (produziu || versao_ != visto) continue;
    }
    ++ociosos_;
    // A reader waiting for the budget may now be the only one working.
    if (esperando_orcamento_ > 0) orcamento_.notify_all();
    trabalho_.wait(trava, [&] { return parar_ || versao_ != visto; });
    --ociosos_;
    if (despertando_ > 0) --despertando_;
  }
}

DocumentoLido LeituraAntecipada::Proximo() {
  std::unique_lock<std::mutex> trava(mutex_);
  const std::size_t indice = proximo_a_entregar_;
  // The document the run stored last is done with.
  if (reserva_em_uso_ > 0) {
    if (reserva_em_uso_ > kDocumentoGrande) {
      trava.unlock();
      DevolverMemoriaLivre();
      trava.lock();
    }
    reservado_.fetch_sub(reserva_em_uso_);
    reserva_em_uso_ = 0;
    if (esperando_orcamento_ > 0) orcamento_.notify_all();
  }
  const std::size_t vaga = indice % kAdiantados;
  if (threads_.empty()) {
    // No reader could be started: this thread reads the entry.
    if (vez_[indice] != Vez::Feita) {
      if (vez_[indice] == Vez::Pronta) --prontas_;
      vez_[indice] = Vez::Tomada;
      trava.unlock();
      DocumentoLido lido;
      GuardarErro(lido, listagem_.Entradas[indice].Nome,
                  [&] { lido = Processar(*leitores_.front(), indice); });
      trava.lock();
      anel_[vaga] = std::move(lido);
      vez_[indice] = Vez::Feita;
    }
  } else if (!anel_[vaga].has_value()) {
    // Idle readers are not left asleep while the run waits: for the
    // entries ready, and for the archive step its entry may need.
    std::size_t acordar = QuantosAcordar(1);
    if (acordar == 0 && vez_[indice] == Vez::Esperando && ociosos_ > despertando_) {
      ++despertando_;
      ++versao_;
      acordar = 1;
    }
    if (acordar > 0) {
      trava.unlock();
      Acordar(acordar);
      trava.lock();
    }
    consumidor_esperando_ = true;
    // A reader held back by the budget may be reading the entry waited for.
    if (esperando_orcamento_ > 0) {
      trava.unlock();
      orcamento_.notify_all();
      trava.lock();
    }
    pronto_.wait(trava, [this] { return ConsumidorPodeSeguir(); });
    consumidor_esperando_ = false;
  }
  DocumentoLido lido = std::move(*anel_[vaga]);
  anel_[vaga].reset();
  reserva_em_uso_ = reservas_[vaga];
  reservas_[vaga] = 0;
  ++proximo_a_entregar_;
  // The entry that comes into the window: idle readers are woken once half
  // a window of such entries waits (or the last ones), not at every entry
  // taken; and not for an entry still to be decompressed, which its
  // archive's reader announces.
  const std::size_t entra = proximo_a_entregar_ + kAdiantados - 1;
  if (entra < total_ && vez_[entra] == Vez::Pronta) ++prontas_;
  const std::size_t acordar = QuantosAcordar(entra + 1 >= total_ ? 1 : kAdiantados / 2);
  const bool orcamento = esperando_orcamento_ > 0;
  trava.unlock();
  Acordar(acordar);
  if (orcamento) orcamento_.notify_all();
  if (listagem_.Entradas[indice].Leitura == EntradaListada::Tipo::Membro) {
    const ConteudoDoMembro decidido = membros_->Decidir(indice);
    if (decidido.Falhou) {
      lido = DocumentoLido{};
      lido.Erro = decidido.Erro;
      lido.SemMensagem = lido.Erro.empty();
    }
  }
  return lido;
}

}  // namespace tavolux
