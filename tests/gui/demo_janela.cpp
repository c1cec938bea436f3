// The real window driven from inside, for the manual's pictures and for
// timing the window against the command line. Not a test: tests/gui/capturas.sh
// runs it under Xvfb.
//
//   demo_janela capturas PASTA_PNG PASTA_XML PASTA_GRANDE SAIDA
//       the window, the filled window, the options dialog, an error box with
//       its check box ticked, the list of errors, the final question (a run
//       on PASTA_XML), then a run on PASTA_GRANDE under way with "Cancelar",
//       which is then clicked; each picture is the screen around the window
//       and its dialog, with real dialogs
//   demo_janela medir PASTA SAIDA [SEGUNDOS]
//       one run with its boxes answered at once; prints the time from the
//       click on "Extrair" to the success message and to the idle window, or,
//       with SEGUNDOS, clicks "Cancelar" that long after the start and prints
//       the time from that click to the idle window
//
// The store is Banco/database.sqlite of the build folder; the preferences
// are the user's (run it with XDG_CONFIG_HOME of its own).
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <vector>

#include "Caixas.h"
#include "DialogoOpcoes.h"
#include "FrmPrincipalView.h"
#include "ListaDeErros.h"
#include "TraducoesQt.h"

using tavolux::Caixas;
using tavolux::TFPrincipal;

namespace {

// Steps run one after the other, each when its condition holds, polled by a
// timer that also fires inside the dialogs' own event loops. An action never
// opens a modal dialog itself: it schedules the click that does.
class Roteiro : public QObject {
 public:
  struct Passo {
    const char* Nome;
    std::function<bool()> Quando;
    std::function<void()> Fazer;
  };

  explicit Roteiro(std::vector<Passo> passos) : passos_(std::move(passos)) {
    connect(&relogio_, &QTimer::timeout, this, [this] { Avancar(); });
    relogio_.start(50);
    decorrido_.start();
  }

 private:
  void Avancar() {
    if (indice_ >= passos_.size()) return;
    Passo& passo = passos_[indice_];
    if (!passo.Quando()) {
      if (decorrido_.hasExpired(600000)) {
        std::fprintf(stderr, "demo_janela: passo \"%s\" não aconteceu\n", passo.Nome);
        QApplication::exit(1);
      }
      return;
    }
    std::fprintf(stderr, "demo_janela: %s\n", passo.Nome);
    ++indice_;
    decorrido_.start();
    passo.Fazer();
  }

