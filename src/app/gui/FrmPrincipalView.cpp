// The main window: controls at fixed pixel positions, start-up, choosers, the
// options dialog and the extraction run on its own thread.
#include "FrmPrincipalView.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <exception>
#include <system_error>

#include "Caixas.h"
#include "DialogoOpcoes.h"
#include "GrupoDeOpcoes.h"
#include "IconePasta.h"
#include "comum/DescricaoDoErro.h"
#include "comum/Plataforma.h"

namespace tavolux {

namespace {

constexpr int kLargura = 616;
constexpr int kAltura = 337;
constexpr const char* kTextoPainel1 = "v1.0";
constexpr const char* kExtrair = "&Extrair";
constexpr const char* kCancelar = "&Cancelar";

// Where Tahoma and Segoe UI are missing (any machine but Windows), take a
// narrow sans so the texts fit the boxes drawn for those fonts.
void SubstituirFontesAusentes() {
  static const bool feito = [] {
    const QStringList estreitas{"DejaVu Sans Condensed", "Liberation Sans Narrow", "Arial",
                                "Liberation Sans", "DejaVu Sans"};
    QFont::insertSubstitutions("Tahoma", estreitas);
    QFont::insertSubstitutions("Segoe UI", estreitas);
    return true;
  }();
  (void)feito;
}

QFont Fonte(const char* familia, int pixels) {
  QFont fonte(QString::fromUtf8(familia));
  fonte.setPixelSize(pixels);
  return fonte;
}

// A check box no narrower than its text, so a wider fallback font never cuts
// its caption.
QCheckBox* CaixaDeMarcar(QWidget* pai, const char* nome, const char* texto, QRect area) {
  auto* caixa = new QCheckBox(QString::fromUtf8(texto), pai);
  caixa->setObjectName(QString::fromUtf8(nome));
  area.setWidth(qMax(area.width(), caixa->sizeHint().width()));
  caixa->setGeometry(area);
  return caixa;
}

QLabel* Rotulo(QWidget* pai, const char* nome, const char* texto, QRect area) {
  auto* rotulo = new QLabel(QString::fromUtf8(texto), pai);
  rotulo->setObjectName(QString::fromUtf8(nome));
  rotulo->setFont(Fonte("Segoe UI", 13));
  area.setWidth(qMax(area.width(), rotulo->sizeHint().width()));
  rotulo->setGeometry(area);
  return rotulo;
}

QPushButton* BotaoDePasta(QWidget* pai, const char* nome, QRect area) {
  auto* botao = new QPushButton(pai);
  botao->setObjectName(QString::fromUtf8(nome));
  botao->setIcon(IconePastaAberta());
  botao->setIconSize(QSize(20, 20));
  botao->setGeometry(area);
  return botao;
}

QLineEdit* CaixaDeCaminho(QWidget* pai, const char* nome, QRect area) {
  auto* caixa = new QLineEdit(pai);
  caixa->setObjectName(QString::fromUtf8(nome));
  caixa->setGeometry(area);
  return caixa;
}

}  // namespace

TFPrincipal::TFPrincipal(const std::string& caminho_exe, QWidget* pai)
    : QWidget(pai),
      mensagens_(*this),
      porta_(mensagens_, *this),
      extracao_(porta_, SeparadoresDoAmbiente()) {
  CriarControles();
  DefinirOrdemTab();
  FormCreate(caminho_exe.empty() ? PastaDoExecutavel() : caminho_exe);
  Centralizar();
}

TFPrincipal::~TFPrincipal() {
  if (!thread_.joinable()) return;
  // The run is let go of any box it waits for and stops at its next look at
  // the request; what it still sends this window is dropped with it.
  porta_.Soltar();
  thread_.join();
}

void TFPrincipal::CriarControles() {
  SubstituirFontesAusentes();
  setObjectName("FPrincipal");
  setWindowTitle("Tavolux v_1.0");
  // Title, system menu, minimise and close; no maximise, and a fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(kLargura, kAltura);
  setFont(Fonte("Tahoma", 11));
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, paleta.color(QPalette::Button));
  setPalette(paleta);
  setAutoFillBackground(true);

