// A window with an accented label and a button that closes by itself after
// `argv[1]` milliseconds (default 4000), printing the platform plugin's name.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget janela;
  janela.setWindowTitle(QString::fromUtf8("Tavolux — ação"));
  auto* layout = new QVBoxLayout(&janela);
  layout->addWidget(new QLabel(QString::fromUtf8("Olá: Notas de Março, ação, Sintético")));
  layout->addWidget(new QPushButton(QString::fromUtf8("&Extrair")));
  janela.resize(360, 120);
  janela.show();
  const int ms = argc > 1 ? std::atoi(argv[1]) : 4000;
  QTimer::singleShot(ms, &app, &QApplication::quit);
  std::printf("plataforma: %s\n", qPrintable(QApplication::platformName()));
  std::fflush(stdout);
  return app.exec();
}
