// Message boxes with the captions and icons of their kind; the simple message
// and the error report carry the application title.
#include "MensagensJanela.h"

#include "Caixas.h"
#include "FrmPrincipalView.h"

namespace tavolux {

namespace {

constexpr const char* kTituloAplicacao = "Tavolux";

// The text goes into the box with its controls visible: a name quoted in it
// cannot add lines of its own.
QMessageBox::StandardButton Caixa(TFPrincipal& janela, QMessageBox::Icon icone, const char* titulo,
                                  const std::string& texto,
                                  QMessageBox::StandardButtons botoes = QMessageBox::Ok) {
  return Caixas::Mostrar(&janela, icone, QString::fromUtf8(titulo),
                         TextoVisivel(QString::fromStdString(texto)), botoes);
}

}  // namespace

void MensagensJanela::IniciarExecucao(const QString& pasta) {
  em_execucao_ = true;
  reunir_ = false;
  pasta_ = pasta;
  documento_.clear();
  erros_.clear();
  listados_ = 0;
}

void MensagensJanela::ConcluirExecucao() {
  MostrarErrosReunidos();
  em_execucao_ = false;
  reunir_ = false;
  documento_.clear();
}

void MensagensJanela::MostrarErrosReunidos() {
  if (!reunir_ || erros_.size() <= listados_) return;
  listados_ = erros_.size();
  Caixas::MostrarErros(&janela_, erros_, pasta_);
}

void MensagensJanela::Alerta(const std::string& texto) {
  MostrarErrosReunidos();
  Caixa(janela_, QMessageBox::Information, "Alerta", texto);
}

void MensagensJanela::Aviso(const std::string& texto) {
  MostrarErrosReunidos();
  Caixa(janela_, QMessageBox::Warning, "Aviso", texto);
}

bool MensagensJanela::Confirme(const std::string& texto) {
  MostrarErrosReunidos();
  return Caixa(janela_, QMessageBox::Question, "Confirme", texto,
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MensagensJanela::Mensagem(const std::string& texto) {
  if (!em_execucao_) {
    Caixa(janela_, QMessageBox::NoIcon, kTituloAplicacao, texto);
    return;
  }
  // An error of the run's: kept for the list, and shown in its own box until
  // the person ticks the box's check box.
  erros_.push_back({documento_, QString::fromStdString(texto)});
  if (reunir_) return;
  bool marcada = false;
  Caixas::Mostrar(&janela_, QMessageBox::NoIcon, kTituloAplicacao,
                  TextoVisivel(QString::fromStdString(texto)), QMessageBox::Ok,
                  QString::fromUtf8(kNaoMostrarErros), marcada);
  // The list holds every error of the run, those already seen in a box
  // too: it is the whole record, to keep or to send on.
  if (marcada) reunir_ = true;
}

void MensagensJanela::ErroPadrao(const std::string& texto) {
  MostrarErrosReunidos();
  Caixa(janela_, QMessageBox::Critical, kTituloAplicacao, texto);
}

void MensagensJanela::HabilitarOpcoes(bool habilitar) { janela_.HabilitarOpcoes(habilitar); }

void MensagensJanela::LimparTela() { janela_.LimparTela(); }

void MensagensJanela::Status(const std::string& texto) {
  janela_.MostrarStatus(QString::fromStdString(texto));
}

void MensagensJanela::Progresso(int posicao, int maximo, bool visivel) {
  janela_.MostrarProgresso(posicao, maximo, visivel);
}

void MensagensJanela::Abrir(const std::string& caminho) {
  Caixas::Abrir(QString::fromStdString(caminho));
}

void MensagensJanela::Documento(const std::string& caminho) {
  documento_ = QString::fromStdString(caminho);
}

}  // namespace tavolux
