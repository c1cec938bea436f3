// Tests of the main window driven as a person would: its controls, defaults,
// choosers, the options dialog, whole runs on their own thread, stopping
// them, and the list of a run's errors, with every message box answered
// through Caixas, the store in a temporary Banco folder and the preferences
// in a settings file of the test's own.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "Caixas.h"
#include "DialogoOpcoes.h"
#include "FrmPrincipalView.h"
#include "GrupoDeOpcoes.h"
#include "IconePasta.h"
#include "ListaDeErros.h"
#include "Preferencias.h"
#include "QuandoAparecer.h"
#include "gerador/GeradorNFe.h"
#include "support/ConferirXlsx.h"
#include "support/LeituraXlsx.h"
#include "support/LinhasBanco.h"
#include "support/Suporte.h"

using tavolux::Caixas;
using tavolux::DialogoOpcoes;
using tavolux::ErroListado;
using tavolux::OpcoesExecucao;
using tavolux::Preferencia;
using tavolux::TFPrincipal;
namespace testes = tavolux::testes;
using testes::QuandoAparecer;

namespace {

// A note wrapped with its authorisation protocol, reduced to what the reader
// takes from it.
std::string NotaAutorizada(const std::string& chave, const std::string& numero) {
  return "<?xml version='1.0' encoding='UTF-8'?>\n"
         "<nfeProc xmlns='http://www.portalfiscal.inf.br/nfe' versao='4.00'>"
         "<NFe><infNFe Id='NFe" +
         chave +
         "' versao='4.00'>"
         "<ide><cUF>35</cUF><mod>55</mod><serie>1</serie><nNF>" +
         numero +
         "</nNF><dhEmi>2024-03-05T14:07:00-03:00</dhEmi></ide>"
         "<emit><CNPJ>12345678000195</CNPJ><xNome>Comércio São João Ltda</xNome>"
         "<enderEmit><UF>SP</UF></enderEmit></emit>"
         "<det nItem='1'><prod><cProd>1</cProd></prod><imposto><ICMS><ICMS00><orig>0</orig>"
         "<CST>00</CST></ICMS00></ICMS></imposto></det>"
         "<total><ICMSTot><vBC>100.00</vBC><vICMS>18.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
         "<vFCP>0.00</vFCP><vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST>"
         "<vFCPSTRet>0.00</vFCPSTRet><vProd>100.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg>"
         "<vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol>"
         "<vPIS>0.65</vPIS><vCOFINS>3.00</vCOFINS><vOutro>0.00</vOutro><vNF>100.00</vNF>"
         "</ICMSTot></total></infNFe></NFe>"
         "<protNFe versao='4.00'><infProt><chNFe>" +
         chave +
         "</chNFe><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
         "</infProt></protNFe></nfeProc>\n";
}

const std::string kChave1 = "35240312345678000195550010000000011000000011";
const std::string kChave2 = "35240312345678000195550010000000021000000029";

// The five controls a run locks, with their enabled state.
struct EstadoOpcoes {
  bool FormatoChave, Cancelados, Denegados, Modelo, Extrair;
  bool operator==(const EstadoOpcoes&) const = default;
};

EstadoOpcoes Estado(const TFPrincipal& j) {
  return {j.ckFormatoChave->isEnabled(), j.ckEmiteCancelados->isEnabled(),
          j.ckEmiteDenegados->isEnabled(), j.rgModeloExcel->isEnabled(), j.btnExtrair->isEnabled()};
}

// The access key of a label ('&' before it), lower case; null when none.
QChar TeclaDeAcesso(const QString& texto) {
  for (int i = 0; i + 1 < texto.size(); ++i) {
    if (texto[i] != '&') continue;
    if (texto[i + 1] != '&') return texto[i + 1].toLower();
    ++i;
  }
  return {};
}

// The text that names a control of the options dialog: a check box's own,
// or that of the label whose buddy it is.
QString RotuloDe(QWidget* controle) {
  if (auto* caixa = qobject_cast<QCheckBox*>(controle)) return caixa->text();
  for (auto* rotulo : controle->window()->findChildren<QLabel*>()) {
    if (rotulo->buddy() == controle) return rotulo->text();
  }
  return {};
}

// Each entry of the table at a value other than its default: a check box
// the other way, a choice at its last value.
OpcoesExecucao ForaDoPadrao() {
  OpcoesExecucao opcoes;
  for (const Preferencia& p : tavolux::TabelaDePreferencias()) {
    p.Gravar(opcoes,
             p.Controle == Preferencia::Tipo::Marca ? 1 - p.Ler(opcoes) : p.Valores.back().Valor);
  }
  return opcoes;
}

// The preferences of `opcoes` as one value per entry of the table.
std::vector<int> ValoresDasPreferencias(const OpcoesExecucao& opcoes) {
  std::vector<int> valores;
  for (const Preferencia& p : tavolux::TabelaDePreferencias()) valores.push_back(p.Ler(opcoes));
  return valores;
}

// The values the options dialog shows, one per entry of the table.
std::vector<int> ValoresMostrados(const DialogoOpcoes& dialogo) {
  std::vector<int> valores;
  for (QWidget* c : dialogo.Controles()) {
    if (auto* caixa = qobject_cast<QCheckBox*>(c)) valores.push_back(caixa->isChecked() ? 1 : 0);
    if (auto* lista = qobject_cast<QComboBox*>(c)) valores.push_back(lista->currentData().toInt());
  }
  return valores;
}

}  // namespace

