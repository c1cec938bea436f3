// The message port of a run that works on a thread of its own. Everything the
// run asks of the window (message boxes, status text, progress bar, options
// locked or reset) is carried to the window's thread, in the order asked. A
// message box keeps the run waiting until the person answers it. When the
// window goes away the run is let go instead: a run waiting for an answer
// goes on at once (a question is then answered No) and no further box of
// that run is shown. Called on the window's thread itself, every operation
// goes straight to the window.
#pragma once

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "comum/Cancelamento.h"
#include "comum/Mensagens.h"

namespace tavolux {

class MensagensJanela;

class PortaDaExecucao : public Mensagens {
 public:
  // `janela` is used on the window's thread only; `contexto` lives on that
  // thread and outlives every run (the window).
  PortaDaExecucao(MensagensJanela& janela, QObject& contexto);

  // Window's thread, before a run starts: the run will be stopped through
  // `cancelamento`, and its boxes are shown again.
  void Iniciar(Cancelamento& cancelamento);
  // Any thread: asks the run to stop; it still shows the boxes it asks for
  // until it stops.
  void Cancelar();
  // Any thread: asks the run to stop and lets it go: a box it waits for is
  // answered at once, and no other is shown.
  void Soltar();
  // Runs `acao` on the window's thread after everything asked before it.
  void NaJanela(std::function<void()> acao);

  void Alerta(const std::string& texto) override;
  void Aviso(const std::string& texto) override;
  bool Confirme(const std::string& texto) override;
  void Mensagem(const std::string& texto) override;
  void ErroPadrao(const std::string& texto) override;
  void HabilitarOpcoes(bool habilitar) override;
  void LimparTela() override;
  void Status(const std::string& texto) override;
  void Progresso(int posicao, int maximo, bool visivel) override;
  void Abrir(const std::string& caminho) override;
  void Documento(const std::string& caminho) override;

 private:
  struct EstadoDaBarra {
    int Posicao;
    int Maximo;
    bool Visivel;
  };
  struct Pergunta;

  bool NaThreadDaJanela() const;
  // Asks `pergunta` on the window's thread and waits for its answer; false
  // at once, without asking, once the run was let go.
  bool Perguntar(std::function<bool()> pergunta);

  MensagensJanela& janela_;
  QObject& contexto_;
  Cancelamento* cancelamento_ = nullptr;
  // The document the run is reading (run's thread only).
  std::string documento_;

  std::mutex mutex_;
  std::condition_variable respondida_;
  bool solta_ = false;  // the run was let go: no more waiting for answers
  // Progress bar states on their way to the window, oldest first. A new
  // position for the same maximum and visibility replaces the newest one's.
  // When none is on its way, a new position is held back until 40 ms after
  // the last state sent (it goes with the next state, message or change of
  // the window): the window's thread, which shares the processors with the
  // run, then paints the bar some 25 times a second however fast the files
  // go. A new maximum or visibility, and a full bar, go at once.
  std::deque<EstadoDaBarra> barras_;
  std::optional<EstadoDaBarra> barra_retida_;
  std::optional<EstadoDaBarra> ultima_barra_;
  std::chrono::steady_clock::time_point quando_ultima_barra_{};

  // Sends the state held back, if any (mutex_ held).
  void EnviarBarraRetida();
  // Sends `estado` (mutex_ held).
  void EnviarBarra(const EstadoDaBarra& estado);
  // Posts `acao` to the window's thread, as it is.
  void Postar(std::function<void()> acao);
};

}  // namespace tavolux
