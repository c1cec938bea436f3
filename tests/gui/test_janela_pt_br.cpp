// The window under a decimal-comma locale, as a Brazilian user runs it: the
// test's environment sets LC_ALL=pt_BR.UTF-8 and QApplication makes it the
// process locale, as it does for the program. The workbook the window's run
// saves must open in openpyxl and LibreOffice with the same cells as the
// command line's on the same folder, and Qt's own dialogs must speak
// Portuguese.
#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Caixas.h"
#include "FrmPrincipalView.h"
#include "QuandoAparecer.h"
#include "TraducoesQt.h"
#include "gerador/GeradorNFe.h"
#include "support/LeituraXlsx.h"
#include "support/Suporte.h"

using tavolux::Caixas;
namespace testes = tavolux::testes;
namespace fs = std::filesystem;

namespace {

// Runs a shell command; its output (both streams) and its exit status.
std::string Executar(const std::string& comando, int& status) {
  return testes::ExecutarComando(comando + " 2>&1", status);
}

std::string Ler(const fs::path& caminho) { return testes::LerArquivo(caminho.string()); }

// Every sheet and cell of a workbook as openpyxl reads it, one line each.
std::string Descrever(const testes::PastaLida& pasta) {
  std::string texto;
  for (const auto& folha : pasta.Folhas) texto += "folha " + folha + "\n";
  for (const auto& [onde, c] : pasta.Celulas) {
    texto += onde + " " + c.Tipo + " " + c.Valor + " " + c.Formato + " " + c.Alinhamento + "\n";
  }
  return texto;
}

// The first line where two texts differ, "" when they are equal.
QString PrimeiraDiferenca(const std::string& a, const std::string& b) {
  std::istringstream la(a), lb(b);
  std::string x, y;
  for (int n = 1;; ++n) {
    const bool tem_a = static_cast<bool>(std::getline(la, x));
    const bool tem_b = static_cast<bool>(std::getline(lb, y));
    if (!tem_a && !tem_b) return {};
    if (!tem_a || !tem_b || x != y) {
      return QString("linha %1: janela \"%2\", linha de comando \"%3\"")
          .arg(n)
          .arg(QString::fromStdString(tem_a ? x : "(fim)"))
          .arg(QString::fromStdString(tem_b ? y : "(fim)"));
    }
  }
}

// openpyxl's view of `caminho`; for a file it refuses, `erro` is the last
// line of its report (the reason, after a traceback too long to show).
bool LerComOpenpyxl(const std::string& caminho, testes::PastaLida& lida, QString& erro) {
  try {
    lida = testes::LerXlsx(caminho);
    return true;
  } catch (const std::exception& e) {
    const QStringList linhas = QString::fromUtf8(e.what()).trimmed().split('\n');
    erro = "openpyxl não leu " + QString::fromStdString(caminho) + ": " + linhas.constLast();
    return false;
  }
}

}  // namespace