class TesteJanela : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<testes::PastaTemporaria> pasta_;
  std::unique_ptr<TFPrincipal> janela_;

  // Temporary executable folder with its Banco/database.sqlite.
  std::string PastaExe() const { return pasta_->Caminho().string() + "/"; }
  QString Em(const std::string& nome) const { return QString::fromStdString(*pasta_ / nome); }

  // A window on a fresh store, as the program builds it.
  void NovaJanela() {
    janela_.reset();
    janela_ = std::make_unique<TFPrincipal>(PastaExe());
  }

  // Clicks "Extrair" and waits until the run has ended and the window is
  // idle again.
  bool Extrair() {
    QSignalSpy fim(janela_.get(), &TFPrincipal::ExecucaoConcluida);
    janela_->btnExtrair->click();
    return fim.wait(120000);
  }

  // A folder `nome` of `notas` generated notes, with both paths chosen
  // through the choosers and an older workbook at the output path.
  QString PrepararPastaGrande(const std::string& nome, int notas) {
    tavolux::gerador::GerarPasta(*pasta_ / nome, notas, 7, false);
    const QString saida = Em("grande.xlsx");
    testes::GravarArquivo(saida.toStdString(), "antigo");
    Caixas::ResponderPasta(Em(nome));
    Caixas::ResponderSalvar(saida);
    janela_->btnXML->click();
    janela_->btnCaminhoExcel->click();
    return saida;
  }

  // A stopped run leaves no temporary workbook beside the output.
  bool SemTemporarios() const {
    for (const auto& entrada : std::filesystem::directory_iterator(pasta_->Caminho())) {
      if (entrada.path().filename().string().find(".tmp") != std::string::npos) return false;
    }
    return true;
  }

  // A folder "xml" with the two notes, and both paths chosen through the
  // choosers.
  QString PrepararExecucao() {
    std::filesystem::create_directory(pasta_->Caminho() / "xml");
    testes::GravarArquivo(*pasta_ / "xml/nota1.xml", NotaAutorizada(kChave1, "1"));
    testes::GravarArquivo(*pasta_ / "xml/nota2.XML", NotaAutorizada(kChave2, "2"));
    const QString saida = Em("saída.xlsx");
    Caixas::ResponderPasta(Em("xml"));
    Caixas::ResponderSalvar(saida);
    janela_->btnXML->click();
    janela_->btnCaminhoExcel->click();
    return saida;
  }

  QStringList CaixasMostradas() const {
    QStringList textos;
    for (const auto& c : Caixas::Mostradas) textos << c.Titulo + ": " + c.Texto;
    return textos;
  }

  void VerificarOcioso() {
    const TFPrincipal& j = *janela_;
    QCOMPARE(j.rgModeloExcel->ItemIndex(), 0);
    QVERIFY(j.ckFormatoChave->isChecked());
    QVERIFY(j.ckEmiteCancelados->isChecked());
    QVERIFY(!j.ckEmiteDenegados->isChecked());
    QCOMPARE(j.edtCaminhoXML->text(), QString());
    QCOMPARE(j.edtCaminhoExcel->text(), QString());
    QVERIFY(!j.edtCaminhoXML->isEnabled());
    QVERIFY(!j.edtCaminhoExcel->isEnabled());
    QVERIFY(Estado(j) == (EstadoOpcoes{true, true, true, true, true}));
    QVERIFY(j.pbBarraDeProgresso->isHidden());
    QCOMPARE(j.TextoStatus(0), QString());
  }

 private slots:
  void initTestCase() {
    // Nothing of Qt's own may reach the user's folders either.
    QStandardPaths::setTestModeEnabled(true);
  }

  void init() {
    Caixas::Reiniciar();
    Caixas::Simular(true);
    pasta_ = std::make_unique<testes::PastaTemporaria>();
    // Each test starts with no preferences kept.
    tavolux::UsarArquivoDePreferencias(Em("preferencias.ini"));
    std::filesystem::create_directory(pasta_->Caminho() / "Banco");
    testes::CriarBancoDeTeste(*pasta_ / "Banco/database.sqlite");
    NovaJanela();
  }

  void cleanup() {
    janela_.reset();
    tavolux::UsarArquivoDePreferencias({});
    pasta_.reset();
    Caixas::Reiniciar();
  }

  void padroesAoIniciar() {
    QVERIFY2(Caixas::Mostradas.empty(), qPrintable(CaixasMostradas().join(" | ")));
    VerificarOcioso();
    QCOMPARE(janela_->TextoStatus(1), QString("v1.0"));
    QCOMPARE(QString::fromStdString(janela_->Execucao().CaminhoBanco()),
             Em("Banco/database.sqlite"));

    janela_->show();
    QVERIFY(QTest::qWaitForWindowActive(janela_.get()));
    QCOMPARE(QApplication::focusWidget(), janela_->Status);
  }

  void bancoAusenteAvisaEAbreAJanela() {
    std::filesystem::remove_all(pasta_->Caminho() / "Banco");
    Caixas::Reiniciar();
    NovaJanela();
    QCOMPARE(Caixas::Mostradas.size(), size_t{1});
    const auto& erro = Caixas::Mostradas.front();
    QCOMPARE(erro.Icone, QMessageBox::Critical);
    QCOMPARE(erro.Titulo, QString("Tavolux"));
    QVERIFY2(erro.Texto.contains(Em("Banco")), qPrintable(erro.Texto));
    VerificarOcioso();
  }

  void janelaFixaSemMaximizar() {
    TFPrincipal& j = *janela_;
    QCOMPARE(j.windowTitle(), QString("Tavolux v_1.0"));
    QCOMPARE(j.size(), QSize(616, 337));
    QCOMPARE(j.minimumSize(), QSize(616, 337));
    QCOMPARE(j.maximumSize(), QSize(616, 337));
    const Qt::WindowFlags flags = j.windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));

    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    const QPoint centro_tela = j.screen()->availableGeometry().center();
    QVERIFY2(
        (j.geometry().center() - centro_tela).manhattanLength() <= 4,
        qPrintable(
            QString("centro %1,%2").arg(j.geometry().center().x()).arg(j.geometry().center().y())));
  }

  void controlesNomesEGeometria_data() {
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("pode_alargar");  // a text wider than the box widens it
    QTest::newRow("lblCaminhoXML") << "lblCaminhoXML" << QRect(25, 30, 112, 17) << true;
    QTest::newRow("edtCaminhoXML") << "edtCaminhoXML" << QRect(147, 29, 398, 21) << false;
    QTest::newRow("btnXML") << "btnXML" << QRect(556, 27, 33, 25) << false;
    QTest::newRow("lblCaminhoExcel") << "lblCaminhoExcel" << QRect(61, 86, 57, 17) << true;
    QTest::newRow("edtCaminhoExcel") << "edtCaminhoExcel" << QRect(147, 85, 398, 21) << false;
    QTest::newRow("btnCaminhoExcel") << "btnCaminhoExcel" << QRect(556, 83, 33, 25) << false;
    QTest::newRow("rgModeloExcel") << "rgModeloExcel" << QRect(160, 127, 125, 82) << false;
    QTest::newRow("ckFormatoChave") << "ckFormatoChave" << QRect(312, 127, 209, 17) << true;
    QTest::newRow("ckEmiteCancelados") << "ckEmiteCancelados" << QRect(312, 158, 145, 17) << true;
    QTest::newRow("ckEmiteDenegados") << "ckEmiteDenegados" << QRect(312, 192, 145, 17) << true;
    QTest::newRow("btnExtrair") << "btnExtrair" << QRect(255, 240, 129, 33) << false;
    QTest::newRow("btnOpcoes") << "btnOpcoes" << QRect(492, 244, 97, 25) << false;
    QTest::newRow("pbBarraDeProgresso") << "pbBarraDeProgresso" << QRect(25, 293, 564, 19) << false;
    QTest::newRow("Status") << "Status" << QRect(0, 318, 616, 19) << false;
  }

  void controlesNomesEGeometria() {
    QFETCH(QString, nome);
    QFETCH(QRect, area);
    QFETCH(bool, pode_alargar);
    auto* controle = janela_->findChild<QWidget*>(nome);
    QVERIFY(controle != nullptr);
    QCOMPARE(controle->parentWidget(), janela_.get());
    const QRect real = controle->geometry();
    QCOMPARE(real.topLeft(), area.topLeft());
    QCOMPARE(real.height(), area.height());
    if (pode_alargar) {
      QVERIFY(real.width() >= area.width());
      QVERIFY(real.width() >= controle->sizeHint().width());
      QVERIFY(real.right() < janela_->width());
    } else {
      QCOMPARE(real.width(), area.width());
    }
  }

  void textosDosControles() {
    const TFPrincipal& j = *janela_;
    QCOMPARE(j.lblCaminhoXML->text(), QString("Caminho para XML"));
    QCOMPARE(j.lblCaminhoExcel->text(), QString("Salvar em"));
    QCOMPARE(j.lblCaminhoXML->font().family(), QString("Segoe UI"));
    QCOMPARE(j.lblCaminhoXML->font().pixelSize(), 13);
    QCOMPARE(j.font().pixelSize(), 11);
    QCOMPARE(j.rgModeloExcel->title(), QString("Modo da Planilha "));
    QCOMPARE(j.rgModeloExcel->QuantidadeItens(), 2);
    QCOMPARE(j.rgModeloExcel->Item(0)->text(), QString("Analitico"));
    QCOMPARE(j.rgModeloExcel->Item(1)->text(), QString("Sintético"));
    QVERIFY(j.rgModeloExcel->Item(0)->geometry().bottom() < j.rgModeloExcel->Item(1)->y());
    QCOMPARE(j.ckFormatoChave->text(), QString("Utilizar Formatação na Chave de Acesso"));
    QCOMPARE(j.ckEmiteCancelados->text(), QString("Gravar XMLs Cancelados"));
    QCOMPARE(j.ckEmiteDenegados->text(), QString("Gravar XMLs Denegados"));
    QCOMPARE(j.btnExtrair->text(), QString("&Extrair"));
    QCOMPARE(j.btnOpcoes->text(), QString("&Opções…"));
    QVERIFY(j.btnXML->text().isEmpty());
    QVERIFY(!j.btnXML->icon().isNull());
    QCOMPARE(j.pbBarraDeProgresso->minimum(), 0);
  }

  void iconeDePastaTemContornoEFundoTransparente() {
    const QImage imagem = tavolux::DesenharPastaAberta(32).toImage();
    QCOMPARE(imagem.size(), QSize(32, 32));
    QCOMPARE(qAlpha(imagem.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(imagem.pixel(31, 31)), 0);
    int opacos = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) opacos += qAlpha(imagem.pixel(x, y)) == 255;
    QVERIFY(opacos > 100);
  }

  void ordemDeTabulacao() {
    TFPrincipal& j = *janela_;
    j.show();
    QVERIFY(QTest::qWaitForWindowActive(&j));
    j.btnCaminhoExcel->setFocus();
    QStringList visitados{QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 8; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* foco = QApplication::focusWidget();
      visitados << (foco == j.rgModeloExcel->Item(0) ? "rgModeloExcel" : foco->objectName());
    }
    // Disabled path boxes and the progress bar are passed over.
    QCOMPARE(visitados, QStringList({"btnCaminhoExcel", "btnXML", "btnExtrair", "rgModeloExcel",
                                     "ckFormatoChave", "ckEmiteCancelados", "ckEmiteDenegados",
                                     "btnOpcoes", "btnCaminhoExcel"}));
  }

  // "Opções…" lies inside the window, clear of every other control.
  void botaoOpcoesNoSeuLugar() {
    const QRect opcoes = janela_->btnOpcoes->geometry();
    QVERIFY(janela_->rect().contains(opcoes));
    for (auto* outro : janela_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (outro == janela_->btnOpcoes || outro->isWindow()) continue;
      QVERIFY2(!outro->geometry().intersects(opcoes), qPrintable(outro->objectName()));
    }
    QVERIFY(janela_->btnOpcoes->width() >= janela_->btnOpcoes->sizeHint().width());
  }

  void habilitarOpcoesTocaSoAsCincoOpcoes() {
    TFPrincipal& j = *janela_;
    j.HabilitarOpcoes(false);
    QVERIFY(Estado(j) == (EstadoOpcoes{false, false, false, false, false}));
    QVERIFY(j.btnXML->isEnabled());
    QVERIFY(j.btnCaminhoExcel->isEnabled());
    QVERIFY(!j.edtCaminhoXML->isEnabled());
    QVERIFY(!j.edtCaminhoExcel->isEnabled());
    j.HabilitarOpcoes(true);
    QVERIFY(Estado(j) == (EstadoOpcoes{true, true, true, true, true}));
    QVERIFY(!j.edtCaminhoXML->isEnabled());
  }

  void limparTelaVoltaAosPadroes() {
    TFPrincipal& j = *janela_;
    j.edtCaminhoXML->setText("/algum/lugar");
    j.edtCaminhoExcel->setText("/algum/lugar.xlsx");
    j.rgModeloExcel->DefinirItemIndex(1);
    j.ckFormatoChave->setChecked(false);
    j.ckEmiteCancelados->setChecked(false);
    j.ckEmiteDenegados->setChecked(true);
    QCOMPARE(j.Opcoes().ModeloExcel, 1);
    QVERIFY(j.Opcoes().EmiteDenegados);
    j.LimparTela();
    VerificarOcioso();
  }

  void escolherPastaECancelar() {
    TFPrincipal& j = *janela_;
    Caixas::ResponderPasta("/dados/xml de março");
    j.btnXML->click();
    QCOMPARE(j.edtCaminhoXML->text(), QString("/dados/xml de março"));
    QVERIFY(Caixas::Mostradas.empty());

    Caixas::ResponderPasta("");  // cancelled
    j.btnXML->click();
    QCOMPARE(j.edtCaminhoXML->text(), QString("/dados/xml de março"));
    QCOMPARE(Caixas::TitulosPasta, std::vector<QString>(2, "Selecione uma Pasta"));
    QCOMPARE(Caixas::Mostradas.size(), size_t{1});
    QCOMPARE(Caixas::Mostradas[0].Icone, QMessageBox::Warning);
    QCOMPARE(Caixas::Mostradas[0].Titulo, QString("Aviso"));
    QCOMPARE(Caixas::Mostradas[0].Texto, QString("Nenhum Diretório Selecionado Arquivos XML"));
    QCOMPARE(Caixas::Mostradas[0].Botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  void escolherArquivoECancelar() {
    TFPrincipal& j = *janela_;
    const QString antes = QDateTime::currentDateTime().toString("dd-MM-yyyy HH-mm");
    Caixas::ResponderSalvar("/saida/relatório.xlsx");
    j.btnCaminhoExcel->click();
    const QString depois = QDateTime::currentDateTime().toString("dd-MM-yyyy HH-mm");
    QCOMPARE(j.edtCaminhoExcel->text(), QString("/saida/relatório.xlsx"));

    Caixas::ResponderSalvar("");  // cancelled
    j.btnCaminhoExcel->click();
    QCOMPARE(j.edtCaminhoExcel->text(), QString("/saida/relatório.xlsx"));
    QVERIFY(Caixas::Mostradas.empty());

    QCOMPARE(Caixas::PedidosSalvar.size(), size_t{2});
    const tavolux::PedidoSalvar& pedido = Caixas::PedidosSalvar[0];
    QCOMPARE(pedido.Filtros, QStringList({"Arquivos xlsx (*.xlsx)", "Todos os arquivos (*.*)"}));
    QCOMPARE(pedido.SufixoPadrao, QString("xlsx"));
    QVERIFY2(pedido.NomeProposto == "Relatorio de XMLs - " + antes ||
                 pedido.NomeProposto == "Relatorio de XMLs - " + depois,
             qPrintable(pedido.NomeProposto));
    QVERIFY(QRegularExpression("^Relatorio de XMLs - \\d\\d-\\d\\d-\\d{4} \\d\\d-\\d\\d$")
                .match(pedido.NomeProposto)
                .hasMatch());
  }

  // The real save dialog: accepting the proposed name adds ".xlsx" in the
  // chosen folder, and an existing file is only replaced after a question.
  void dialogoDeSalvarReal() {
    TFPrincipal& j = *janela_;
    Caixas::Simular(false);
    const QString pasta = Em("");
    QString proposto;
    QuandoAparecer<QFileDialog>([&](QFileDialog* d) {
      d->setDirectory(pasta);
      proposto = d->selectedFiles().value(0);
      static_cast<QDialog*>(d)->accept();
    });
    j.btnCaminhoExcel->click();
    QVERIFY(QRegularExpression("/Relatorio de XMLs - \\d\\d-\\d\\d-\\d{4} \\d\\d-\\d\\d\\.xlsx$")
                .match(j.edtCaminhoExcel->text())
                .hasMatch());
    QCOMPARE(QFileInfo(j.edtCaminhoExcel->text()).absolutePath(),
             QString::fromStdString(pasta_->Caminho().string()));

    // Now the file exists: the dialog asks; No keeps the dialog open.
    testes::GravarArquivo(j.edtCaminhoExcel->text().toStdString(), "antigo");
    const QString nome_existente = QFileInfo(j.edtCaminhoExcel->text()).fileName();
    j.edtCaminhoExcel->setText("anterior");
    bool perguntou = false;
    QuandoAparecer<QFileDialog>([&](QFileDialog* d) {
      d->setDirectory(pasta);
      d->selectFile(nome_existente);
      QuandoAparecer<QMessageBox>([&, d](QMessageBox* pergunta) {
        perguntou = true;
        pergunta->button(QMessageBox::No)->click();
        QTimer::singleShot(0, d, &QFileDialog::reject);
      });
      static_cast<QDialog*>(d)->accept();
    });
    j.btnCaminhoExcel->click();
    QVERIFY(perguntou);
    QCOMPARE(j.edtCaminhoExcel->text(), QString("anterior"));
    Caixas::Simular(true);
  }

  void portaDeMensagensUsaTituloEIcone() {
    tavolux::Mensagens& porta = janela_->Porta();
    porta.Alerta("a");
    porta.Aviso("b");
    porta.Mensagem("c");
    porta.ErroPadrao("d.");
    Caixas::ResponderCaixa(QMessageBox::Yes);
    QVERIFY(porta.Confirme("e"));
    Caixas::ResponderCaixa(QMessageBox::No);
    QVERIFY(!porta.Confirme("f"));
    struct Esperado {
      QMessageBox::Icon icone;
      const char* titulo;
      QMessageBox::StandardButtons botoes;
    };
    const Esperado esperados[] = {
        {QMessageBox::Information, "Alerta", QMessageBox::Ok},
        {QMessageBox::Warning, "Aviso", QMessageBox::Ok},
        {QMessageBox::NoIcon, "Tavolux", QMessageBox::Ok},
        {QMessageBox::Critical, "Tavolux", QMessageBox::Ok},
        {QMessageBox::Question, "Confirme", QMessageBox::Yes | QMessageBox::No},
        {QMessageBox::Question, "Confirme", QMessageBox::Yes | QMessageBox::No},
    };
    QCOMPARE(Caixas::Mostradas.size(), std::size(esperados));
    for (size_t i = 0; i < std::size(esperados); ++i) {
      QCOMPARE(Caixas::Mostradas[i].Icone, esperados[i].icone);
      QCOMPARE(Caixas::Mostradas[i].Titulo, QString(esperados[i].titulo));
      QCOMPARE(Caixas::Mostradas[i].Botoes, esperados[i].botoes);
    }
    QCOMPARE(CaixasMostradas().join("|"),
             QString("Alerta: a|Aviso: b|Tavolux: c|Tavolux: d.|Confirme: e|Confirme: f"));
  }

  // The real message box: caption, icon, text and Portuguese Yes/No buttons.
  void caixaRealDeConfirmacao() {
    Caixas::Simular(false);
    QString titulo, texto, sim, nao;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    QuandoAparecer<QMessageBox>([&](QMessageBox* caixa) {
      titulo = caixa->windowTitle();
      texto = caixa->text();
      icone = caixa->icon();
      sim = caixa->button(QMessageBox::Yes)->text();
      nao = caixa->button(QMessageBox::No)->text();
      QCOMPARE(caixa->defaultButton(), caixa->button(QMessageBox::Yes));
      caixa->button(QMessageBox::Yes)->click();
    });
    const bool resposta = janela_->Porta().Confirme("Você deseja abrir o Arquivo Excel agora?");
    Caixas::Simular(true);
    QVERIFY(resposta);
    QCOMPARE(titulo, QString("Confirme"));
    QCOMPARE(texto, QString("Você deseja abrir o Arquivo Excel agora?"));
    QCOMPARE(icone, QMessageBox::Question);
    QCOMPARE(sim, QString("&Sim"));
    QCOMPARE(nao, QString("&Não"));
  }

  void progressoAlemDoMaximoApareceCheio() {
    TFPrincipal& j = *janela_;
    j.MostrarProgresso(5, 3, true);
    QVERIFY(!j.pbBarraDeProgresso->isHidden());
    QCOMPARE(j.pbBarraDeProgresso->maximum(), 3);
    QCOMPARE(j.pbBarraDeProgresso->value(), 3);
    j.MostrarProgresso(2, 3, true);
    QCOMPARE(j.pbBarraDeProgresso->value(), 2);
    j.MostrarProgresso(0, 0, true);
    QCOMPARE(j.pbBarraDeProgresso->value(), 0);
    QVERIFY(j.pbBarraDeProgresso->maximum() > 0);  // not Qt's busy animation
    j.MostrarProgresso(0, 0, false);
    QVERIFY(j.pbBarraDeProgresso->isHidden());
  }

  void execucaoSemCaminhoLimpaATela() {
    TFPrincipal& j = *janela_;
    Caixas::ResponderPasta(Em(""));
    j.btnXML->click();
    j.ckEmiteDenegados->setChecked(true);
    QVERIFY(Extrair());
    QCOMPARE(CaixasMostradas(),
             QStringList({"Alerta: Por favor selecione os caminhos corretamente"}));
    QCOMPARE(Caixas::Mostradas[0].Icone, QMessageBox::Information);
    VerificarOcioso();
  }

  void execucaoCompleta_data() {
    QTest::addColumn<bool>("abrir");
    QTest::newRow("não abre") << false;
    QTest::newRow("abre") << true;
  }

  void execucaoCompleta() {
    QFETCH(bool, abrir);
    TFPrincipal& j = *janela_;
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    const QString saida = PrepararExecucao();
    j.rgModeloExcel->DefinirItemIndex(1);
    j.ckEmiteDenegados->setChecked(true);

    // The window as the run leaves it each time it reports progress.
    std::vector<EstadoOpcoes> durante;
    std::vector<bool> barra_visivel;
    QStringList status, botao;
    connect(&j, &TFPrincipal::ProgressoMostrado, this, [&](int, int, bool visivel) {
      durante.push_back(Estado(j));
      barra_visivel.push_back(visivel && j.pbBarraDeProgresso->isVisible());
      botao << j.btnExtrair->text() + (j.btnOpcoes->isEnabled() ? "" : " (opções travadas)");
    });
    connect(&j, &TFPrincipal::StatusMostrado, this, [&](const QString& texto) {
      status << texto;
      if (!texto.isEmpty()) durante.push_back(Estado(j));
    });
    Caixas::ResponderCaixa(QMessageBox::Ok);
    Caixas::ResponderCaixa(abrir ? QMessageBox::Yes : QMessageBox::No);

    QVERIFY(Extrair());

    QCOMPARE(CaixasMostradas(),
             QStringList({"Alerta: Dados exportados para Excel com sucesso!",
                          "Confirme: Você deseja abrir o Arquivo Excel agora?"}));
    QCOMPARE(Caixas::Mostradas[1].Icone, QMessageBox::Question);
    QCOMPARE(Caixas::Mostradas[1].Botoes, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(QFileInfo(saida).size() > 0);
    QCOMPARE(Caixas::Abertos, abrir ? std::vector<QString>{saida} : std::vector<QString>{});

    QCOMPARE(status.value(0), QString("Convertendo XML em Planilha do Excel...."));
    QCOMPARE(status.value(status.size() - 1), QString());
    // While the run worked, the four options were locked and "Extrair" read
    // "Cancelar"; the last reports belong to the clean-up, which unlocks
    // them before hiding the bar.
    QVERIFY(durante.size() >= 3);
    const EstadoOpcoes travado{false, false, false, false, true};
    QVERIFY(durante[0] == travado);
    QVERIFY(durante[1] == travado);
    QVERIFY(durante[2] == travado);
    QVERIFY(barra_visivel.size() >= 3);
    QVERIFY(barra_visivel[0]);
    QCOMPARE(botao.value(0), QString("&Cancelar (opções travadas)"));
    VerificarOcioso();
    QCOMPARE(j.btnExtrair->text(), QString("&Extrair"));
    QVERIFY(j.btnOpcoes->isEnabled());
    QVERIFY(!j.Executando());
  }

  // The save dialog asked before it named a file that exists, so the window
  // replaces any file it names, but never one the run reads, the store or
  // the program: one "Aviso" box says so and the file is left as it was.
  void saidaQueNaoPodeSerSubstituida_data() {
    QTest::addColumn<QString>("saida");
    QTest::addColumn<QString>("razao");
    // %1: the path of the file.
    QTest::newRow("um documento lido")
        << "xml/nota1.xml" << QString("esse arquivo é o documento \"%1\", lido nesta conversão");
    QTest::newRow("o banco de dados")
        << "Banco/database.sqlite" << QString("esse arquivo é o banco de dados do Tavolux");
    QTest::newRow("o programa") << QString() << QString("esse arquivo é o próprio programa");
    QTest::newRow("um texto qualquer") << "notas.txt" << QString();
  }

  void saidaQueNaoPodeSerSubstituida() {
    QFETCH(QString, saida);
    QFETCH(QString, razao);
    TFPrincipal& j = *janela_;
    PrepararExecucao();
    const QString caminho =
        saida.isEmpty() ? QCoreApplication::applicationFilePath() : Em(saida.toStdString());
    if (razao.contains("%1")) razao = razao.arg(caminho);
    if (saida == "notas.txt") testes::GravarArquivo(caminho.toStdString(), "anotações");
    QFile arquivo(caminho);
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    const QByteArray antes = arquivo.readAll();
    arquivo.close();
    Caixas::ResponderSalvar(caminho);
    j.btnCaminhoExcel->click();
    Caixas::ResponderCaixa(QMessageBox::Ok);
    Caixas::ResponderCaixa(QMessageBox::No);
    QVERIFY(Extrair());
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    const QByteArray depois = arquivo.readAll();
    if (razao.isEmpty()) {
      // Asked and agreed to: replaced by the workbook.
      QCOMPARE(CaixasMostradas(),
               QStringList({"Alerta: Dados exportados para Excel com sucesso!",
                            "Confirme: Você deseja abrir o Arquivo Excel agora?"}));
      QVERIFY(depois.startsWith("PK"));
    } else {
      QCOMPARE(CaixasMostradas(),
               QStringList({"Aviso: A planilha não pode ser gravada em \"" + caminho +
                            "\": " + razao + ". Escolha outro nome para a planilha."}));
      QCOMPARE(Caixas::Mostradas[0].Icone, QMessageBox::Warning);
      QVERIFY(depois == antes);
    }
    QVERIFY(SemTemporarios());
    VerificarOcioso();
  }

  // Fifty runs in one session: every run ends as the first did, and memory
  // does not grow with the runs (the engine, the reader's document and the
  // store's copy are let go or reused).
  void cinquentaExecucoesSeguidas() {
    TFPrincipal& j = *janela_;
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    std::filesystem::create_directory(pasta_->Caminho() / "muitas");
    for (int n = 1; n <= 300; ++n) {
      std::string numero = std::to_string(n);
      const std::string chave =
          "352403123456780001955500100000" + std::string(14 - numero.size(), '0') + numero;
      testes::GravarArquivo(*pasta_ / ("muitas/" + numero + ".xml"), NotaAutorizada(chave, numero));
    }
    long pico_depois_da_primeira = 0;
    qint64 tamanho_da_primeira = 0;
    std::vector<std::size_t> linhas_da_primeira;
    for (int execucao = 1; execucao <= 50; ++execucao) {
      Caixas::Reiniciar();
      Caixas::Simular(true);
      Caixas::ResponderPasta(Em("muitas"));
      Caixas::ResponderSalvar(Em("saída.xlsx"));
      j.btnXML->click();
      j.btnCaminhoExcel->click();
      Caixas::ResponderCaixa(QMessageBox::Ok);
      Caixas::ResponderCaixa(QMessageBox::No);
      QVERIFY(Extrair());
      QCOMPARE(CaixasMostradas(),
               QStringList({"Alerta: Dados exportados para Excel com sucesso!",
                            "Confirme: Você deseja abrir o Arquivo Excel agora?"}));
      VerificarOcioso();
      QCOMPARE(testes::LinhasDoBanco(*pasta_ / "Banco/database.sqlite").size(), 300u);
      QVERIFY(!j.Execucao().PlanilhaAberta());
      const qint64 tamanho = QFileInfo(Em("saída.xlsx")).size();
      const auto linhas = tavolux::excel::LinhasPorPlanilha(*pasta_ / "saída.xlsx");
      if (execucao == 1) {
        pico_depois_da_primeira = MemoriaKb("VmHWM");
        tamanho_da_primeira = tamanho;
        linhas_da_primeira = linhas;
      }
      // The same rows each time; only the workbook's timestamp, compressed
      // with the rest, changes a few bytes.
      QVERIFY(linhas == linhas_da_primeira);
      QVERIFY(std::abs(tamanho - tamanho_da_primeira) < 64);
    }
    const long pico = MemoriaKb("VmHWM");
    qInfo("pico de memória: %ld kB depois da 1a execução, %ld kB depois da 50a",
          pico_depois_da_primeira, pico);
#if !defined(__SANITIZE_ADDRESS__)
    // Sanitizers keep freed memory in quarantine; without them the peak of
    // the fiftieth run is the first one's, give or take the allocator.
    QVERIFY2(pico - pico_depois_da_primeira < 8 * 1024,
             qPrintable(QString("de %1 kB para %2 kB").arg(pico_depois_da_primeira).arg(pico)));
#endif
  }

  // The dialog is the table: one control per entry, in its group's box, in
  // the table's order, which is also the tab order; each label has an access
  // key of its own in the dialog.
  void dialogoDeOpcoesMostraATabela() {
    DialogoOpcoes dialogo(OpcoesExecucao{}, janela_.get());
    dialogo.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialogo));
    QCOMPARE(dialogo.windowTitle(), QString("Opções"));
    const auto tabela = tavolux::TabelaDePreferencias();
    QCOMPARE(dialogo.Controles().size(), tabela.size());
    QSet<QChar> teclas;
    for (std::size_t i = 0; i < tabela.size(); ++i) {
      QWidget* controle = dialogo.Controles()[i];
      QCOMPARE(controle->objectName(), QString(tabela[i].Chave));
      const QString rotulo = RotuloDe(controle);
      QCOMPARE(rotulo, QString::fromUtf8(tabela[i].Rotulo));
      const QChar tecla = TeclaDeAcesso(rotulo);
      QVERIFY2(!tecla.isNull() && !teclas.contains(tecla), qPrintable(rotulo));
      teclas.insert(tecla);
      auto* caixa = qobject_cast<QGroupBox*>(controle->parentWidget());
      QVERIFY(caixa != nullptr);
      QCOMPARE(caixa->title(), tavolux::TituloDoGrupo(tabela[i].Grupo));
      QVERIFY(controle->toolTip().contains(QString(tabela[i].LinhaDeComando).split(' ').first()));
      if (auto* lista = qobject_cast<QComboBox*>(controle)) {
        QCOMPARE(lista->count(), static_cast<int>(tabela[i].Valores.size()));
      }
    }
    for (QAbstractButton* botao : dialogo.Botoes()->buttons()) {
      const QChar tecla = TeclaDeAcesso(botao->text());
      QVERIFY2(tecla.isNull() || !teclas.contains(tecla), qPrintable(botao->text()));
    }

    dialogo.Controles().front()->setFocus();
    for (std::size_t i = 1; i < tabela.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), dialogo.Controles()[i]);
    }
    // Its access key ticks the first check box.
    auto* primeira = dialogo.findChild<QCheckBox*>();
    const bool antes = primeira->isChecked();
    QTest::keyClick(&dialogo, TeclaDeAcesso(primeira->text()).toLatin1(), Qt::AltModifier);
    QTRY_COMPARE(primeira->isChecked(), !antes);
  }

  // On a 1366 × 768 screen at 150 % (911 × 512 of Qt's pixels) the dialog
  // fits whole, and no label is cut. The test also runs under
  // QT_SCALE_FACTOR 1.25 and 1.5 (tests/gui/CMakeLists.txt).
  void dialogoCabeNaTela() {
    DialogoOpcoes dialogo(OpcoesExecucao{}, janela_.get());
    dialogo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
    qInfo("diálogo: %d × %d pixels do Qt, escala %.2f", dialogo.width(), dialogo.height(),
          dialogo.devicePixelRatioF());
    QVERIFY2(dialogo.width() <= 1366 * 2 / 3 && dialogo.height() <= 768 * 2 / 3,
             qPrintable(QString("%1 × %2").arg(dialogo.width()).arg(dialogo.height())));
    for (QWidget* controle : dialogo.Controles()) {
      QVERIFY(controle->width() >= controle->sizeHint().width());
    }
    for (auto* rotulo : dialogo.findChildren<QLabel*>()) {
      QVERIFY(rotulo->width() >= rotulo->sizeHint().width());
    }
  }

  // Set in the dialog, kept in the settings: a new window (a new session)
  // reads them back and shows them, while its five controls are at their
  // defaults. Cancelar changes nothing; "Restaurar padrões" puts the
  // defaults back.
  void preferenciasGuardadasEntreSessoes() {
    const OpcoesExecucao fora = ForaDoPadrao();
    QVERIFY(ValoresDasPreferencias(fora) != ValoresDasPreferencias(OpcoesExecucao{}));
    QuandoAparecer<DialogoOpcoes>([&](DialogoOpcoes* d) {
      d->Mostrar(fora);
      d->Botoes()->button(QDialogButtonBox::Ok)->click();
    });
    janela_->btnOpcoes->click();
    QCOMPARE(ValoresDasPreferencias(janela_->Preferencias()), ValoresDasPreferencias(fora));
    QCOMPARE(ValoresDasPreferencias(janela_->Opcoes()), ValoresDasPreferencias(fora));
    QVERIFY(QFileInfo(Em("preferencias.ini")).size() > 0);

    NovaJanela();
    VerificarOcioso();
    QCOMPARE(ValoresDasPreferencias(janela_->Preferencias()), ValoresDasPreferencias(fora));
    std::vector<int> mostrados;
    QuandoAparecer<DialogoOpcoes>([&](DialogoOpcoes* d) {
      mostrados = ValoresMostrados(*d);
      // Changed, then cancelled.
      d->Mostrar(OpcoesExecucao{});
      d->Botoes()->button(QDialogButtonBox::Cancel)->click();
    });
    janela_->btnOpcoes->click();
    QCOMPARE(mostrados, ValoresDasPreferencias(fora));
    QCOMPARE(ValoresDasPreferencias(janela_->Preferencias()), ValoresDasPreferencias(fora));

    QuandoAparecer<DialogoOpcoes>([&](DialogoOpcoes* d) {
      d->Botoes()->button(QDialogButtonBox::RestoreDefaults)->click();
      mostrados = ValoresMostrados(*d);
      QTest::keyClick(d, Qt::Key_Return);
    });
    janela_->btnOpcoes->click();
    QCOMPARE(mostrados, ValoresDasPreferencias(OpcoesExecucao{}));
    NovaJanela();
    QCOMPARE(ValoresDasPreferencias(janela_->Preferencias()),
             ValoresDasPreferencias(OpcoesExecucao{}));
  }

  // A value the program cannot understand (a hand-edited file, an older
  // program's) keeps that entry at its default; the others are read.
  void preferenciaIlegivelFicaNoPadrao() {
    {
      QSettings arquivo(Em("preferencias.ini"), QSettings::IniFormat);
      arquivo.setValue("planilhas/itens", "talvez");
      arquivo.setValue("planilhas/resumo", "true");
      arquivo.setValue("colunas/reforma", "às vezes");
      arquivo.setValue("colunas/datas", true);
    }
    const OpcoesExecucao lidas = tavolux::LerPreferencias();
    QVERIFY(!lidas.Itens);
    QVERIFY(lidas.Resumo);
    QVERIFY(lidas.Reforma == OpcoesExecucao::ColunasReforma::Automatico);
    QVERIFY(lidas.Datas);
    tavolux::GravarPreferencias(ForaDoPadrao());
    QCOMPARE(ValoresDasPreferencias(tavolux::LerPreferencias()),
             ValoresDasPreferencias(ForaDoPadrao()));
  }

  // The run reads the preferences (the extra sheets are written), and its
  // end resets the five controls but not them.
  void execucaoUsaAsPreferencias() {
    OpcoesExecucao preferencias;
    preferencias.Itens = preferencias.Resumo = preferencias.Eventos = true;
    tavolux::GravarPreferencias(preferencias);
    NovaJanela();
    const QString saida = PrepararExecucao();
    QVERIFY(Extrair());
    QVERIFY(QFileInfo(saida).size() > 0);
    const testes::PastaLida lida = testes::LerXlsx(saida.toStdString());
    QCOMPARE(lida.Folhas, (std::vector<std::string>{"Notas Autorizadas", "Notas Canceladas",
                                                    "Itens", "Resumo", "Eventos"}));
    VerificarOcioso();
    QVERIFY(janela_->Preferencias().Itens && janela_->Preferencias().Eventos);
  }

  // While a run works the window's own thread is free: timers fire, the
  // window moves and repaints; "Extrair" reads "Cancelar" and the options
  // button waits for the end.
  void janelaRespondeDuranteAExecucao() {
    TFPrincipal& j = *janela_;
    j.show();
    QVERIFY(QTest::qWaitForWindowExposed(&j));
    PrepararPastaGrande("grande", 4000);
    int batidas = 0, posicoes = 0;
    bool moveu = false;
    QTimer relogio;
    connect(&relogio, &QTimer::timeout, this, [&] {
      if (!j.Executando()) return;
      ++batidas;
      if (!moveu) {
        j.move(j.pos() + QPoint(20, 10));
        moveu = true;
      }
      QVERIFY(j.btnExtrair->isEnabled());
      QCOMPARE(j.btnExtrair->text(), QString("&Cancelar"));
      QVERIFY(!j.btnOpcoes->isEnabled());
    });
    connect(&j, &TFPrincipal::ProgressoMostrado, this,
            [&](int posicao, int maximo, bool) { posicoes += posicao > 0 && posicao < maximo; });
    relogio.start(5);
    QVERIFY(Extrair());
    relogio.stop();
    qInfo("durante a execução: %d batidas do relógio, %d posições da barra", batidas, posicoes);
    QVERIFY(batidas >= 3);
    QVERIFY(posicoes >= 2);
    QVERIFY(moveu);
    QCOMPARE(CaixasMostradas(),
             QStringList({"Alerta: Dados exportados para Excel com sucesso!",
                          "Confirme: Você deseja abrir o Arquivo Excel agora?"}));
    VerificarOcioso();
  }

  // Three ways to stop a run in its first pass: "Cancelar", closing the
  // window, destroying it (the program ending). Each saves nothing, keeps
  // the older workbook and the store file as they were, and leaves no
  // temporary file; only "Cancelar" says so, and only a closed window goes.
  void pararExecucao_data() {
    QTest::addColumn<QString>("como");
    QTest::newRow("Cancelar") << "cancelar";
    QTest::newRow("fechar a janela") << "fechar";
    QTest::newRow("destruir a janela") << "destruir";
  }

  void pararExecucao() {
    QFETCH(QString, como);
    janela_->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela_.get()));
    const QString saida = PrepararPastaGrande("grande", 3000);
    const std::string banco_antes = testes::LerArquivo(*pasta_ / "Banco/database.sqlite");
    QElapsedTimer relogio;
    qint64 ate_o_fim = -1;
    bool pediu = false;
    TFPrincipal* j = janela_.get();
    connect(j, &TFPrincipal::ProgressoMostrado, this, [&](int posicao, int maximo, bool) {
      if (pediu || posicao < 1 || maximo < 1) return;
      pediu = true;
      relogio.start();
      if (como == "cancelar") {
        j->btnExtrair->click();
        QVERIFY(!j->btnExtrair->isEnabled());
      } else if (como == "fechar") {
        QVERIFY(!j->close());
        QVERIFY(j->isVisible());
      } else {
        QTimer::singleShot(0, this, [&] {
          janela_.reset();
          ate_o_fim = relogio.elapsed();
        });
      }
    });
    connect(j, &TFPrincipal::ExecucaoConcluida, this, [&] { ate_o_fim = relogio.elapsed(); });
    j->btnExtrair->click();
    QTRY_VERIFY_WITH_TIMEOUT(ate_o_fim >= 0, 120000);
    qInfo("do pedido à janela parada: %lld ms", ate_o_fim);

    QCOMPARE(testes::LerArquivo(saida.toStdString()), std::string("antigo"));
    QVERIFY(testes::LerArquivo(*pasta_ / "Banco/database.sqlite") == banco_antes);
    QVERIFY(SemTemporarios());
    if (como == "cancelar") {
      QCOMPARE(CaixasMostradas(),
               QStringList({"Alerta: Extração cancelada; nenhuma planilha foi gravada."}));
      VerificarOcioso();
      QCOMPARE(janela_->btnExtrair->text(), QString("&Extrair"));
      QVERIFY(!janela_->Execucao().PlanilhaAberta());
      // The window runs again after a stop.
      Caixas::Reiniciar();
      Caixas::Simular(true);
      const QString outra = PrepararExecucao();
      QVERIFY(Extrair());
      QVERIFY(CaixasMostradas().contains("Alerta: Dados exportados para Excel com sucesso!"));
      QVERIFY(QFileInfo(outra).size() > 0);
    } else {
      QVERIFY(Caixas::Mostradas.empty());
      if (como == "fechar") QVERIFY(!janela_->isVisible());
    }
  }

  // A stop asked while the run waits for an error box to be closed: with
  // "Cancelar" the run stops at the next file and says so; a window that
  // closes lets the run go at once, shows nothing more and goes.
  void pararEnquantoUmaCaixaEspera_data() {
    QTest::addColumn<bool>("fechar");
    QTest::newRow("Cancelar") << false;
    QTest::newRow("fechar a janela") << true;
  }

  void pararEnquantoUmaCaixaEspera() {
    QFETCH(bool, fechar);
    janela_->show();
    QVERIFY(QTest::qWaitForWindowExposed(janela_.get()));
    std::filesystem::create_directory(pasta_->Caminho() / "xml");
    testes::GravarArquivo(*pasta_ / "xml/a.xml", "<nfeProc>");
    testes::GravarArquivo(*pasta_ / "xml/b.xml", "<nfeProc>");
    testes::GravarArquivo(*pasta_ / "xml/nota1.xml", NotaAutorizada(kChave1, "1"));
    testes::GravarArquivo(Em("saída.xlsx").toStdString(), "antigo");
    Caixas::ResponderPasta(Em("xml"));
    Caixas::ResponderSalvar(Em("saída.xlsx"));
    janela_->btnXML->click();
    janela_->btnCaminhoExcel->click();
    Caixas::AoMostrar = [this, fechar](const tavolux::CaixaMostrada& caixa) {
      if (caixa.Titulo != "Tavolux" || Caixas::Mostradas.size() > 1) return;
      if (fechar) {
        QVERIFY(!janela_->close());
      } else {
        janela_->btnExtrair->click();
      }
    };
    QVERIFY(Extrair());
    const QStringList mostradas = CaixasMostradas();
    QCOMPARE(mostradas.size(), fechar ? 1 : 2);
    QVERIFY2(mostradas[0].startsWith("Tavolux: Ocorreu um erro: "), qPrintable(mostradas[0]));
    if (!fechar) {
      QCOMPARE(mostradas[1], QString("Alerta: Extração cancelada; nenhuma planilha foi gravada."));
    }
    QCOMPARE(janela_->isVisible(), !fechar);
    QCOMPARE(testes::LerArquivo(Em("saída.xlsx").toStdString()), std::string("antigo"));
    VerificarOcioso();
  }

  // Every error box of a run carries the check box; once it is ticked the
  // remaining errors are only gathered, and the list of all the run's
  // errors (those already seen too) comes once, before the success message.
  void errosDeUmaExtracao_data() {
    QTest::addColumn<int>("marcar_na");  // the error box whose check box is ticked; 0: none
    QTest::addColumn<int>("caixas_de_erro");
    QTest::newRow("sem marcar") << 0 << 3;
    QTest::newRow("marcada na primeira") << 1 << 1;
    QTest::newRow("marcada na segunda") << 2 << 2;
  }

  void errosDeUmaExtracao() {
    QFETCH(int, marcar_na);
    QFETCH(int, caixas_de_erro);
    const std::filesystem::path xml = pasta_->Caminho() / "xml";
    std::filesystem::create_directory(xml);
    const std::filesystem::path dados = testes::CaminhoDados();
    std::filesystem::copy_file(dados / "malformado.xml", xml / "a.xml");
    testes::GravarArquivo((xml / "b.xml").string(), NotaAutorizada(kChave1, "1"));
    std::filesystem::copy_file(dados / "vazio.xml", xml / "c.xml");
    std::filesystem::copy_file(dados / "nao-xml.xml", xml / "d.xml");
    testes::GravarArquivo((xml / "e.xml").string(), NotaAutorizada(kChave2, "2"));
    Caixas::ResponderPasta(Em("xml"));
    Caixas::ResponderSalvar(Em("saída.xlsx"));
    janela_->btnXML->click();
    janela_->btnCaminhoExcel->click();
    for (int i = 1; i <= marcar_na; ++i) Caixas::ResponderMarca(i == marcar_na);
    // How many lists were shown when each box came up.
    std::vector<std::size_t> listas_antes;
    Caixas::AoMostrar = [&](const tavolux::CaixaMostrada&) {
      listas_antes.push_back(Caixas::Listas.size());
    };
    QVERIFY(Extrair());

    const QStringList mostradas = CaixasMostradas();
    QCOMPARE(mostradas.size(), caixas_de_erro + 2);
    for (int i = 0; i < caixas_de_erro; ++i) {
      QVERIFY2(mostradas[i].startsWith("Tavolux: "), qPrintable(mostradas[i]));
      QCOMPARE(Caixas::Mostradas[i].Marca, QString("Não mostrar os próximos erros desta extração"));
      QCOMPARE(Caixas::Mostradas[i].Marcada, i + 1 == marcar_na);
    }
    QCOMPARE(mostradas[caixas_de_erro],
             QString("Alerta: Dados exportados para Excel com sucesso!"));
    QVERIFY(Caixas::Mostradas[caixas_de_erro].Marca.isEmpty());

    // The run's errors, each beside its file, in the order met.
    const auto& erros = janela_->MensagensDaJanela().Erros();
    QCOMPARE(erros.size(), std::size_t{3});
    const char* arquivos[] = {"a.xml", "c.xml", "d.xml"};
    for (std::size_t i = 0; i < erros.size(); ++i) {
      QCOMPARE(erros[i].Arquivo, QString::fromStdString((xml / arquivos[i]).string()));
      QVERIFY2(erros[i].Mensagem.startsWith("Ocorreu um erro: ") &&
                   erros[i].Mensagem.contains(arquivos[i]),
               qPrintable(erros[i].Mensagem));
      if (static_cast<int>(i) < caixas_de_erro)
        QCOMPARE(erros[i].Mensagem, Caixas::Mostradas[i].Texto);
    }
    if (marcar_na == 0) {
      QVERIFY(Caixas::Listas.empty());
      return;
    }
    QCOMPARE(Caixas::Listas.size(), std::size_t{1});
    QVERIFY(Caixas::Listas[0].Erros == erros);
    QCOMPARE(Caixas::Listas[0].Pasta, Em("xml"));
    QCOMPARE(listas_antes[static_cast<std::size_t>(caixas_de_erro) - 1], std::size_t{0});
    QCOMPARE(listas_antes[static_cast<std::size_t>(caixas_de_erro)], std::size_t{1});

    // The next run starts with the boxes shown again.
    Caixas::Reiniciar();
    Caixas::Simular(true);
    Caixas::ResponderPasta(Em("xml"));
    Caixas::ResponderSalvar(Em("saída.xlsx"));
    janela_->btnXML->click();
    janela_->btnCaminhoExcel->click();
    QVERIFY(Extrair());
    QCOMPARE(CaixasMostradas().size(), 3 + 2);
    QVERIFY(Caixas::Listas.empty());
  }

  // A file named with a line break and an escape sequence: the window tells
  // of its name once, and every box shows the name on one line, with the
  // line break visible and the escape (which no workbook can hold)
  // replaced.
  void nomeComQuebraDeLinhaNumaLinhaSo() {
    const std::filesystem::path xml = pasta_->Caminho() / "xml";
    std::filesystem::create_directory(xml);
    std::filesystem::copy_file(std::filesystem::path(testes::CaminhoDados()) / "malformado.xml",
                               xml / "a\n\x1b[2J.xml");
    testes::GravarArquivo((xml / "b.xml").string(), NotaAutorizada(kChave1, "1"));
    Caixas::ResponderPasta(Em("xml"));
    Caixas::ResponderSalvar(Em("saída.xlsx"));
    janela_->btnXML->click();
    janela_->btnCaminhoExcel->click();
    QVERIFY(Extrair());

    const QString mostrado = Em("xml") + QDir::separator() + "a\\n\uFFFD[2J.xml";
    const QStringList mostradas = CaixasMostradas();
    QCOMPARE(mostradas.size(), 4);
    QCOMPARE(mostradas[0], "Tavolux: O nome \"" + mostrado +
                               "\" tem caracteres que não podem ir para a planilha e aparece "
                               "com \"\uFFFD\" no lugar deles; o conteúdo é lido normalmente.");
    QVERIFY2(mostradas[1].startsWith("Tavolux: Ocorreu um erro: O arquivo \"" + mostrado +
                                     "\" não é um XML válido"),
             qPrintable(mostradas[1]));
    QCOMPARE(mostradas[2], QString("Alerta: Dados exportados para Excel com sucesso!"));
    for (const QString& texto : mostradas) QVERIFY(!texto.contains('\n'));
  }

  // The list: files under the run's folder, in the order met until a
  // column's title is clicked; "Copiar" puts what is shown, in the order
  // shown, on the clipboard as tab-separated lines. A name's controls and
  // line breaks are shown as visible text: each row is one line.
  void listaDeErrosOrdenaECopia() {
    const QString pasta = Em("xml");
    const QString sep = QDir::separator();
    const QString b = "b\r\n\x1b[2J.xml", b_visivel = "b\\r\\n\\x1b[2J.xml";
    const std::vector<ErroListado> erros = {
        {pasta + sep + b, "Ocorreu um erro: b\tcom\ttabulações"},
        {pasta + sep + "sub" + sep + "a.xml", "Ocorreu um erro: a\nem duas linhas"},
        {"", "Erro ao converter string para um número."},
    };
    tavolux::ListaDeErros lista(erros, pasta, janela_.get());
    lista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lista));
    QTreeWidget* tabela = lista.Tabela();
    auto coluna = [&](int c) {
      QStringList textos;
      for (int i = 0; i < tabela->topLevelItemCount(); ++i)
        textos << tabela->topLevelItem(i)->text(c);
      return textos;
    };
    QCOMPARE(coluna(0), QStringList({b_visivel, "sub" + sep + "a.xml", ""}));
    QCOMPARE(coluna(1), QStringList({"Ocorreu um erro: b\\tcom\\ttabulações",
                                     "Ocorreu um erro: a\\nem duas linhas",
                                     "Erro ao converter string para um número."}));
    QCOMPARE(tabela->topLevelItem(0)->toolTip(0), pasta + sep + b_visivel);

    QHeaderView* titulos = tabela->header();
    QTest::mouseClick(titulos->viewport(), Qt::LeftButton, {},
                      QPoint(titulos->sectionViewportPosition(0) + 5, titulos->height() / 2));
    QCOMPARE(coluna(0), QStringList({"", b_visivel, "sub" + sep + "a.xml"}));

    QGuiApplication::clipboard()->clear();
    lista.findChild<QPushButton*>("btnCopiar")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString("Arquivo\tMensagem\n"
                     "\tErro ao converter string para um número.\n"
                     "b\\r\\n\\x1b[2J.xml\tOcorreu um erro: b\\tcom\\ttabulações\n"
                     "sub" +
                     sep + "a.xml\tOcorreu um erro: a\\nem duas linhas\n"));
  }

  // The real boxes: the error box's check box, and the list, closed with
  // its "Fechar" button.
  void caixaComMarcaEListaReais() {
    Caixas::Simular(false);
    QString marca;
    QuandoAparecer<QMessageBox>([&](QMessageBox* caixa) {
      QVERIFY(caixa->checkBox() != nullptr);
      marca = caixa->checkBox()->text();
      caixa->checkBox()->setChecked(true);
      caixa->button(QMessageBox::Ok)->click();
    });
    bool marcada = false;
    Caixas::Mostrar(janela_.get(), QMessageBox::NoIcon, "Tavolux", "Ocorreu um erro: x",
                    QMessageBox::Ok, "Não mostrar os próximos erros desta extração", marcada);
    QVERIFY(marcada);
    QCOMPARE(marca, QString("Não mostrar os próximos erros desta extração"));

    int linhas = -1;
    QString titulo;
    QuandoAparecer<tavolux::ListaDeErros>([&](tavolux::ListaDeErros* lista) {
      titulo = lista->windowTitle();
      linhas = lista->Tabela()->topLevelItemCount();
      lista->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->click();
    });
    Caixas::MostrarErros(janela_.get(), {{"/x/a.xml", "um"}, {"/x/b.xml", "dois"}}, "/x");
    Caixas::Simular(true);
    QCOMPARE(titulo, QString("Erros da extração"));
    QCOMPARE(linhas, 2);
  }

 private:
  // A field of /proc/self/status in kB ("VmHWM", "VmRSS").
  static long MemoriaKb(const char* campo) {
    std::ifstream status("/proc/self/status");
    std::string linha;
    while (std::getline(status, linha)) {
      if (linha.rfind(std::string(campo) + ":", 0) == 0)
        return std::stol(linha.substr(linha.find(':') + 1));
    }
    return -1;
  }
};

QTEST_MAIN(TesteJanela)
#include "test_janela.moc"
