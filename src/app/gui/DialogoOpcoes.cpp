// The options dialog, laid out by Qt's layouts in the platform's style and
// font, so it fits whatever the screen's scaling.
#include "DialogoOpcoes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <map>

namespace tavolux {

DialogoOpcoes::DialogoOpcoes(const OpcoesExecucao& opcoes, QWidget* pai) : QDialog(pai) {
  setObjectName("DialogoOpcoes");
  setWindowTitle("Opções");
  auto* layout = new QVBoxLayout(this);

  // One box per group that has entries, in the groups' order; the controls
  // in the table's order, which is also the tab order.
  std::map<GrupoPreferencia, QFormLayout*> caixas;
  for (const Preferencia& p : TabelaDePreferencias()) {
    if (caixas.count(p.Grupo) == 0) caixas[p.Grupo] = nullptr;
  }
  for (auto& [grupo, formulario] : caixas) {
    auto* caixa = new QGroupBox(TituloDoGrupo(grupo), this);
    formulario = new QFormLayout(caixa);
    formulario->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    layout->addWidget(caixa);
  }
  for (const Preferencia& p : TabelaDePreferencias()) {
    QFormLayout* formulario = caixas[p.Grupo];
    const QString rotulo = QString::fromUtf8(p.Rotulo);
    const QString dica = "Na linha de comando: " + QString::fromUtf8(p.LinhaDeComando);
    QWidget* controle = nullptr;
    if (p.Controle == Preferencia::Tipo::Marca) {
      auto* caixa = new QCheckBox(rotulo, this);
      formulario->addRow(caixa);
      controle = caixa;
    } else {
      auto* lista = new QComboBox(this);
      for (const ValorDeEscolha& v : p.Valores)
        lista->addItem(QString::fromUtf8(v.Rotulo), v.Valor);
      auto* nome = new QLabel(rotulo, this);
      nome->setBuddy(lista);
      formulario->addRow(nome, lista);
      controle = lista;
    }
    controle->setObjectName(QString::fromUtf8(p.Chave));
    controle->setToolTip(dica);
    controles_.push_back(controle);
  }
  layout->addStretch();

  botoes_ = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
  layout->addWidget(botoes_);
  connect(botoes_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(botoes_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(botoes_->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
          [this] { Mostrar(OpcoesExecucao{}); });
  // Enter is OK wherever the focus is but on another button.
  botoes_->button(QDialogButtonBox::Ok)->setDefault(true);

  Mostrar(opcoes);
  // The window's own size: as large as its contents ask, no larger.
  setSizeGripEnabled(false);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DialogoOpcoes::Mostrar(const OpcoesExecucao& opcoes) {
  const auto tabela = TabelaDePreferencias();
  for (std::size_t i = 0; i < tabela.size(); ++i) {
    const int valor = tabela[i].Ler(opcoes);
    if (auto* caixa = qobject_cast<QCheckBox*>(controles_[i])) {
      caixa->setChecked(valor != 0);
    } else if (auto* lista = qobject_cast<QComboBox*>(controles_[i])) {
      lista->setCurrentIndex(qMax(0, lista->findData(valor)));
    }
  }
}

OpcoesExecucao DialogoOpcoes::Opcoes(OpcoesExecucao opcoes) const {
  const auto tabela = TabelaDePreferencias();
  for (std::size_t i = 0; i < tabela.size(); ++i) {
    if (auto* caixa = qobject_cast<QCheckBox*>(controles_[i])) {
      tabela[i].Gravar(opcoes, caixa->isChecked() ? 1 : 0);
    } else if (auto* lista = qobject_cast<QComboBox*>(controles_[i])) {
      tabela[i].Gravar(opcoes, lista->currentData().toInt());
    }
  }
  return opcoes;
}

}  // namespace tavolux