  std::vector<Passo> passos_;
  std::size_t indice_ = 0;
  QTimer relogio_;
  QElapsedTimer decorrido_;
};

void Clicar(QAbstractButton* botao) { QTimer::singleShot(0, botao, &QAbstractButton::click); }

template <typename T>
T* Modal() {
  return qobject_cast<T*>(QApplication::activeModalWidget());
}

// The screen around the window and `outra` (a dialog over it), with a margin.
void Capturar(const QString& arquivo, QWidget& janela, QWidget* outra = nullptr) {
  QRect area = janela.frameGeometry();
  if (outra != nullptr) area |= outra->frameGeometry();
  if (outra != nullptr) area.adjust(-8, -8, 8, 8);
  const QPixmap tela =
      janela.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
  if (!tela.save(arquivo))
    std::fprintf(stderr, "demo_janela: não gravou %s\n", qPrintable(arquivo));
}

int Capturas(TFPrincipal& janela, const QString& pngs, const QString& xml, const QString& grande,
             const QString& saida) {
  auto em = [&](const char* nome) { return pngs + "/" + nome; };
  QElapsedTimer espera;
  auto apos = [&](int ms) {
    return [&espera, ms] {
      if (!espera.isValid()) espera.start();
      if (!espera.hasExpired(ms)) return false;
      espera.invalidate();
      return true;
    };
  };
  auto caixa_com = [](const QString& trecho) {
    return [trecho] {
      auto* caixa = Modal<QMessageBox>();
      return caixa != nullptr && caixa->isVisible() && caixa->text().contains(trecho);
    };
  };
  Roteiro roteiro({
      {"janela", apos(800), [&] { Capturar(em("janela.png"), janela); }},
      {"caminhos escolhidos", [] { return true; },
       [&] {
         janela.edtCaminhoXML->setText(xml);
         janela.edtCaminhoExcel->setText(saida);
       }},
      {"janela preenchida", apos(300),
       [&] {
         Capturar(em("janela-preenchida.png"), janela);
         Clicar(janela.btnOpcoes);
       }},
      {"diálogo de opções", [] { return Modal<tavolux::DialogoOpcoes>() != nullptr; },
       [&] {
         auto* d = Modal<tavolux::DialogoOpcoes>();
         tavolux::OpcoesExecucao opcoes = d->Opcoes({});
         opcoes.Itens = opcoes.Resumo = true;
         d->Mostrar(opcoes);
       }},
      {"opções mostradas", apos(400),
       [&] {
         auto* d = Modal<tavolux::DialogoOpcoes>();
         Capturar(em("opcoes.png"), janela, d);
         Clicar(d->Botoes()->button(QDialogButtonBox::Ok));
       }},
      {"extrair", [] { return QApplication::activeModalWidget() == nullptr; },
       [&] { Clicar(janela.btnExtrair); }},
      {"caixa de erro", caixa_com("Ocorreu um erro"),
       [&] { Modal<QMessageBox>()->checkBox()->setChecked(true); }},
      {"caixa de erro marcada", apos(300),
       [&] {
         auto* caixa = Modal<QMessageBox>();
         Capturar(em("janela-erro.png"), janela, caixa);
         Clicar(caixa->button(QMessageBox::Ok));
       }},
      {"lista de erros", [] { return Modal<tavolux::ListaDeErros>() != nullptr; }, [] {}},
      {"lista mostrada", apos(400),
       [&] {
         auto* lista = Modal<tavolux::ListaDeErros>();
         Capturar(em("lista-de-erros.png"), janela, lista);
         QTimer::singleShot(0, lista, &QDialog::reject);
       }},
      {"sucesso", caixa_com("sucesso"),
       [&] { Clicar(Modal<QMessageBox>()->button(QMessageBox::Ok)); }},
      {"pergunta", caixa_com("abrir o Arquivo Excel"), [] {}},
      {"pergunta mostrada", apos(300),
       [&] {
         auto* caixa = Modal<QMessageBox>();
         Capturar(em("janela-pergunta.png"), janela, caixa);
         Clicar(caixa->button(QMessageBox::No));
       }},
      {"pasta grande", [&] { return !janela.Executando(); },
       [&] {
         janela.edtCaminhoXML->setText(grande);
         janela.edtCaminhoExcel->setText(saida);
         Clicar(janela.btnExtrair);
       }},
      {"um terço lido",
       [&] {
         const QProgressBar* barra = janela.pbBarraDeProgresso;
         return barra->isVisible() && barra->maximum() > 1 &&
                barra->value() * 3 >= barra->maximum();
       },
       [&] {
         Capturar(em("janela-cancelar.png"), janela);
         Clicar(janela.btnExtrair);
       }},
      {"cancelada", caixa_com("cancelada"),
       [&] { Clicar(Modal<QMessageBox>()->button(QMessageBox::Ok)); }},
      {"fim", [&] { return !janela.Executando() && QApplication::activeModalWidget() == nullptr; },
       [] { QApplication::exit(0); }},
  });
  return QApplication::exec();
}

int Medir(TFPrincipal& janela, const QString& pasta, const QString& saida, double segundos) {
  Caixas::Simular(true);
  QElapsedTimer relogio;
  qint64 ate_o_sucesso = -1, ate_cancelar = -1;
  Caixas::AoMostrar = [&](const tavolux::CaixaMostrada& caixa) {
    if (caixa.Texto == "Dados exportados para Excel com sucesso!")
      ate_o_sucesso = relogio.elapsed();
  };
  QObject::connect(&janela, &TFPrincipal::ExecucaoConcluida, [&] {
    const qint64 fim = relogio.elapsed();
    if (segundos > 0) {
      std::printf("do clique em Cancelar à janela parada: %lld ms\n", fim - ate_cancelar);
    } else {
      std::printf("do clique em Extrair ao sucesso: %lld ms; à janela parada: %lld ms\n",
                  ate_o_sucesso, fim);
    }
    for (const auto& c : Caixas::Mostradas) {
      std::printf("%s: %s\n", qPrintable(c.Titulo), qPrintable(c.Texto));
    }
    QApplication::exit(0);
  });
  QTimer::singleShot(500, &janela, [&] {
    janela.edtCaminhoXML->setText(pasta);
    janela.edtCaminhoExcel->setText(saida);
    relogio.start();
    janela.btnExtrair->click();
    if (segundos > 0) {
      QTimer::singleShot(static_cast<int>(segundos * 1000), &janela, [&] {
        ate_cancelar = relogio.elapsed();
        janela.btnExtrair->click();
      });
    }
  });
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication aplicacao(argc, argv);
  QApplication::setApplicationName("Tavolux");
  tavolux::InstalarTraducoesQt(aplicacao);
  const QStringList args = QApplication::arguments();
  TFPrincipal janela(TAVOLUX_BUILD "/");
  janela.show();
  if (args.size() == 6 && args[1] == "capturas") {
    return Capturas(janela, args[2], args[3], args[4], args[5]);
  }
  if ((args.size() == 4 || args.size() == 5) && args[1] == "medir") {
    return Medir(janela, args[2], args[3], args.size() == 5 ? args[4].toDouble() : 0);
  }
  std::fprintf(stderr,
               "uso: demo_janela capturas PASTA_PNG PASTA_XML PASTA_GRANDE SAIDA\n"
               "     demo_janela medir PASTA SAIDA [SEGUNDOS]\n");
  return 2;
}
