// The list of an extraction's errors.
#include "ListaDeErros.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "comum/TextoUtf8.h"

namespace tavolux {

namespace {

// A field of the copied text: a tab or a line break inside it would split
// it, so each becomes a blank.
QString Campo(QString texto) {
  for (QChar& c : texto) {
    // Each of the three is replaced one for one, so "\r\n" becomes two blanks; the parameter is a
    // copy, and the caller's text stays as it was.
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return texto;
}

}  // namespace

QString TextoVisivel(const QString& texto) {
  return QString::fromStdString(ComControlesVisiveis(texto.toStdString()));
}

QString CaminhoNaPasta(const QString& arquivo, const QString& pasta) {
  if (pasta.isEmpty()) return arquivo;
  QString prefixo = pasta;
  // The closing separator keeps sibling folders out: where it is '/', the folder "/notas" gives
  // "/notas/", so "/notas/jan/a.xml" becomes "jan/a.xml" while "/notas2/a.xml" stays whole.
  if (!prefixo.endsWith('/') && !prefixo.endsWith(QDir::separator())) prefixo += QDir::separator();
  // Compares plain text, case included; the size test leaves a path equal to the prefix as it is
  // instead of cutting it to nothing.
  if (arquivo.size() > prefixo.size() && arquivo.startsWith(prefixo)) {
    return arquivo.mid(prefixo.size());
  }
  return arquivo;
}

ListaDeErros::ListaDeErros(const std::vector<ErroListado>& erros, const QString& pasta,
                           QWidget* pai)
    : QDialog(pai) {
  setObjectName("ListaDeErros");
  setWindowTitle("Erros da extração");
  auto* layout = new QVBoxLayout(this);

  const QString quantos =
      erros.size() == 1 ? QString("1 erro") : QString("%1 erros").arg(erros.size());
  auto* explicacao = new QLabel(
      quantos + (pasta.isEmpty() ? QString(" nesta extração:")
                                 : " nesta extração, na pasta " + TextoVisivel(pasta) + ":"),
      this);
  explicacao->setWordWrap(true);
  explicacao->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(explicacao);

  tabela_ = new QTreeWidget(this);
  tabela_->setObjectName("tabelaErros");
  tabela_->setColumnCount(2);
  tabela_->setHeaderLabels({"Arquivo", "Mensagem"});
  tabela_->setRootIsDecorated(false);
  tabela_->setUniformRowHeights(true);
  tabela_->setAlternatingRowColors(true);
  tabela_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A long message keeps its end, where the reason is, in sight; the whole
  // text is the row's tip.
  tabela_->setTextElideMode(Qt::ElideMiddle);
  // A name's line break would make its row taller than the others (and cut
  // it): every text is shown on one line.
  for (const ErroListado& erro : erros) {
    auto* linha = new QTreeWidgetItem(tabela_);
    linha->setText(0, TextoVisivel(CaminhoNaPasta(erro.Arquivo, pasta)));
    linha->setText(1, TextoVisivel(erro.Mensagem));
    linha->setToolTip(0, TextoVisivel(erro.Arquivo));
    linha->setToolTip(1, TextoVisivel(erro.Mensagem));
  }
  // In the order the run met them until a column's title is clicked.
  tabela_->header()->setSortIndicator(-1, Qt::AscendingOrder);
  tabela_->setSortingEnabled(true);
  tabela_->resizeColumnToContents(0);
  tabela_->setColumnWidth(0, qMin(tabela_->columnWidth(0), 320));
  layout->addWidget(tabela_);

  auto* botoes = new QDialogButtonBox(QDialogButtonBox::Close, this);
  auto* copiar = botoes->addButton("&Copiar", QDialogButtonBox::ActionRole);
  copiar->setObjectName("btnCopiar");
  copiar->setToolTip("Copia a lista, separada por tabulações, para colar numa planilha ou e-mail");
  connect(copiar, &QPushButton::clicked, this, &ListaDeErros::Copiar);
  connect(botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
  botoes->button(QDialogButtonBox::Close)->setDefault(true);
  layout->addWidget(botoes);

  QSize tamanho(900, 440);
  if (const QScreen* tela = pai != nullptr && pai->screen() != nullptr
                                ? pai->screen()
                                : QGuiApplication::primaryScreen()) {
    tamanho = tamanho.boundedTo(tela->availableGeometry().size() * 9 / 10);
  }
  resize(tamanho);
}

QString ListaDeErros::TextoSeparadoPorTabulacao() const {
  QString texto = "Arquivo\tMensagem\n";
  // Reads the rows back from the table, not from the errors passed in, so the text follows the
  // person's sorting; the selection plays no part.
  for (int i = 0; i < tabela_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* linha = tabela_->topLevelItem(i);
    texto += Campo(linha->text(0)) + '\t' + Campo(linha->text(1)) + '\n';
  }
  return texto;
}

void ListaDeErros::Copiar() const {
  QGuiApplication::clipboard()->setText(TextoSeparadoPorTabulacao());
}

}  // namespace tavolux
