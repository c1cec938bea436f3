// The "Opções" dialog: one control per entry of the table of preferences,
// in boxes by group, with OK, Cancelar and "Restaurar padrões". It shows and
// edits a set of options; keeping them is the caller's.
#pragma once

#include <QDialog>
#include <vector>

#include "Preferencias.h"

class QDialogButtonBox;

namespace tavolux {

class DialogoOpcoes : public QDialog {
  Q_OBJECT
 public:
  // Shows the preferences of `opcoes`.
  explicit DialogoOpcoes(const OpcoesExecucao& opcoes, QWidget* pai = nullptr);

  // `opcoes` with the preferences as the dialog shows them.
  OpcoesExecucao Opcoes(OpcoesExecucao opcoes) const;
  // Shows the preferences of `opcoes`.
  void Mostrar(const OpcoesExecucao& opcoes);

  // The control of each entry of the table, in the table's order (a
  // QCheckBox or a QComboBox), and the buttons.
  const std::vector<QWidget*>& Controles() const { return controles_; }
  QDialogButtonBox* Botoes() const { return botoes_; }

 private:
  std::vector<QWidget*> controles_;
  QDialogButtonBox* botoes_;
};

}  // namespace tavolux
