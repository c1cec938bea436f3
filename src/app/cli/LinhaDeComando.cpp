/*
 * Turns a list of arguments into one extraction run and an exit status. Interpretar fills an
 * Argumentos or leaves a complaint, which ends the call with 2; help and version are answered
 * before the run is set up. Otherwise an Extracao works with a MensagensTerminal as its port, and
 * the ResumoExecucao it returns decides the summary line and the status. Messages and the progress
 * bar share the stream `erro`, and the bar is drawn without a line break, so a message has to
 * erase it first.
 */
#include "app/cli/LinhaDeComando.h"

#include <chrono>
#include <csignal>
#include <optional>
#include <string_view>

#include "app/Extracao.h"
#include "comum/Mensagens.h"
#include "comum/Plataforma.h"
#include "comum/Separadores.h"
#include "comum/TextoUtf8.h"

namespace tavolux {

namespace {

// Written by hand, not built from kChaves or Interpretar: a flag added or changed there has to be
// changed here too.
constexpr const char* kAjuda =
    "Uso: tavolux-cli --xml PASTA --saida ARQUIVO.xlsx [opções]\n"
    "     tavolux-cli --help | --version\n"
    "\n"
    "Lê os arquivos *.xml de NF-e e NFC-e da PASTA e grava a planilha ARQUIVO.xlsx,\n"
    "com as notas autorizadas, canceladas e denegadas e os totais de cada planilha.\n"
    "\n"
    "Opções:\n"
    "  --xml PASTA               pasta com os arquivos XML (ou um arquivo compactado\n"
    "                            .zip, .7z ou .rar, lido como pasta)\n"
    "  --saida ARQUIVO.xlsx      planilha a gravar (substitui só uma planilha do Excel\n"
    "                            ou um arquivo vazio, nunca um arquivo lido)\n"
    "  --modo analitico|sintetico  modo da planilha (padrão: analitico, 29 colunas;\n"
    "                            sintetico: 23 colunas)\n"
    "  --sem-formatacao-chave    grava a chave de acesso sem hífens\n"
    "  --sem-cancelados          não grava a planilha \"Notas Canceladas\"\n"
    "  --denegados               grava a planilha \"Notas Denegadas\"\n"
    "  --subpastas               lê também as subpastas e os arquivos compactados\n"
    "                            (.zip, .7z, .rar, inclusive um dentro do outro)\n"
    "  --reforma auto|sempre|nunca  colunas dos totais do IBS, da CBS e do Imposto\n"
    "                            Seletivo (reforma tributária): auto (padrão) as mostra\n"
    "                            quando alguma nota gravada as traz\n"
    "  --itens                   grava a planilha \"Itens\", com cada item das notas\n"
    "  --resumo                  grava a planilha \"Resumo\" (itens das notas autorizadas\n"
    "                            por CST, CFOP e alíquota do ICMS, com gráfico por CFOP)\n"
    "  --eventos                 grava a planilha \"Eventos\" (cartas de correção,\n"
    "                            cancelamentos e outros eventos lidos)\n"
    "  --arquivos                grava a planilha \"Arquivos\" (o que foi feito de cada\n"
    "                            documento lido: planilha, cópia, ignorado, erro)\n"
    "  --datas                   grava as datas como datas do Excel (dd/mm/aaaa hh:mm:ss)\n"
    "  --abrir                   abre a planilha ao terminar\n"
    "  --silencioso              sem barra de progresso e sem resumo final\n"
    "  --help                    mostra esta ajuda\n"
    "  --version                 mostra a versão\n"
    "\n"
    "Mensagens vão para a saída de erro como \"Título: texto\".\n"
    "Código de saída: 0 planilha gravada; 1 nenhuma planilha gravada (caminho\n"
    "inválido, pasta sem XML, nenhuma nota ou erro); 2 argumentos inválidos;\n"
    "130 ou 143 interrompido por SIGINT (Ctrl+C) ou SIGTERM, sem gravar a planilha.\n";

// The port of the command line: every message box becomes a line on stderr.
class MensagensTerminal : public Mensagens {
 public:
  // Keeps a reference to `erro`, so the stream must outlive this object. `abrir` is the answer
  // Confirme gives.
  MensagensTerminal(std::ostream& erro, bool barra, bool abrir)
      : erro_(erro), barra_(barra), abrir_(abrir) {}