  lblCaminhoXML = Rotulo(this, "lblCaminhoXML", "Caminho para XML", {25, 30, 112, 17});
  edtCaminhoXML = CaixaDeCaminho(this, "edtCaminhoXML", {147, 29, 398, 21});
  btnXML = BotaoDePasta(this, "btnXML", {556, 27, 33, 25});
  lblCaminhoExcel = Rotulo(this, "lblCaminhoExcel", "Salvar em", {61, 86, 57, 17});
  edtCaminhoExcel = CaixaDeCaminho(this, "edtCaminhoExcel", {147, 85, 398, 21});
  btnCaminhoExcel = BotaoDePasta(this, "btnCaminhoExcel", {556, 83, 33, 25});

  rgModeloExcel = new GrupoDeOpcoes("Modo da Planilha ", {"Analitico", "Sintético"}, this);
  rgModeloExcel->setObjectName("rgModeloExcel");
  rgModeloExcel->setGeometry(160, 127, 125, 82);

  ckFormatoChave = CaixaDeMarcar(this, "ckFormatoChave", "Utilizar Formatação na Chave de Acesso",
                                 {312, 127, 209, 17});
  ckEmiteCancelados =
      CaixaDeMarcar(this, "ckEmiteCancelados", "Gravar XMLs Cancelados", {312, 158, 145, 17});
  ckEmiteDenegados =
      CaixaDeMarcar(this, "ckEmiteDenegados", "Gravar XMLs Denegados", {312, 192, 145, 17});

  btnExtrair = new QPushButton(kExtrair, this);
  btnExtrair->setObjectName("btnExtrair");
  btnExtrair->setGeometry(255, 240, 129, 33);

  // On Extrair's row, right-aligned with the folder buttons and the progress
  // bar, under the options it adds to; centred on Extrair's height.
  btnOpcoes = new QPushButton("&Opções…", this);
  btnOpcoes->setObjectName("btnOpcoes");
  btnOpcoes->setGeometry(492, 244, 97, 25);
  btnOpcoes->setToolTip(
      "Subpastas e arquivos compactados, planilhas extras, colunas da reforma tributária e datas");

  pbBarraDeProgresso = new QProgressBar(this);
  pbBarraDeProgresso->setObjectName("pbBarraDeProgresso");
  pbBarraDeProgresso->setGeometry(25, 293, 564, 19);
  pbBarraDeProgresso->setMinimum(0);
  pbBarraDeProgresso->setTextVisible(false);

  Status = new QStatusBar(this);
  Status->setObjectName("Status");
  Status->setSizeGripEnabled(false);
  // The bar takes the start-up focus, so it must be able to hold it; the tab
  // key still passes it over.
  Status->setFocusPolicy(Qt::ClickFocus);
  painel0_ = new QLabel(Status);
  painel0_->setObjectName("StatusPainel0");
  painel0_->setFixedWidth(550);
  painel1_ = new QLabel(Status);
  painel1_->setObjectName("StatusPainel1");
  painel1_->setFixedWidth(50);
  Status->addWidget(painel0_);
  Status->addWidget(painel1_);
  Status->setGeometry(0, 318, kLargura, 19);

  connect(btnXML, &QPushButton::clicked, this, &TFPrincipal::btnXMLClick);
  connect(btnCaminhoExcel, &QPushButton::clicked, this, &TFPrincipal::btnCaminhoExcelClick);
  connect(btnExtrair, &QPushButton::clicked, this, &TFPrincipal::btnExtrairClick);
  connect(btnOpcoes, &QPushButton::clicked, this, &TFPrincipal::btnOpcoesClick);
}

void TFPrincipal::DefinirOrdemTab() {
  // Numeric order of the controls that take part; disabled ones, the
  // progress bar and the status bar are passed over by the tab key.
  QWidget* ordem[] = {btnCaminhoExcel,
                      btnXML,
                      btnExtrair,
                      edtCaminhoExcel,
                      rgModeloExcel->Item(0),
                      rgModeloExcel->Item(1),
                      edtCaminhoXML,
                      pbBarraDeProgresso,
                      ckFormatoChave,
                      ckEmiteCancelados,
                      ckEmiteDenegados,
                      btnOpcoes};
  for (size_t i = 1; i < std::size(ordem); ++i) setTabOrder(ordem[i - 1], ordem[i]);
}