class TesteJanelaPtBR : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(std::string(std::localeconv()->decimal_point) == ",",
             "o locale do processo não usa vírgula decimal: o locale pt_BR.UTF-8 não está "
             "instalado (rode scripts/bootstrap) ou o teste não roda com LC_ALL=pt_BR.UTF-8");
    QVERIFY2(tavolux::InstalarTraducoesQt(*QCoreApplication::instance()),
             "as traduções do Qt para pt_BR não foram encontradas; rode scripts/bootstrap");
  }

  void init() {
    Caixas::Reiniciar();
    Caixas::Simular(true);
  }

  void cleanup() {
    Caixas::Simular(true);
    Caixas::Reiniciar();
  }

  // The standard buttons come from Qt's translation, not from our own texts.
  void botoesPadraoDoQtEmPortugues() {
    QMessageBox caixa(QMessageBox::Question, "Confirme", "?",
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(caixa.button(QMessageBox::Yes)->text(), QString("&Sim"));
    QCOMPARE(caixa.button(QMessageBox::No)->text(), QString("&Não"));
    QCOMPARE(caixa.button(QMessageBox::Cancel)->text(), QString("Cancelar"));
  }

  void execucaoDaJanelaIgualALinhaDeComando() {
    testes::PastaTemporaria raiz;
    fs::create_directory(raiz.Caminho() / "Banco");
    testes::CriarBancoDeTeste(raiz / "Banco/database.sqlite");
    const std::string notas = raiz / "notas de março";
    const auto resumo = tavolux::gerador::GerarPasta(notas, 150, 2024, true);
    QVERIFY(resumo.Canceladas > 0 && resumo.Denegadas > 0 && resumo.Lixo > 0);

    tavolux::TFPrincipal janela(raiz.Caminho().string() + "/");
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));

    // The output is chosen in the real save dialog, Qt's own, which must
    // read in Portuguese; its proposed name is accepted in the folder.
    Caixas::Simular(false);
    QString titulo, salvar, cancelar;
    testes::QuandoAparecer<QFileDialog>([&](QFileDialog* dialogo) {
      titulo = dialogo->windowTitle();
      if (auto* botoes = dialogo->findChild<QDialogButtonBox*>()) {
        if (auto* b = botoes->button(QDialogButtonBox::Save)) salvar = b->text();
        if (auto* b = botoes->button(QDialogButtonBox::Cancel)) cancelar = b->text();
      }
      dialogo->setDirectory(QString::fromStdString(raiz.Caminho().string()));
      static_cast<QDialog*>(dialogo)->accept();
    });
    janela.btnCaminhoExcel->click();
    Caixas::Simular(true);
    QCOMPARE(titulo, QString("Salvar como"));
    QCOMPARE(salvar, QString("&Salvar"));
    QCOMPARE(cancelar, QString("Cancelar"));
    const QString saida = janela.edtCaminhoExcel->text();
    QVERIFY2(saida.endsWith(".xlsx"), qPrintable(saida));

    Caixas::ResponderPasta(QString::fromStdString(notas));
    janela.btnXML->click();
    janela.ckEmiteDenegados->setChecked(true);
    janela.btnExtrair->click();
    QStringList mostradas;
    for (const auto& c : Caixas::Mostradas) mostradas << c.Titulo + ": " + c.Texto;
    QVERIFY2(mostradas.contains("Alerta: Dados exportados para Excel com sucesso!"),
             qPrintable(mostradas.join(" | ")));

    // The command line on the same folder, under the same locale.
    const std::string cli = raiz / "linha de comando.xlsx";
    int status = 0;
    const std::string saida_cli = Executar("LC_ALL=pt_BR.UTF-8 '" TAVOLUX_BUILD
                                           "/tavolux-cli' --silencioso --denegados --xml '" +
                                               notas + "' --saida '" + cli + "'",
                                           status);
    QVERIFY2(status == 0, saida_cli.c_str());

    testes::PastaLida da_janela, da_cli;
    QString erro;
    QVERIFY2(LerComOpenpyxl(saida.toStdString(), da_janela, erro), qPrintable(erro));
    QVERIFY2(LerComOpenpyxl(cli, da_cli, erro), qPrintable(erro));
    QCOMPARE(da_janela.Folhas, (std::vector<std::string>{"Notas Autorizadas", "Notas Canceladas",
                                                         "Notas Denegadas"}));
    // Real amounts made it through as numbers: cells with decimals.
    int com_decimais = 0;
    for (const auto& [onde, c] : da_janela.Celulas)
      com_decimais += c.Tipo == 'n' && c.Valor.find('.') != std::string::npos;
    QVERIFY2(com_decimais > 100, qPrintable(QString::number(com_decimais)));
    const QString diferenca = PrimeiraDiferenca(Descrever(da_janela), Descrever(da_cli));
    QVERIFY2(diferenca.isEmpty(), qPrintable(diferenca));

    // LibreOffice opens both and shows the same sheets: one CSV per sheet,
    // with a private profile so parallel tests do not share its lock.
    const std::string janela_xlsx = raiz / "janela.xlsx";
    fs::copy_file(saida.toStdString(), janela_xlsx);
    const std::string conversao = Executar(
        "cd '" + raiz.Caminho().string() + "' && soffice --headless -env:UserInstallation=file://" +
            (raiz / "perfil") +
            " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,true,"
            "false,false,-1' --outdir '" +
            (raiz / "csv") + "' '" + janela_xlsx + "' '" + cli + "'",
        status);
    QVERIFY2(status == 0, conversao.c_str());
    for (const std::string folha : {"Notas Autorizadas", "Notas Canceladas", "Notas Denegadas"}) {
      const std::string csv_janela = Ler(raiz.Caminho() / "csv" / ("janela-" + folha + ".csv"));
      const std::string csv_cli =
          Ler(raiz.Caminho() / "csv" / ("linha de comando-" + folha + ".csv"));
      QVERIFY2(csv_janela.find("Numero da NF-e/NFC-e") != std::string::npos,
               (folha + ": " + conversao).c_str());
      const QString dif = PrimeiraDiferenca(csv_janela, csv_cli);
      QVERIFY2(dif.isEmpty(), qPrintable(QString::fromStdString(folha) + ": " + dif));
    }
  }
};

QTEST_MAIN(TesteJanelaPtBR)
#include "test_janela_pt_br.moc"
