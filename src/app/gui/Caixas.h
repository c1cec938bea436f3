// Every dialog the window opens goes through here: the folder chooser, the
// save dialog, the message boxes and the shell's "open". Tests switch the
// class to simulated mode, pre-answer the dialogs and read back what was
// shown, so they drive the real window without a person at the keyboard.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "ListaDeErros.h"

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
  QString Marca;         // text of its check box; "" when it had none
  bool Marcada = false;  // the check box ticked when the box closed
};

// One list of errors as it was shown.
struct ListaMostrada {
  std::vector<ErroListado> Erros;
  QString Pasta;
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
  // The same with a check box captioned `marca` under the text; `marcada`
  // receives whether it was ticked when the box closed. Simulated: ticked
  // as the preset answer says, else left unticked.
  static QMessageBox::StandardButton Mostrar(QWidget* pai, QMessageBox::Icon icone,
                                             const QString& titulo, const QString& texto,
                                             QMessageBox::StandardButtons botoes,
                                             const QString& marca, bool& marcada);

  // The list of errors (ListaDeErros), modal, until it is closed.
  // Simulated: only recorded.
  static void MostrarErros(QWidget* pai, const std::vector<ErroListado>& erros,
                           const QString& pasta);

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
  // Whether the check box of the next boxes that have one is ticked.
  static void ResponderMarca(bool marcar);
  // Called with each simulated message box once it is recorded, before its
  // answer is returned: what a person does while the box is on screen.
  static std::function<void(const CaixaMostrada&)> AoMostrar;
  // Forgets answers and records.
  static void Reiniciar();

  static std::vector<CaixaMostrada> Mostradas;     // message boxes, in order
  static std::vector<QString> TitulosPasta;        // folder choosers shown
  static std::vector<PedidoSalvar> PedidosSalvar;  // save dialogs shown
  static std::vector<QString> Abertos;             // files "opened"
  static std::vector<ListaMostrada> Listas;        // lists of errors shown

 private:
  static bool simulado_;
  static std::deque<QString> pastas_;
  static std::deque<QString> arquivos_;
  static std::deque<QMessageBox::StandardButton> respostas_;
  static std::deque<bool> marcas_;
};

}  // namespace tavolux
