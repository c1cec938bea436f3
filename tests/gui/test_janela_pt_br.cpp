// The window under a decimal-comma locale, as a Brazilian user runs it: the
// test's environment sets LC_ALL=pt_BR.UTF-8 and QApplication makes it the
// process locale, as it does for the program. The workbook the window's run
// saves must open in openpyxl and LibreOffice with the same cells as the
// command line's on the same folder, with the default options and with every
// preference of the options dialog turned on; Qt's own dialogs and buttons
// must speak Portuguese; and the public corpus, as one folder, must give the
// list of errors the command line prints.
#include <sys/wait.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Caixas.h"
#include "DialogoOpcoes.h"
#include "FrmPrincipalView.h"
#include "ListaDeErros.h"
#include "Preferencias.h"
#include "QuandoAparecer.h"
#include "TraducoesQt.h"
#include "gerador/GeradorNFe.h"
#include "support/CompactadosDeTeste.h"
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

// Clicks "Extrair" and waits until the run has ended.
bool Extrair(tavolux::TFPrincipal& janela) {
  QSignalSpy fim(&janela, &tavolux::TFPrincipal::ExecucaoConcluida);
  janela.btnExtrair->click();
  return fim.wait(300000);
}

// The command line's flags for the preferences of `opcoes`, from the table
// that builds the options dialog: a ticked box's flag, a choice's flag with
// its value's word.
std::string FlagsDasPreferencias(const tavolux::OpcoesExecucao& opcoes) {
  std::string flags;
  for (const tavolux::Preferencia& p : tavolux::TabelaDePreferencias()) {
    const std::string flag =
        std::string(p.LinhaDeComando).substr(0, std::string(p.LinhaDeComando).find(' '));
    const int valor = p.Ler(opcoes);
    if (p.Controle == tavolux::Preferencia::Tipo::Marca) {
      if (valor != 0) flags += " " + flag;
      continue;
    }
    for (const tavolux::ValorDeEscolha& v : p.Valores) {
      if (v.Valor == valor) flags += " " + flag + " " + v.Chave;
    }
  }
  return flags;
}

