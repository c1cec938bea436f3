// Message boxes with the captions and icons of their kind; the simple message
// and the error report carry the application title.
#include "MensagensJanela.h"

#include "Caixas.h"
#include "FrmPrincipalView.h"

namespace tavolux {

namespace {

constexpr const char* kTituloAplicacao = "Tavolux";

QMessageBox::StandardButton Caixa(TFPrincipal& janela, QMessageBox::Icon icone, const char* titulo,
                                  const std::string& texto,
                                  QMessageBox::StandardButtons botoes = QMessageBox::Ok) {
  return Caixas::Mostrar(&janela, icone, QString::fromUtf8(titulo), QString::fromStdString(texto),
                         botoes);
}

}  // namespace

void MensagensJanela::Alerta(const std::string& texto) {
  Caixa(janela_, QMessageBox::Information, "Alerta", texto);
}

void MensagensJanela::Aviso(const std::string& texto) {
  Caixa(janela_, QMessageBox::Warning, "Aviso", texto);
}

bool MensagensJanela::Confirme(const std::string& texto) {
  return Caixa(janela_, QMessageBox::Question, "Confirme", texto,
               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void MensagensJanela::Mensagem(const std::string& texto) {
  Caixa(janela_, QMessageBox::NoIcon, kTituloAplicacao, texto);
}

void MensagensJanela::ErroPadrao(const std::string& texto) {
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

}  // namespace tavolux
