// The program entry: the application, titled "Tavolux", and its one window.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "FrmPrincipalView.h"

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  // The name only: a display name would be appended to every window caption.
  QApplication::setApplicationName("Tavolux");
  // Qt's own dialogs (the choosers) in the user's language when the machine
  // has Qt's translations; English otherwise.
  QTranslator traducao_qt;
  if (traducao_qt.load(QLocale::system(), "qtbase", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&traducao_qt);
  }
  tavolux::TFPrincipal FPrincipal;
  FPrincipal.show();
  return aplicacao.exec();
}
