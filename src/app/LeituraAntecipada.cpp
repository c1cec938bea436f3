#include "app/LeituraAntecipada.h"

#include <exception>
#include <memory>
#include <utility>

#include "nfe/xml/DocumentoXML.h"

namespace tavolux {

DocumentoLidoAntes LerDocumento(LeitorNFe& leitor, const std::string& caminho) {
  DocumentoLidoAntes lido;
  try {
    if (!leitor.XMLLeitor) leitor.XMLLeitor = std::make_unique<xml::DocumentoXML>();
    leitor.XMLLeitor->CarregarArquivo(caminho);
    lido.Leitura = leitor.Ler();
  } catch (const std::exception& e) {
    lido.Erro = e.what();
  } catch (...) {
    lido.Erro = "erro desconhecido.";
  }
  return lido;
}

LeituraAntecipada::LeituraAntecipada(const std::vector<std::string>& caminhos, BancoNotas& banco,
                                     Mensagens& mensagens)
    : caminhos_(caminhos), leitor_(banco, mensagens), thread_([this] { Ler(); }) {}

LeituraAntecipada::~LeituraAntecipada() {
  {
    std::lock_guard<std::mutex> trava(mutex_);
    parar_ = true;
  }
  livre_.notify_all();
  thread_.join();
}

void LeituraAntecipada::Ler() {
  for (const std::string& caminho : caminhos_) {
    {
      std::unique_lock<std::mutex> trava(mutex_);
      if (!parar_ && fila_.size() >= kAdiantados) {
        leitor_esperando_ = true;
        livre_.wait(trava, [this] { return parar_ || fila_.size() < kAdiantados / 2; });
        leitor_esperando_ = false;
      }
      if (parar_) return;
    }
    DocumentoLidoAntes lido = LerDocumento(leitor_, caminho);
    bool acordar = false;
    {
      std::lock_guard<std::mutex> trava(mutex_);
      fila_.push_back(std::move(lido));
      ++lidos_;
      // Waking a thread costs a system call and a switch: a run waiting for
      // entries is woken once a few are ready, or at the last one.
      acordar =
          consumidor_esperando_ && (fila_.size() >= kPorDespertar || lidos_ == caminhos_.size());
    }
    if (acordar) pronto_.notify_one();
  }
}

DocumentoLidoAntes LeituraAntecipada::Proximo() {
  std::unique_lock<std::mutex> trava(mutex_);
  if (fila_.empty()) {
    consumidor_esperando_ = true;
    pronto_.wait(trava, [this] {
      return fila_.size() >= kPorDespertar || (!fila_.empty() && lidos_ == caminhos_.size());
    });
    consumidor_esperando_ = false;
  }
  DocumentoLidoAntes lido = std::move(fila_.front());
  fila_.pop_front();
  // The reader waits for room until half the queue is free, so it is woken
  // once per many entries, not once per entry.
  const bool acordar = leitor_esperando_ && fila_.size() < kAdiantados / 2;
  trava.unlock();
  if (acordar) livre_.notify_one();
  return lido;
}

}  // namespace tavolux