// Every preference of the table away from its default: a check box ticked,
// a choice at its first other value.
tavolux::OpcoesExecucao TodasAsPreferencias() {
  tavolux::OpcoesExecucao opcoes;
  for (const tavolux::Preferencia& p : tavolux::TabelaDePreferencias()) {
    const int padrao = p.Ler(opcoes);
    if (p.Controle == tavolux::Preferencia::Tipo::Marca) {
      p.Gravar(opcoes, 1 - padrao);
      continue;
    }
    for (const tavolux::ValorDeEscolha& v : p.Valores) {
      if (v.Valor != padrao) {
        p.Gravar(opcoes, v.Valor);
        break;
      }
    }
  }
  return opcoes;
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
    configuracoes_ = std::make_unique<testes::PastaTemporaria>();
    tavolux::UsarArquivoDePreferencias(
        QString::fromStdString(*configuracoes_ / "preferencias.ini"));
  }

  void cleanup() {
    Caixas::Simular(true);
    Caixas::Reiniciar();
    tavolux::UsarArquivoDePreferencias({});
    configuracoes_.reset();
  }

  // The standard buttons come from Qt's translation, not from our own texts.
  void botoesPadraoDoQtEmPortugues() {
    QMessageBox caixa(QMessageBox::Question, "Confirme", "?",
                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(caixa.button(QMessageBox::Yes)->text(), QString("&Sim"));
    QCOMPARE(caixa.button(QMessageBox::No)->text(), QString("&Não"));
    QCOMPARE(caixa.button(QMessageBox::Cancel)->text(), QString("Cancelar"));

    tavolux::DialogoOpcoes opcoes({});
    QCOMPARE(opcoes.Botoes()->button(QDialogButtonBox::Ok)->text(), QString("OK"));
    QCOMPARE(opcoes.Botoes()->button(QDialogButtonBox::Cancel)->text(), QString("Cancelar"));
    QCOMPARE(opcoes.Botoes()->button(QDialogButtonBox::RestoreDefaults)->text(),
             QString("Restaurar padrões"));
    tavolux::ListaDeErros lista({}, "");
    QCOMPARE(lista.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close)->text(),
             QString("Fechar"));
  }

  void execucaoDaJanelaIgualALinhaDeComando_data() {
    QTest::addColumn<bool>("preferencias");
    QTest::newRow("opções padrão") << false;
    QTest::newRow("todas as preferências") << true;
  }

  void execucaoDaJanelaIgualALinhaDeComando() {
    QFETCH(bool, preferencias);
    const tavolux::OpcoesExecucao escolhidas =
        preferencias ? TodasAsPreferencias() : tavolux::OpcoesExecucao{};
    if (preferencias) tavolux::GravarPreferencias(escolhidas);
    testes::PastaTemporaria raiz;
    fs::create_directory(raiz.Caminho() / "Banco");
    testes::CriarBancoDeTeste(raiz / "Banco/database.sqlite");
    const std::string notas = raiz / "notas de março";
    const auto resumo = tavolux::gerador::GerarPasta(notas, 150, 2024, true);
    QVERIFY(resumo.Canceladas > 0 && resumo.Denegadas > 0 && resumo.Lixo > 0);
    // Some notes in a sub-folder and some in a ZIP: read only with
    // "Ler subpastas e arquivos compactados", by the window as by the
    // command line.
    std::vector<fs::path> arquivos;
    for (const auto& e : fs::directory_iterator(notas)) {
      if (e.is_regular_file()) arquivos.push_back(e.path());
    }
    std::sort(arquivos.begin(), arquivos.end());
    QVERIFY(arquivos.size() > 30);
    fs::create_directory(fs::path(notas) / "filial");
    std::vector<testes::MembroDeTeste> membros;
    for (std::size_t i = 0; i < 20; ++i) {
      if (i < 10) {
        fs::rename(arquivos[i], fs::path(notas) / "filial" / arquivos[i].filename());
      } else {
        membros.push_back({arquivos[i].filename().string(), Ler(arquivos[i])});
        fs::remove(arquivos[i]);
      }
    }
    testes::GravarArquivo(notas + "/lote.zip", testes::MontarZip(membros));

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
    QVERIFY(Extrair(janela));
    QStringList mostradas;
    for (const auto& c : Caixas::Mostradas) mostradas << c.Titulo + ": " + c.Texto;
    QVERIFY2(mostradas.contains("Alerta: Dados exportados para Excel com sucesso!"),
             qPrintable(mostradas.join(" | ")));

    // The command line on the same folder, under the same locale.
    const std::string cli = raiz / "linha de comando.xlsx";
    int status = 0;
    const std::string saida_cli = Executar(
        "LC_ALL=pt_BR.UTF-8 '" TAVOLUX_BUILD "/tavolux-cli' --silencioso --denegados" +
            FlagsDasPreferencias(escolhidas) + " --xml '" + notas + "' --saida '" + cli + "'",
        status);
    QVERIFY2(status == 0, saida_cli.c_str());

    testes::PastaLida da_janela, da_cli;
    QString erro;
    QVERIFY2(LerComOpenpyxl(saida.toStdString(), da_janela, erro), qPrintable(erro));
    QVERIFY2(LerComOpenpyxl(cli, da_cli, erro), qPrintable(erro));
    std::vector<std::string> folhas{"Notas Autorizadas", "Notas Canceladas", "Notas Denegadas"};
    if (preferencias) folhas.insert(folhas.end(), {"Itens", "Resumo", "Eventos", "Arquivos"});
    QCOMPARE(da_janela.Folhas, folhas);
    // The sub-folder's and the ZIP's notes are in the workbook only when the
    // preference reads them.
    int de_dentro = 0;
    for (const auto& [onde, c] : da_janela.Celulas) {
      de_dentro += onde.rfind("Arquivos!", 0) == 0 &&
                   (c.Valor.find("filial/") == 0 || c.Valor.find("lote.zip/") == 0);
    }
    if (preferencias) QVERIFY2(de_dentro >= 20, qPrintable(QString::number(de_dentro)));
    qInfo("linhas de filial/ e lote.zip/ na planilha Arquivos: %d", de_dentro);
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

  // The public corpus as one folder (its files copied at test time, a name
  // met twice prefixed with its origin's): the boxes a person closes before
  // the success message, with the check box left alone and ticked at the
  // first error; the list then holds the command line's messages, in order.
  void corpusPublicoNumaPasta_data() {
    QTest::addColumn<bool>("marcar");
    QTest::newRow("sem marcar") << false;
    QTest::newRow("marcada no primeiro erro") << true;
  }

  void corpusPublicoNumaPasta() {
    QFETCH(bool, marcar);
    testes::PastaTemporaria raiz;
    fs::create_directory(raiz.Caminho() / "Banco");
    testes::CriarBancoDeTeste(raiz / "Banco/database.sqlite");
    const fs::path corpus = raiz.Caminho() / "corpus";
    fs::create_directory(corpus);
    std::vector<fs::path> origens;
    for (const auto& e : fs::directory_iterator(fs::path(testes::CaminhoCorpus()) / "real")) {
      if (e.is_directory()) origens.push_back(e.path());
    }
    std::sort(origens.begin(), origens.end());
    int copiados = 0;
    for (const fs::path& origem : origens) {
      for (const auto& e : fs::directory_iterator(origem)) {
        fs::path destino = corpus / e.path().filename();
        if (fs::exists(destino)) {
          destino = corpus / (origem.filename().string() + "__" + e.path().filename().string());
        }
        fs::copy_file(e.path(), destino);
        ++copiados;
      }
    }
    QVERIFY(copiados > 200);

    tavolux::TFPrincipal janela(raiz.Caminho().string() + "/");
    Caixas::ResponderPasta(QString::fromStdString(corpus.string()));
    Caixas::ResponderSalvar(QString::fromStdString(raiz / "corpus.xlsx"));
    janela.btnXML->click();
    janela.btnCaminhoExcel->click();
    if (marcar) Caixas::ResponderMarca(true);
    std::size_t antes_do_sucesso = 0;  // boxes and lists closed before the success message
    Caixas::AoMostrar = [&](const tavolux::CaixaMostrada& caixa) {
      if (caixa.Texto == "Dados exportados para Excel com sucesso!") {
        antes_do_sucesso = Caixas::Mostradas.size() - 1 + Caixas::Listas.size();
      }
    };
    QVERIFY(Extrair(janela));

    int status = 0;
    const std::string saida_cli =
        Executar("LC_ALL=pt_BR.UTF-8 '" TAVOLUX_BUILD "/tavolux-cli' --silencioso --xml '" +
                     corpus.string() + "' --saida '" + (raiz / "cli.xlsx") + "'",
                 status);
    QVERIFY2(status == 0, saida_cli.c_str());
    QStringList da_cli;
    for (const QString& linha : QString::fromStdString(saida_cli).split('\n')) {
      if (linha.startsWith("Tavolux: ")) da_cli << linha.mid(9);
    }
    qInfo(
        "%d arquivos; %d erros na linha de comando; caixas e listas fechadas antes do sucesso: "
        "%zu, mais o sucesso e a pergunta",
        copiados, static_cast<int>(da_cli.size()), antes_do_sucesso);
    QVERIFY(da_cli.size() > 20);
    if (!marcar) {
      QCOMPARE(antes_do_sucesso, static_cast<std::size_t>(da_cli.size()));
      QVERIFY(Caixas::Listas.empty());
      return;
    }
    QCOMPARE(antes_do_sucesso, std::size_t{2});
    QCOMPARE(Caixas::Listas.size(), std::size_t{1});
    QStringList da_lista;
    for (const tavolux::ErroListado& erro : Caixas::Listas[0].Erros) {
      da_lista << erro.Mensagem;
      // A document's error names the file beside it.
      if (!erro.Arquivo.isEmpty())
        QVERIFY2(erro.Mensagem.contains(erro.Arquivo), qPrintable(erro.Mensagem));
    }
    QCOMPARE(da_lista, da_cli);
    // As the list shows them under the folder, and as "Copiar" gives them.
    tavolux::ListaDeErros lista(Caixas::Listas[0].Erros, Caixas::Listas[0].Pasta);
    QCOMPARE(lista.Tabela()->topLevelItemCount(), da_cli.size());
    QCOMPARE(lista.TextoSeparadoPorTabulacao().count('\n'), da_cli.size() + 1);
    qInfo("primeira linha copiada: %s",
          qPrintable(lista.TextoSeparadoPorTabulacao().section('\n', 1, 1)));
  }

 private:
  std::unique_ptr<testes::PastaTemporaria> configuracoes_;
};

QTEST_MAIN(TesteJanelaPtBR)
#include "test_janela_pt_br.moc"
