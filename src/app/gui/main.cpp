// The program entry: the application, titled "Tavolux", and its one window.
#include <QApplication>

#include "FrmPrincipalView.h"
#include "TraducoesQt.h"
#include "comum/Plataforma.h"

int main(int argc, char** argv) {
  tavolux::LerFusoHorarioUmaVez();
  QApplication aplicacao(argc, argv);
  // The name only: a display name would be appended to every window caption.
  QApplication::setApplicationName("Tavolux");
  // Qt's own dialogs (the choosers, the question before replacing a file) in
  // the user's language; in English on a machine without Qt's translations.
  tavolux::InstalarTraducoesQt(aplicacao);
  tavolux::TFPrincipal FPrincipal;
  FPrincipal.show();
  return aplicacao.exec();
}
