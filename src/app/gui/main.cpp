// The program entry: the application, titled "Tavolux", and its one window.
#include <QApplication>

#include "FrmPrincipalView.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  // The name only: a display name would be appended to every window caption.
  QApplication::setApplicationName("Tavolux");
  tavolux::TFPrincipal FPrincipal;
  FPrincipal.show();
  return aplicacao.exec();
}