void TFPrincipal::FormCreate(const std::string& caminho_exe) {
  painel1_->setText(kTextoPainel1);
  pbBarraDeProgresso->hide();
  edtCaminhoExcel->setEnabled(false);
  edtCaminhoXML->setEnabled(false);
  LimparTela();
  preferencias_ = LerPreferencias();
  // CaminhoExe, CaminhoBanco and opening the store; a store that does not
  // open is reported by the run's own start-up and the window opens anyway.
  try {
    extracao_.Iniciar(caminho_exe);
  } catch (const std::exception& erro) {
    mensagens_.ErroPadrao(RelatoErroPadrao(DescricaoDoErro(erro)));
  }
}

void TFPrincipal::Centralizar() {
  const QScreen* tela = screen() ? screen() : QGuiApplication::primaryScreen();
  if (tela == nullptr) return;
  move(tela->availableGeometry().center() - QPoint(kLargura / 2, kAltura / 2));
}

void TFPrincipal::showEvent(QShowEvent* evento) {
  QWidget::showEvent(evento);
  // Restoring a minimised window is a spontaneous show; the focus is only
  // placed when the program shows the window.
  if (!evento->spontaneous()) FormShow();
}

void TFPrincipal::FormShow() { Status->setFocus(Qt::OtherFocusReason); }

void TFPrincipal::HabilitarOpcoes(bool habilitar) {
  ckFormatoChave->setEnabled(habilitar);
  ckEmiteCancelados->setEnabled(habilitar);
  ckEmiteDenegados->setEnabled(habilitar);
  rgModeloExcel->setEnabled(habilitar);
  btnExtrair->setEnabled(Executando() ? !cancelando_ : habilitar);
}

void TFPrincipal::LimparTela() { AplicarOpcoes(OpcoesExecucao{}); }

// Paths cross into the run as UTF-8 on every system (not the local 8-bit
// encoding, which on Windows is the ANSI code page).
void TFPrincipal::AplicarOpcoes(const OpcoesExecucao& opcoes) {
  edtCaminhoExcel->setText(QString::fromStdString(opcoes.CaminhoExcel));
  edtCaminhoXML->setText(QString::fromStdString(opcoes.CaminhoXML));
  rgModeloExcel->DefinirItemIndex(opcoes.ModeloExcel);
  ckFormatoChave->setChecked(opcoes.FormatoChave);
  ckEmiteCancelados->setChecked(opcoes.EmiteCancelados);
  ckEmiteDenegados->setChecked(opcoes.EmiteDenegados);
}

void TFPrincipal::MostrarStatus(const QString& texto) {
  painel0_->setText(texto);
  emit StatusMostrado(texto);
}

void TFPrincipal::MostrarProgresso(int posicao, int maximo, bool visivel) {
  if (maximo <= 0) {
    // Qt draws a range of 0..0 as an endless busy animation; an empty bar
    // is what a run that has not counted its files yet means.
    pbBarraDeProgresso->setRange(0, 1);
    pbBarraDeProgresso->setValue(0);
  } else {
    pbBarraDeProgresso->setRange(0, maximo);
    // QProgressBar ignores a value outside its range; beyond the end is full.
    pbBarraDeProgresso->setValue(qBound(0, posicao, maximo));
  }
  pbBarraDeProgresso->setVisible(visivel);
  emit ProgressoMostrado(posicao, maximo, visivel);
}

OpcoesExecucao TFPrincipal::Opcoes() const {
  OpcoesExecucao opcoes = ComPreferencias(OpcoesExecucao{}, preferencias_);
  opcoes.CaminhoXML = edtCaminhoXML->text().toStdString();
  opcoes.CaminhoExcel = edtCaminhoExcel->text().toStdString();
  // The path comes only from the save dialog, which asked before it named
  // a file that exists.
  opcoes.SubstituicaoConfirmada = true;
  opcoes.ModeloExcel = rgModeloExcel->ItemIndex();
  opcoes.FormatoChave = ckFormatoChave->isChecked();
  opcoes.EmiteCancelados = ckEmiteCancelados->isChecked();
  opcoes.EmiteDenegados = ckEmiteDenegados->isChecked();
  return opcoes;
}

QString TFPrincipal::TextoStatus(int indice) const {
  if (indice == 0) return painel0_->text();
  if (indice == 1) return painel1_->text();
  return {};
}

