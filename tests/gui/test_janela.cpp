// Tests of the main window driven as a person would: its controls, defaults,
// choosers and whole runs, with every dialog answered through Caixas and the
// store in a temporary Banco folder.
#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "Caixas.h"
#include "FrmPrincipalView.h"
#include "GrupoDeOpcoes.h"
#include "IconePasta.h"
#include "QuandoAparecer.h"
#include "support/ConferirXlsx.h"
#include "support/LinhasBanco.h"
#include "support/Suporte.h"

using tavolux::Caixas;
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
  void init() {
    Caixas::Reiniciar();
    Caixas::Simular(true);
    pasta_ = std::make_unique<testes::PastaTemporaria>();
    std::filesystem::create_directory(pasta_->Caminho() / "Banco");
    testes::CriarBancoDeTeste(*pasta_ / "Banco/database.sqlite");
    NovaJanela();
  }

  void cleanup() {
    janela_.reset();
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
    for (int i = 0; i < 7; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QWidget* foco = QApplication::focusWidget();
      visitados << (foco == j.rgModeloExcel->Item(0) ? "rgModeloExcel" : foco->objectName());
    }
    // Disabled path boxes and the progress bar are passed over.
    QCOMPARE(visitados, QStringList({"btnCaminhoExcel", "btnXML", "btnExtrair", "rgModeloExcel",
                                     "ckFormatoChave", "ckEmiteCancelados", "ckEmiteDenegados",
                                     "btnCaminhoExcel"}));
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
    j.btnExtrair->click();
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
    QStringList status;
    connect(&j, &TFPrincipal::ProgressoMostrado, this, [&](int, int, bool visivel) {
      durante.push_back(Estado(j));
      barra_visivel.push_back(visivel && j.pbBarraDeProgresso->isVisible());
    });
    connect(&j, &TFPrincipal::StatusMostrado, this, [&](const QString& texto) {
      status << texto;
      if (!texto.isEmpty()) durante.push_back(Estado(j));
    });
    Caixas::ResponderCaixa(QMessageBox::Ok);
    Caixas::ResponderCaixa(abrir ? QMessageBox::Yes : QMessageBox::No);

    j.btnExtrair->click();

    QCOMPARE(CaixasMostradas(),
             QStringList({"Alerta: Dados exportados para Excel com sucesso!",
                          "Confirme: Você deseja abrir o Arquivo Excel agora?"}));
    QCOMPARE(Caixas::Mostradas[1].Icone, QMessageBox::Question);
    QCOMPARE(Caixas::Mostradas[1].Botoes, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(QFileInfo(saida).size() > 0);
    QCOMPARE(Caixas::Abertos, abrir ? std::vector<QString>{saida} : std::vector<QString>{});

    QCOMPARE(status.value(0), QString("Convertendo XML em Planilha do Excel...."));
    QCOMPARE(status.value(status.size() - 1), QString());
    // While the run worked, the five options were locked; the last reports
    // belong to the clean-up, which unlocks them before hiding the bar.
    QVERIFY(durante.size() >= 3);
    const EstadoOpcoes travado{false, false, false, false, false};
    QVERIFY(durante[0] == travado);
    QVERIFY(durante[1] == travado);
    QVERIFY(durante[2] == travado);
    QVERIFY(barra_visivel.size() >= 3);
    QVERIFY(barra_visivel[0]);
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
      j.btnExtrair->click();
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
