// Radio group: item index over a QButtonGroup, items laid out by hand.
#include "GrupoDeOpcoes.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace tavolux {

GrupoDeOpcoes::GrupoDeOpcoes(const QString& titulo, const QStringList& itens, QWidget* pai)
    : QGroupBox(titulo, pai), grupo_(new QButtonGroup(this)) {
  for (int i = 0; i < itens.size(); ++i) grupo_->addButton(new QRadioButton(itens[i], this), i);
  DistribuirItens();
}

int GrupoDeOpcoes::ItemIndex() const { return grupo_->checkedId(); }

void GrupoDeOpcoes::DefinirItemIndex(int indice) {
  if (QAbstractButton* botao = grupo_->button(indice)) {
    botao->setChecked(true);
    return;
  }
  // An exclusive group refuses to untick its last ticked button.
  grupo_->setExclusive(false);
  for (QAbstractButton* botao : grupo_->buttons()) botao->setChecked(false);
  grupo_->setExclusive(true);
}

QRadioButton* GrupoDeOpcoes::Item(int indice) const {
  return qobject_cast<QRadioButton*>(grupo_->button(indice));
}

int GrupoDeOpcoes::QuantidadeItens() const { return static_cast<int>(grupo_->buttons().size()); }

void GrupoDeOpcoes::resizeEvent(QResizeEvent* evento) {
  QGroupBox::resizeEvent(evento);
  DistribuirItens();
}

void GrupoDeOpcoes::DistribuirItens() {
  const int quantidade = QuantidadeItens();
  if (quantidade == 0) return;
  // The caption takes the top band; the items share the rest in equal rows.
  const int topo = fontMetrics().height() + 4;
  const int margem = 8;
  const int altura_util = qMax(0, height() - topo - 4);
  const int linha = altura_util / quantidade;
  for (int i = 0; i < quantidade; ++i) {
    Item(i)->setGeometry(margem, topo + i * linha, qMax(0, width() - 2 * margem), linha);
  }
}

}  // namespace tavolux
