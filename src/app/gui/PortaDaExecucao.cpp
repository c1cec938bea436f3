// Carrying a run's messages from its thread to the window's.
#include "PortaDaExecucao.h"

#include <QThread>
#include <memory>
#include <utility>

#include "MensagensJanela.h"

namespace tavolux {

// One question on its way to the window's thread. Shared by both threads: a
// run released before the answer came leaves it behind.
struct PortaDaExecucao::Pergunta {
  // The flags are read and written with mutex_ held.
  bool Respondida = false;
  bool Abandonada = false;
  bool Resposta = false;
};

PortaDaExecucao::PortaDaExecucao(MensagensJanela& janela, QObject& contexto)
    : janela_(janela), contexto_(contexto) {}

void PortaDaExecucao::Iniciar(Cancelamento& cancelamento) {
  cancelamento.Limpar();
  std::lock_guard trava(mutex_);
  // Kept as a pointer, so the object must outlive every later Cancelar or Soltar.
  cancelamento_ = &cancelamento;
  solta_ = false;
  documento_.clear();
  // With no last bar to compare with, the first state of the new run is not held back.
  ultima_barra_.reset();
}

void PortaDaExecucao::Cancelar() {
  std::lock_guard trava(mutex_);
  if (cancelamento_ != nullptr) cancelamento_->Pedir();
}

void PortaDaExecucao::Soltar() {
  {
    std::lock_guard trava(mutex_);
    if (cancelamento_ != nullptr) cancelamento_->Pedir();
    // Set under the mutex, so a run between testing its wait condition and falling asleep in
    // Perguntar cannot miss the notification.
    solta_ = true;
  }
  respondida_.notify_all();
}

bool PortaDaExecucao::NaThreadDaJanela() const {
  return QThread::currentThread() == contexto_.thread();
}

void PortaDaExecucao::NaJanela(std::function<void()> acao) {
  {
    std::lock_guard trava(mutex_);
    // Goes ahead of the action, so a status text or box never overtakes a bar position reported
    // before it.
    EnviarBarraRetida();
  }
  Postar(std::move(acao));
}

void PortaDaExecucao::Postar(std::function<void()> acao) {
  QMetaObject::invokeMethod(&contexto_, std::move(acao), Qt::QueuedConnection);
}

bool PortaDaExecucao::Perguntar(std::function<bool()> pergunta) {
  // Waiting here on the window's thread would block the very event loop that has to run the queued
  // question.
  if (NaThreadDaJanela()) return pergunta();
  auto estado = std::make_shared<Pergunta>();
  {
    std::lock_guard trava(mutex_);
    if (solta_) return false;
  }
  NaJanela([this, estado, pergunta = std::move(pergunta)] {
    {
      std::lock_guard trava(mutex_);
      // The run was let go while the question was still queued, so its box is not opened.
      if (estado->Abandonada) return;
    }
    // Asked without the mutex: a box can stay open for long, and Soltar and the bar updates need
    // the lock meanwhile.
    const bool resposta = pergunta();
    {
      std::lock_guard trava(mutex_);
      estado->Resposta = resposta;
      estado->Respondida = true;
    }
    respondida_.notify_all();
  });
  std::unique_lock trava(mutex_);
  respondida_.wait(trava, [&] { return estado->Respondida || solta_; });
  // An answer already given counts even if the run was let go at the same moment.
  if (estado->Respondida) return estado->Resposta;
  estado->Abandonada = true;
  return false;
}

// The boxes' texts and the file are copied into the request: a released run
// goes on while the box may still be on screen.
void PortaDaExecucao::Alerta(const std::string& texto) {
  Perguntar([this, texto] {
    janela_.Alerta(texto);
    return true;
  });
}

void PortaDaExecucao::Aviso(const std::string& texto) {
  Perguntar([this, texto] {
    janela_.Aviso(texto);
    return true;
  });
}

bool PortaDaExecucao::Confirme(const std::string& texto) {
  return Perguntar([this, texto] { return janela_.Confirme(texto); });
}

void PortaDaExecucao::Mensagem(const std::string& texto) {
  if (NaThreadDaJanela()) {
    janela_.Mensagem(texto);
    return;
  }
  // The file is copied now, on the run's thread, and set just before the message, so the error is
  // listed beside the file being read when it arose.
  Perguntar([this, texto, arquivo = documento_] {
    janela_.Documento(arquivo);
    janela_.Mensagem(texto);
    return true;
  });
}

void PortaDaExecucao::ErroPadrao(const std::string& texto) {
  Perguntar([this, texto] {
    janela_.ErroPadrao(texto);
    return true;
  });
}

void PortaDaExecucao::Abrir(const std::string& caminho) {
  Perguntar([this, caminho] {
    janela_.Abrir(caminho);
    return true;
  });
}

void PortaDaExecucao::Documento(const std::string& caminho) {
  if (NaThreadDaJanela()) {
    janela_.Documento(caminho);
    return;
  }
  documento_ = caminho;
}

void PortaDaExecucao::HabilitarOpcoes(bool habilitar) {
  if (NaThreadDaJanela()) {
    janela_.HabilitarOpcoes(habilitar);
    return;
  }
  NaJanela([this, habilitar] { janela_.HabilitarOpcoes(habilitar); });
}

void PortaDaExecucao::LimparTela() {
  if (NaThreadDaJanela()) {
    janela_.LimparTela();
    return;
  }
  NaJanela([this] { janela_.LimparTela(); });
}

void PortaDaExecucao::Status(const std::string& texto) {
  if (NaThreadDaJanela()) {
    janela_.Status(texto);
    return;
  }
  NaJanela([this, texto] { janela_.Status(texto); });
}

void PortaDaExecucao::Progresso(int posicao, int maximo, bool visivel) {
  if (NaThreadDaJanela()) {
    janela_.Progresso(posicao, maximo, visivel);
    return;
  }
  const EstadoDaBarra estado{posicao, maximo, visivel};
  std::lock_guard trava(mutex_);
  // The newest queued state already has a call posted for it, so changing its position is enough:
  // with 5 of 100 queued, 6 and then 7 arrive as a single update to 7.
  if (!barras_.empty() && barras_.back().Maximo == maximo && barras_.back().Visivel == visivel) {
    barras_.back().Posicao = posicao;
    return;
  }
  const bool so_a_posicao = ultima_barra_ && ultima_barra_->Maximo == maximo &&
                            ultima_barra_->Visivel == visivel && posicao < maximo;
  // For example, if 41 of 100 was sent and already taken by the window, 42 after 10 ms is held, 43
  // after 30 ms replaces it, and 44 after 45 ms goes out.
  if (so_a_posicao &&
      std::chrono::steady_clock::now() - quando_ultima_barra_ < std::chrono::milliseconds(40)) {
    barra_retida_ = estado;
    return;
  }
  // A state held back for the same bar is superseded by this one.
  if (barra_retida_ && barra_retida_->Maximo == maximo && barra_retida_->Visivel == visivel) {
    barra_retida_.reset();
  }
  // What is still held belongs to another bar and goes first: 99 of 100 held, then 0 of 20, are
  // sent in that order.
  EnviarBarraRetida();
  EnviarBarra(estado);
}

void PortaDaExecucao::EnviarBarraRetida() {
  if (!barra_retida_) return;
  const EstadoDaBarra retida = *barra_retida_;
  barra_retida_.reset();
  EnviarBarra(retida);
}

void PortaDaExecucao::EnviarBarra(const EstadoDaBarra& estado) {
  barras_.push_back(estado);
  ultima_barra_ = estado;
  quando_ultima_barra_ = std::chrono::steady_clock::now();
  // One call is posted per queued state. It reads the front only when it runs, and so picks up
  // positions merged in meanwhile; being queued, it does not run here, where mutex_ is already
  // held.
  Postar([this] {
    EstadoDaBarra mostrar{};
    {
      std::lock_guard trava(mutex_);
      if (barras_.empty()) return;
      mostrar = barras_.front();
      barras_.pop_front();
    }
    janela_.Progresso(mostrar.Posicao, mostrar.Maximo, mostrar.Visivel);
  });
}

}  // namespace tavolux