void TFPrincipal::btnXMLClick() {
  const QString pasta = Caixas::EscolherPasta(this, "Selecione uma Pasta");
  if (pasta.isEmpty()) {
    mensagens_.Aviso("Nenhum Diretório Selecionado Arquivos XML");
    return;
  }
  edtCaminhoXML->setText(pasta);
}

void TFPrincipal::btnCaminhoExcelClick() {
  PedidoSalvar pedido;
  pedido.Filtros = QStringList{"Arquivos xlsx (*.xlsx)", "Todos os arquivos (*.*)"};
  pedido.SufixoPadrao = "xlsx";
  pedido.NomeProposto =
      "Relatorio de XMLs - " + QDateTime::currentDateTime().toString("dd-MM-yyyy HH-mm");
  const QString arquivo = Caixas::EscolherArquivoSalvar(this, pedido);
  if (!arquivo.isEmpty()) edtCaminhoExcel->setText(arquivo);
}

void TFPrincipal::btnOpcoesClick() {
  DialogoOpcoes dialogo(preferencias_, this);
  if (dialogo.exec() != QDialog::Accepted) return;
  preferencias_ = dialogo.Opcoes(preferencias_);
  GravarPreferencias(preferencias_);
}

void TFPrincipal::btnExtrairClick() {
  if (Executando()) {
    CancelarExecucao();
    return;
  }
  IniciarExecucao();
}

void TFPrincipal::IniciarExecucao() {
  const OpcoesExecucao opcoes = Opcoes();
  cancelando_ = false;
  porta_.Iniciar(cancelamento_);
  mensagens_.IniciarExecucao(edtCaminhoXML->text());
  btnExtrair->setText(kCancelar);
  btnOpcoes->setEnabled(false);
  try {
    thread_ = std::thread([this, opcoes] {
      ResumoExecucao resumo;
      // Nothing may leave the thread by exception: an error that the run did
      // not report itself goes to the default error report.
      try {
        resumo = extracao_.Executar(opcoes, cancelamento_);
      } catch (const std::exception& erro) {
        resumo.ErroNaExecucao = true;
        porta_.ErroPadrao(RelatoErroPadrao(DescricaoDoErro(erro)));
      } catch (...) {
        resumo.ErroNaExecucao = true;
        porta_.ErroPadrao(RelatoErroPadrao("Erro desconhecido"));
      }
      // After everything the run sent the window.
      porta_.NaJanela([this, resumo] { ExecucaoTerminada(resumo); });
    });
  } catch (const std::system_error& erro) {
    // The system starts no thread for the run (a limit of processes or of
    // memory): nothing was read; the window says so and is ready again.
    porta_.ErroPadrao(
        RelatoErroPadrao("Não foi possível iniciar a extração: " + DescricaoDoErro(erro) +
                         ". Feche outros programas e tente de novo"));
    ResumoExecucao resumo;
    resumo.ErroNaExecucao = true;
    ExecucaoTerminada(resumo);
  }
}

void TFPrincipal::CancelarExecucao() {
  if (!Executando()) return;
  cancelando_ = true;
  btnExtrair->setEnabled(false);
  // A window that closes shows no more boxes of the run.
  if (fechar_ao_terminar_) {
    porta_.Soltar();
  } else {
    porta_.Cancelar();
  }
}

void TFPrincipal::ExecucaoTerminada(const ResumoExecucao& resumo) {
  if (thread_.joinable()) thread_.join();
  cancelando_ = false;
  btnExtrair->setText(kExtrair);
  btnExtrair->setEnabled(true);
  btnOpcoes->setEnabled(true);
  mensagens_.ConcluirExecucao();
  if (resumo.Interrompida != 0 && !fechar_ao_terminar_) {
    mensagens_.Alerta("Extração cancelada; nenhuma planilha foi gravada.");
  }
  emit ExecucaoConcluida();
  if (fechar_ao_terminar_) close();
}

void TFPrincipal::closeEvent(QCloseEvent* evento) {
  if (Executando()) {
    fechar_ao_terminar_ = true;
    CancelarExecucao();
    evento->ignore();
    return;
  }
  QWidget::closeEvent(evento);
}

}  // namespace tavolux
