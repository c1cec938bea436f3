// The real dialogs of the window, and their simulated stand-ins for tests.
#include "Caixas.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QUrl>

namespace tavolux {

// Each call that would open something branches on one static flag. In simulated mode it records
// the request and, where an answer is needed, takes the next one from a queue; otherwise it runs a
// real modal Qt dialog or hands the file to the desktop. The flag, queues and records are static
// and have no lock, so calls belong on the GUI thread, where Qt requires widgets to live anyway.
// Answers must be queued before the call that consumes them, and they carry over to later calls
// until used or cleared.
std::vector<CaixaMostrada> Caixas::Mostradas;
std::vector<QString> Caixas::TitulosPasta;
std::vector<PedidoSalvar> Caixas::PedidosSalvar;
std::vector<QString> Caixas::Abertos;
std::vector<ListaMostrada> Caixas::Listas;
std::function<void(const CaixaMostrada&)> Caixas::AoMostrar;
bool Caixas::simulado_ = false;
std::deque<QString> Caixas::pastas_;
std::deque<QString> Caixas::arquivos_;
std::deque<QMessageBox::StandardButton> Caixas::respostas_;
std::deque<bool> Caixas::marcas_;

namespace {

// An empty queue and a queued "" look the same to the caller: with "/a" and "" queued, the calls
// return "/a", then "", then "" again.
QString Proxima(std::deque<QString>& fila) {
  if (fila.empty()) return {};
  QString resposta = fila.front();
  fila.pop_front();
  return resposta;
}

}  // namespace

QString Caixas::EscolherPasta(QWidget* pai, const QString& titulo) {
  if (simulado_) {
    TitulosPasta.push_back(titulo);
    return Proxima(pastas_);
  }
  // A dialog of its own for this one use, destroyed on every way out.
  QFileDialog dialogo(pai, titulo);
  dialogo.setFileMode(QFileDialog::Directory);
  dialogo.setOption(QFileDialog::ShowDirsOnly, true);
  // The emptiness test guards constFirst(), which needs at least one element.
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return {};
  // Qt answers with '/'; the field and the messages show the system's own
  // separators ('\' on Windows).
  return QDir::toNativeSeparators(dialogo.selectedFiles().constFirst());
}

QString Caixas::EscolherArquivoSalvar(QWidget* pai, const PedidoSalvar& pedido) {
  if (simulado_) {
    PedidosSalvar.push_back(pedido);
    return Proxima(arquivos_);
  }
  QFileDialog dialogo(pai);
  dialogo.setAcceptMode(QFileDialog::AcceptSave);
  dialogo.setFileMode(QFileDialog::AnyFile);
  dialogo.setNameFilters(pedido.Filtros);
  if (!pedido.Filtros.isEmpty()) dialogo.selectNameFilter(pedido.Filtros.constFirst());
  dialogo.setDefaultSuffix(pedido.SufixoPadrao);
  dialogo.selectFile(pedido.NomeProposto);
  // QFileDialog::DontConfirmOverwrite stays off: replacing a workbook that
  // already exists is asked first, so a slip of the mouse loses nothing.
  if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty()) return {};
  return QDir::toNativeSeparators(dialogo.selectedFiles().constFirst());
}

QMessageBox::StandardButton Caixas::Mostrar(QWidget* pai, QMessageBox::Icon icone,
                                            const QString& titulo, const QString& texto,
                                            QMessageBox::StandardButtons botoes) {
  // The tick is discarded here; the empty caption makes the other overload add no check box and
  // leave any queued tick in place.
  bool marcada = false;
  return Mostrar(pai, icone, titulo, texto, botoes, QString(), marcada);
}

QMessageBox::StandardButton Caixas::Mostrar(QWidget* pai, QMessageBox::Icon icone,
                                            const QString& titulo, const QString& texto,
                                            QMessageBox::StandardButtons botoes,
                                            const QString& marca, bool& marcada) {
  if (simulado_) {
    marcada = false;
    // Only a box with a caption consumes a queued tick, so a plain box shown in between does not
    // shift the answers.
    if (!marca.isEmpty() && !marcas_.empty()) {
      marcada = marcas_.front();
      marcas_.pop_front();
    }
    Mostradas.push_back({icone, titulo, texto, botoes, marca, marcada});
    // The hook runs before the answer queue is read, so it can still queue this box's answer, but
    // the tick is already decided. Its argument refers into Mostradas and holds only until that
    // vector grows or is cleared.
    if (AoMostrar) AoMostrar(Mostradas.back());
    if (!respostas_.empty()) {
      const QMessageBox::StandardButton resposta = respostas_.front();
      respostas_.pop_front();
      return resposta;
    }
    // With nothing queued, Yes|No answers Yes, while a box with only Cancel falls through to
    // NoButton.
    for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No}) {
      if (botoes.testFlag(b)) return b;
    }
    return QMessageBox::NoButton;
  }
  QMessageBox caixa(icone, titulo, texto, botoes, pai);
  // The answers in Portuguese whatever Qt translations the machine has.
  if (QAbstractButton* sim = caixa.button(QMessageBox::Yes)) sim->setText("&Sim");
  // button() returns null for a button the box was not given, hence the test.
  if (QAbstractButton* nao = caixa.button(QMessageBox::No)) nao->setText("&Não");
  if (botoes.testFlag(QMessageBox::Yes)) caixa.setDefaultButton(QMessageBox::Yes);
  // The check box is a child of the box on the stack and is destroyed with it, so its state must
  // be read before returning.
  if (!marca.isEmpty()) caixa.setCheckBox(new QCheckBox(marca, &caixa));
  const auto resposta = static_cast<QMessageBox::StandardButton>(caixa.exec());
  marcada = caixa.checkBox() != nullptr && caixa.checkBox()->isChecked();
  return resposta;
}

void Caixas::MostrarErros(QWidget* pai, const std::vector<ErroListado>& erros,
                          const QString& pasta) {
  if (simulado_) {
    Listas.push_back({erros, pasta});
    return;
  }
  ListaDeErros lista(erros, pasta, pai);
  lista.exec();
}

void Caixas::Abrir(const QString& caminho) {
  if (simulado_) {
    Abertos.push_back(caminho);
    return;
  }
  // fromLocalFile builds a file URL, so a drive letter or a '#' in the path is not parsed as URL
  // syntax.
  QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}

void Caixas::Simular(bool simular) { simulado_ = simular; }
bool Caixas::Simulado() { return simulado_; }
void Caixas::ResponderPasta(const QString& pasta) { pastas_.push_back(pasta); }
void Caixas::ResponderSalvar(const QString& arquivo) { arquivos_.push_back(arquivo); }
void Caixas::ResponderCaixa(QMessageBox::StandardButton botao) { respostas_.push_back(botao); }
void Caixas::ResponderMarca(bool marcar) { marcas_.push_back(marcar); }

// The simulated flag is left as it is, so a test stays in simulated mode after clearing.
void Caixas::Reiniciar() {
  pastas_.clear();
  arquivos_.clear();
  respostas_.clear();
  marcas_.clear();
  AoMostrar = nullptr;
  Mostradas.clear();
  Listas.clear();
  TitulosPasta.clear();
  PedidosSalvar.clear();
  Abertos.clear();
}

}  // namespace tavolux
