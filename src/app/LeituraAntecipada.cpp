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
      livre_.wait(trava, [this] { return parar_ || fila_.size() < kAdiantados; });
      if (parar_) return;
    }
    DocumentoLidoAntes lido = LerDocumento(leitor_, caminho);
    {
      std::lock_guard<std::mutex> trava(mutex_);
      fila_.push_back(std::move(lido));
    }
    pronto_.notify_one();
  }
}

DocumentoLidoAntes LeituraAntecipada::Proximo() {
  std::unique_lock<std::mutex> trava(mutex_);
  pronto_.wait(trava, [this] { return !fila_.empty(); });
  DocumentoLidoAntes lido = std::move(fila_.front());
  fila_.pop_front();
  trava.unlock();
  livre_.notify_one();
  return lido;
}

}  // namespace tavolux