  void Alerta(const std::string& texto) override { Linha("Alerta: " + texto); }
  void Aviso(const std::string& texto) override { Linha("Aviso: " + texto); }
  // Nobody is asked and nothing is read: every question gets the answer fixed by --abrir, whatever
  // its text, and the line shows the question with that answer.
  bool Confirme(const std::string& texto) override {
    Linha("Confirme: " + texto + (abrir_ ? " Sim" : " Não"));
    return abrir_;
  }
  void Mensagem(const std::string& texto) override { Linha("Tavolux: " + texto); }
  void ErroPadrao(const std::string& texto) override { Linha("Tavolux: " + texto); }
  void Progresso(int posicao, int maximo, bool visivel) override {
    if (!barra_) return;
    // Also keeps a zero `maximo` away from the division below.
    if (!visivel || maximo <= 0) {
      ApagarBarra();
      return;
    }
    // Position 0 is the bar being set up or reset after the save.
    if (posicao <= 0) return;
    const auto agora = std::chrono::steady_clock::now();
    // At most about ten redraws a second, so a run over many small files does not spend its time
    // on the terminal. The last position is exempt, or the bar could stop short of full.
    if (posicao < maximo && agora - ultimo_desenho_ < std::chrono::milliseconds(100)) return;
    ultimo_desenho_ = agora;
    // A position beyond the end would make `largura - cheios` negative, which as a std::size_t
    // asks for an enormous string.
    const int mostrada = posicao > maximo ? maximo : posicao;
    const int largura = 40;
    // Multiplies before dividing, to keep the fraction: 25 of 80 gives 1000 / 80 = 12 marks and 28
    // spaces. The product is a long long because an int would overflow past some 53 million files.
    const int cheios = static_cast<int>(static_cast<long long>(mostrada) * largura / maximo);
    // The carriage return goes back to the start of the line, so each drawing covers the one
    // before it.
    erro_ << "\r[" << std::string(static_cast<std::size_t>(cheios), '#')
          << std::string(static_cast<std::size_t>(largura - cheios), ' ') << "] " << mostrada << "/"
          << maximo << std::flush;
    desenhada_ = true;
  }
  // The outcome of the opener is not looked at.
  void Abrir(const std::string& caminho) override { AbrirComOSistema(caminho); }

 private:
  void ApagarBarra() {
    // The frame, the 40 cells and the space after them take 43 columns, so 60 blanks leave 17 for
    // the counter, enough for two numbers of eight digits. With no bar drawn nothing is written,
    // so a redirected stream gets no blanks or carriage returns.
    if (desenhada_) erro_ << "\r" << std::string(60, ' ') << "\r" << std::flush;
    desenhada_ = false;
  }
  // A message may quote a name, which may hold anything: it goes out with
  // its controls visible (\x1b, \r, \n as text), so it is one line and
  // the terminal takes none of it as a command.
  void Linha(const std::string& texto) {
    ApagarBarra();
    erro_ << ComControlesVisiveis(texto) << "\n" << std::flush;
  }

  std::ostream& erro_;
  bool barra_;
  bool abrir_;
  // True while a bar stands on the terminal's current line.
  bool desenhada_ = false;
  std::chrono::steady_clock::time_point ultimo_desenho_{};
};

// The flags that set one option of the run, and the value each gives it.
struct Chave {
  std::string_view Nome;
  // A pointer to member names the field without an object; Interpretar applies it to the options
  // it is filling.
  bool OpcoesExecucao::*Opcao;
  bool Valor;
};

// Only flags that take no value and set a field of OpcoesExecucao fit here. Those kept in
// Argumentos, such as --abrir, have their own branches in Interpretar.
constexpr Chave kChaves[] = {
    {"--sem-formatacao-chave", &OpcoesExecucao::FormatoChave, false},
    {"--sem-cancelados", &OpcoesExecucao::EmiteCancelados, false},
    {"--denegados", &OpcoesExecucao::EmiteDenegados, true},
    {"--subpastas", &OpcoesExecucao::Subpastas, true},
    {"--itens", &OpcoesExecucao::Itens, true},
    {"--resumo", &OpcoesExecucao::Resumo, true},
    {"--eventos", &OpcoesExecucao::Eventos, true},
    {"--arquivos", &OpcoesExecucao::Arquivos, true},
    {"--datas", &OpcoesExecucao::Datas, true},
};

// Matches the whole name, with no abbreviations. The result points into the constant table, so it
// stays valid; nullptr means the name is not there.
const Chave* AcharChave(std::string_view nome) {
  for (const Chave& c : kChaves) {
    if (c.Nome == nome) return &c;
  }
  return nullptr;
}

// Opcoes goes to the run; the other fields are used only by ExecutarLinhaDeComando.
struct Argumentos {
  OpcoesExecucao Opcoes;
  bool Abrir = false;
  bool Silencioso = false;
  bool Ajuda = false;
  bool Versao = false;
};

// Parses the flags; a message in `problema` for bad arguments.
std::optional<Argumentos> Interpretar(const std::vector<std::string>& args, std::string& problema) {
  Argumentos a;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string nome = args[i];
    std::optional<std::string> valor;
    // Splits at the first equals sign only: "--saida=a=b.xlsx" gives the name "--saida" and the
    // value "a=b.xlsx". The value is taken before `nome` is shortened.
    if (const auto igual = nome.find('='); nome.rfind("--", 0) == 0 && igual != std::string::npos) {
      valor = nome.substr(igual + 1);
      nome = nome.substr(0, igual);
    }
    // An option that reads `*valor` below must be listed here, since this is what guarantees that
    // it has one.
    const bool pede_valor =
        nome == "--xml" || nome == "--saida" || nome == "--modo" || nome == "--reforma";
    if (pede_valor && !valor) {
      if (i + 1 >= args.size()) {
        problema = "a opção " + nome + " precisa de um valor";
        return std::nullopt;
      }
      // Takes the next argument whatever it looks like, and moves `i` past it so that it is not
      // parsed as an option.
      valor = args[++i];
    } else if (!pede_valor && valor) {
      problema = "a opção " + nome + " não aceita valor";
      return std::nullopt;
    }
    if (nome == "--xml") {
      a.Opcoes.CaminhoXML = *valor;
    } else if (nome == "--saida") {
      a.Opcoes.CaminhoExcel = *valor;
    } else if (nome == "--modo") {
      if (*valor == "analitico") {
        // The same numbers as the positions in the window's "Modo da Planilha" group.
        a.Opcoes.ModeloExcel = 0;
      } else if (*valor == "sintetico") {
        a.Opcoes.ModeloExcel = 1;
      } else {
        problema = "modo desconhecido \"" + *valor + "\" (use analitico ou sintetico)";
        return std::nullopt;
      }
    } else if (nome == "--reforma") {
      using Reforma = OpcoesExecucao::ColunasReforma;
      if (*valor == "auto") {
        a.Opcoes.Reforma = Reforma::Automatico;
      } else if (*valor == "sempre") {
        a.Opcoes.Reforma = Reforma::Sempre;
      } else if (*valor == "nunca") {
        a.Opcoes.Reforma = Reforma::Nunca;
      } else {
        problema =
            "valor desconhecido \"" + *valor + "\" para --reforma (use auto, sempre ou nunca)";
        return std::nullopt;
      }
    } else if (const Chave* chave = AcharChave(nome)) {
      // The arrow binds tighter than `.*`, so this writes the field that the table entry points
      // to.
      a.Opcoes.*chave->Opcao = chave->Valor;
    } else if (nome == "--abrir") {
      a.Abrir = true;
    } else if (nome == "--silencioso") {
      a.Silencioso = true;
    } else if (nome == "--help" || nome == "-h") {
      // Parsing goes on, so a bad argument after --help still ends in status 2.
      a.Ajuda = true;
    } else if (nome == "--version") {
      a.Versao = true;
    } else {
      problema = "opção desconhecida \"" + args[i] + "\"";
      return std::nullopt;
    }
  }
  // A repeated option keeps its last value. Paths that were not given are no error here; they go
  // to the run at their defaults.
  return a;
}

}  // namespace

