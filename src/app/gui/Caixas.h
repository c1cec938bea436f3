// Every dialog the window opens goes through here: the folder chooser, the
// save dialog, the message boxes and the shell's "open". Tests switch the
// class to simulated mode, pre-answer the dialogs and read back what was
// shown, so they drive the real window without a person at the keyboard.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace tavolux {

// What the save dialog is given before it is shown.
struct PedidoSalvar {
  QStringList Filtros;   // name filters; the first one is selected
  QString SufixoPadrao;  // appended when the chosen name has no extension
  QString NomeProposto;  // proposed file name, without folder
};

// One message box as it was shown.
struct CaixaMostrada {
  QMessageBox::Icon Icone;
  QString Titulo;
  QString Texto;
  QMessageBox::StandardButtons Botoes;
};

class Caixas {
 public:
  // The folder picked in a folder chooser titled `titulo`; empty when the
  // person cancels (a simulated chooser without a preset answer cancels).
  static QString EscolherPasta(QWidget* pai, const QString& titulo);

  // The full path accepted in the save dialog; empty when cancelled. The real
  // dialog asks before it replaces an existing file.
  static QString EscolherArquivoSalvar(QWidget* pai, const PedidoSalvar& pedido);

  // The button that closed a modal message box. Simulated: the preset answer,
  // else the box's first button in the order Ok, Yes, No.
  static QMessageBox::StandardButton Mostrar(QWidget* pai, QMessageBox::Icon icone,
                                             const QString& titulo, const QString& texto,
                                             QMessageBox::StandardButtons botoes);

  // The shell's "open" of a file; failures are not reported. Simulated: only
  // recorded.
  static void Abrir(const QString& caminho);

  // --- Test seams ---------------------------------------------------------
  // Simulated mode: no real dialog is shown and nothing is opened.
  static void Simular(bool simular);
  static bool Simulado();
  // Answers for the next dialogs of each kind, used in order; "" cancels a
  // chooser.
  static void ResponderPasta(const QString& pasta);
  static void ResponderSalvar(const QString& arquivo);
  static void ResponderCaixa(QMessageBox::StandardButton botao);
  // Forgets answers and records.
  static void Reiniciar();

  static std::vector<CaixaMostrada> Mostradas;     // message boxes, in order
  static std::vector<QString> TitulosPasta;        // folder choosers shown
  static std::vector<PedidoSalvar> PedidosSalvar;  // save dialogs shown
  static std::vector<QString> Abertos;             // files "opened"

 private:
  static bool simulado_;
  static std::deque<QString> pastas_;
  static std::deque<QString> arquivos_;
  static std::deque<QMessageBox::StandardButton> respostas_;
};

}  // namespace tavolux
