// A captioned group of mutually exclusive options in one column; the choice
// is read and set by item index (0 for the first option), as the run's sheet
// mode is numbered.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace tavolux {

class GrupoDeOpcoes : public QGroupBox {
  Q_OBJECT
 public:
  // One radio button per item, top to bottom, sharing the group's height
  // below the caption; none is ticked until DefinirItemIndex.
  GrupoDeOpcoes(const QString& titulo, const QStringList& itens, QWidget* pai = nullptr);

  // Index of the ticked item; -1 when none is ticked.
  int ItemIndex() const;
  // Ticks item `indice`; an index outside the items unticks them all.
  void DefinirItemIndex(int indice);

  // The radio button of item `indice` (nullptr outside the items).
  QRadioButton* Item(int indice) const;
  int QuantidadeItens() const;

 protected:
  void resizeEvent(QResizeEvent* evento) override;

 private:
  void DistribuirItens();

  QButtonGroup* grupo_;
};

}  // namespace tavolux