int ExecutarLinhaDeComando(const std::vector<std::string>& argumentos, std::ostream& saida,
                           std::ostream& erro, const std::string& pasta_exe, bool terminal,
                           const Cancelamento& cancelamento) {
  std::string problema;
  const auto args = Interpretar(argumentos, problema);
  if (!args) {
    // The complaint may quote an argument as given.
    erro << "tavolux-cli: " << ComControlesVisiveis(problema)
         << "\nUse tavolux-cli --help para ver as opções.\n";
    return 2;
  }
  if (args->Ajuda) {
    saida << kAjuda;
    return 0;
  }
  if (args->Versao) {
    // The release number comes from the project's version in CMake, as the
    // packages' names do.
    saida << "tavolux-cli (Tavolux) " TAVOLUX_VERSAO "\n";
    return 0;
  }

  // Declared before `extracao`, which is given it, so it is destroyed after it. --silencioso takes
  // away the bar but not the messages.
  MensagensTerminal mensagens(erro, terminal && !args->Silencioso, args->Abrir);
  Extracao extracao(mensagens, SeparadoresDoAmbiente());
  // The run opens the store itself and says once why it cannot.
  extracao.Iniciar(pasta_exe, false);
  const ResumoExecucao resumo = extracao.Executar(args->Opcoes, cancelamento);

  // Holds the number of the signal that stopped the run, 0 when none did. Tested first, so an
  // interrupted run prints no summary.
  if (resumo.Interrompida != 0) {
    // A workbook already at the output path is left as it was.
    const char* nome = resumo.Interrompida == SIGINT    ? "SIGINT"
                       : resumo.Interrompida == SIGTERM ? "SIGTERM"
                                                        : "de interrupção";
    mensagens.Mensagem(std::string("Execução interrompida pelo sinal ") + nome +
                       "; nenhuma planilha foi gravada.");
    // The shell's convention for a signal: SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143.
    return 128 + resumo.Interrompida;
  }
  if (!args->Silencioso && !resumo.ParouNaVerificacao) {
    saida << "Arquivos lidos: " << resumo.Arquivos;
    // The archives opened, when the run looked for them.
    if (args->Opcoes.Subpastas || resumo.Compactados > 0) {
      saida << "; arquivos compactados: " << resumo.Compactados;
    }
    saida << "; notas autorizadas: " << resumo.Autorizadas << ", canceladas: " << resumo.Canceladas
          << ", denegadas: " << resumo.Denegadas << "; documentos ignorados: " << resumo.Ignorados
          << "; arquivos com erro: " << resumo.ArquivosComErro << ".\n";
  }
  // Only the saved workbook counts: files with errors appear in the summary but do not change the
  // status.
  return resumo.PlanilhaSalva ? 0 : 1;
}

}  // namespace tavolux
