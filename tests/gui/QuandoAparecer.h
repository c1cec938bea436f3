// Answering a real modal dialog from a GUI test: the dialog's exec() runs its
// own event loop, so the answer is given from a timer polling that loop.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace tavolux::testes {

// Runs `acao` on the first modal widget of type T that appears, polling the
// event loop of a dialog being shown; fails the test when none appears
// within five seconds.
template <typename T>
void QuandoAparecer(std::function<void(T*)> acao) {
  auto* tentativas = new int(0);
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, [timer, tentativas, acao] {
    if (auto* alvo = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      delete tentativas;
      acao(alvo);
    } else if (++*tentativas > 250) {
      timer->stop();
      timer->deleteLater();
      delete tentativas;
      QFAIL("nenhum diálogo apareceu");
    }
  });
  timer->start();
}

}  // namespace tavolux::testes
