// The errors of one extraction in one list: file and message, sortable by
// either column, and "Copiar", which puts them on the clipboard as
// tab-separated text (a spreadsheet or an e-mail takes it as it is).
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QTreeWidget;

namespace tavolux {

// One error as the run reported it, beside the file it was reading ("" when
// it was reading none).
struct ErroListado {
  QString Arquivo;
  QString Mensagem;
  bool operator==(const ErroListado&) const = default;
};

class ListaDeErros : public QDialog {
  Q_OBJECT
 public:
  // The files are shown under `pasta` (the folder of the run) when they lie
  // in it.
  ListaDeErros(const std::vector<ErroListado>& erros, const QString& pasta, QWidget* pai = nullptr);

  // The list as shown, in the order shown, one line per error with a line
  // of titles first, columns separated by a tab.
  QString TextoSeparadoPorTabulacao() const;
  // Puts that text on the clipboard.
  void Copiar() const;

  QTreeWidget* Tabela() const { return tabela_; }

 private:
  QTreeWidget* tabela_;
};

// The path of `arquivo` under `pasta` when it lies in it, else `arquivo`.
QString CaminhoNaPasta(const QString& arquivo, const QString& pasta);

// `texto` with its controls, line breaks and bidirectional overrides
// written as visible text (ComControlesVisiveis of comum/TextoUtf8.h): a
// name that holds them is one line that reads as it is, in a list or a box.
QString TextoVisivel(const QString& texto);

}  // namespace tavolux
