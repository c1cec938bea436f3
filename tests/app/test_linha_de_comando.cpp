// The command-line twin: in-process with swapped streams (exact stderr and
// exit status), and once as the built binary on a generated folder with an
// accented name, in both sheet modes, reading the workbook back from the file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "app/cli/LinhaDeComando.h"
#include "gerador/GeradorNFe.h"
#include "support/CompactadosDeTeste.h"
#include "support/DocumentosTeste.h"
#include "support/LeituraXlsx.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

namespace fs = std::filesystem;

class LinhaDeComandoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(raiz_.Caminho() / "exe" / "Banco");
    fs::create_directories(raiz_.Caminho() / "xml");
    testes::CriarBancoDeTeste(raiz_ / "exe/Banco/database.sqlite");
  }
  int Executar(std::vector<std::string> args) {
    saida_.str("");
    erro_.str("");
    return ExecutarLinhaDeComando(args, saida_, erro_, raiz_ / "exe/", false, cancelamento_);
  }

  testes::PastaTemporaria raiz_;
  Cancelamento cancelamento_;
  std::ostringstream saida_, erro_;
};

TEST_F(LinhaDeComandoTeste, ArgumentosInvalidosSaemComDois) {
  struct Caso {
    std::vector<std::string> args;
    std::string erro;
  };
  const std::string dica = "\nUse tavolux-cli --help para ver as opções.\n";
  const std::vector<Caso> casos = {
      {{"--pasta", "x"}, "tavolux-cli: opção desconhecida \"--pasta\"" + dica},
      {{"--xml"}, "tavolux-cli: a opção --xml precisa de um valor" + dica},
      {{"--modo", "resumido"},
       "tavolux-cli: modo desconhecido \"resumido\" (use analitico ou sintetico)" + dica},
      {{"--abrir=sim"}, "tavolux-cli: a opção --abrir não aceita valor" + dica},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(Executar(caso.args), 2);
    EXPECT_EQ(erro_.str(), caso.erro);
    EXPECT_EQ(saida_.str(), "");
  }
}

TEST_F(LinhaDeComandoTeste, AjudaEVersao) {
  EXPECT_EQ(Executar({"--help"}), 0);
  EXPECT_NE(saida_.str().find("Uso: tavolux-cli --xml PASTA --saida ARQUIVO.xlsx"),
            std::string::npos);
  EXPECT_NE(saida_.str().find("--sem-formatacao-chave"), std::string::npos);
  EXPECT_EQ(Executar({"--version"}), 0);
  EXPECT_EQ(saida_.str(), "tavolux-cli (Tavolux) " TAVOLUX_VERSAO "\n");
}

TEST_F(LinhaDeComandoTeste, VerificacoesSaemComUmEMensagemNaSaidaDeErro) {
  EXPECT_EQ(Executar({"--xml", raiz_ / "xml"}), 1);
  EXPECT_EQ(erro_.str(), "Alerta: Por favor selecione os caminhos corretamente\n");
  EXPECT_EQ(saida_.str(), "");
  EXPECT_EQ(Executar({"--saida", raiz_ / "s.xlsx"}), 1);
  EXPECT_EQ(erro_.str(), "Alerta: Por favor, selecione um caminho válido para o arquivo XML.\n");
  EXPECT_EQ(Executar({"--xml", raiz_ / "xml", "--saida", raiz_ / "s.xlsx"}), 1);
  EXPECT_EQ(erro_.str(), "Alerta: Nenhum arquivo XML encontrado no diretório.\n");
}

// A store that cannot be opened stops the run with one message, in
// Portuguese: the start-up does not say it before the run says it again.
TEST_F(LinhaDeComandoTeste, BancoQueNaoAbreEhDitoUmaVez) {
  testes::GravarArquivo(raiz_ / "xml/a.xml", testes::NotaTeste());
  const std::string banco = raiz_ / "exe/Banco/database.sqlite";
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    std::string mensagem;
  };
  const std::vector<Caso> casos = {
      {"sem o arquivo", [&] { fs::remove(banco); },
       "Banco de dados não encontrado: " + banco + "."},
      {"texto no lugar do banco", [&] { testes::GravarArquivo(banco, std::string(600, 'x')); },
       "Não foi possível abrir o banco de dados " + banco + ": o arquivo não é um banco de dados."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    caso.preparar();
    EXPECT_EQ(Executar({"--xml", raiz_ / "xml", "--saida", raiz_ / "s.xlsx"}), 1);
    EXPECT_EQ(erro_.str(), "Tavolux: " + caso.mensagem + "\n");
    EXPECT_FALSE(fs::exists(raiz_ / "s.xlsx"));
  }
}

TEST_F(LinhaDeComandoTeste, ExecucaoCompletaComResumo) {
  testes::GravarArquivo(raiz_ / "xml/a.xml", testes::NotaTeste());
  testes::GravarArquivo(raiz_ / "xml/b.xml", "lixo");
  EXPECT_EQ(Executar({"--xml", raiz_ / "xml", "--saida=" + (raiz_ / "s.xlsx")}), 0);
  const std::string erro = erro_.str();
  EXPECT_EQ(erro.rfind("Tavolux: Ocorreu um erro: ", 0), 0u) << erro;
  EXPECT_NE(erro.find("Alerta: Dados exportados para Excel com sucesso!\n"
                      "Confirme: Você deseja abrir o Arquivo Excel agora? Não\n"),
            std::string::npos)
      << erro;
  EXPECT_EQ(saida_.str(),
            "Arquivos lidos: 2; notas autorizadas: 1, canceladas: 0, denegadas: 0; documentos "
            "ignorados: 0; arquivos com erro: 1.\n");
  EXPECT_TRUE(fs::exists(raiz_ / "s.xlsx"));
}

// The output never replaces what the run reads, the store or the program,
// however the path names them (a link, a hard link), nor a file that is not
// a workbook: one "Aviso" line, exit 1, no summary, the file as it was and
// the store not emptied. An empty file and an older workbook are replaced.
TEST_F(LinhaDeComandoTeste, SaidaQueNaoPodeSerSubstituida) {
  testes::GravarArquivo(raiz_ / "xml/a.xml", testes::NotaTeste());
  // A real workbook, to stand where one is taken for another thing.
  ASSERT_EQ(Executar({"--silencioso", "--xml", raiz_ / "xml", "--saida", raiz_ / "velha.xlsx"}), 0);
  const std::string livro = testes::LerArquivo(raiz_ / "velha.xlsx");
  const std::string banco = raiz_ / "exe/Banco/database.sqlite";
  const std::string notas_no_banco = testes::LerArquivo(banco);
  fs::create_directories(raiz_ / "com-livro");
  testes::GravarArquivo(raiz_ / "com-livro/a.xml", testes::NotaTeste());
  testes::GravarArquivo(raiz_ / "com-livro/planilha.xml", livro);
  fs::create_hard_link(raiz_ / "com-livro/planilha.xml", raiz_ / "mesma-planilha.xlsx");
  testes::GravarArquivo(raiz_ / "com-livro/livro.zip", livro);
  testes::GravarArquivo(raiz_ / "notas.zip", livro);
  // Many files, looked up by several threads: two of them the workbook, the
  // first in listing order named.
  fs::create_directories(raiz_ / "muitos");
  for (int i = 0; i < 1500; ++i) {
    char nome[16];
    std::snprintf(nome, sizeof nome, "n%04d.xml", i);
    if (i == 900 || i == 1400) {
      fs::create_hard_link(raiz_ / "com-livro/planilha.xml", raiz_ / "muitos/" + nome);
    } else {
      testes::GravarArquivo(raiz_ / "muitos/" + nome, "");
    }
  }
  fs::create_symlink(banco, raiz_ / "banco.xlsx");
  testes::GravarArquivo(raiz_ / "anotações.txt", "anotações do mês");
  const std::string programa = fs::read_symlink("/proc/self/exe");

  const std::string conselho = ". Escolha outro nome para a planilha.\n";
  const auto aviso = [](const std::string& saida, const std::string& razao) {
    return "Aviso: A planilha não pode ser gravada em \"" + saida + "\": " + razao;
  };
  const std::string nao_planilha =
      "esse arquivo já existe e não é uma planilha do Excel, e foi mantido como estava. Apague-o "
      "ou escolha outro nome para a planilha.\n";
  struct Caso {
    const char* nome;
    std::vector<std::string> args;
    std::string saida, erro;
  };
  const std::vector<Caso> casos = {
      {"um documento lido",
       {"--xml", raiz_ / "xml"},
       raiz_ / "xml/a.xml",
       aviso(raiz_ / "xml/a.xml", nao_planilha)},
      {"o banco de dados",
       {"--xml", raiz_ / "xml"},
       banco,
       aviso(banco, "esse arquivo é o banco de dados do Tavolux") + conselho},
      {"um link para o banco",
       {"--xml", raiz_ / "xml"},
       raiz_ / "banco.xlsx",
       aviso(raiz_ / "banco.xlsx", "esse arquivo é o banco de dados do Tavolux") + conselho},
      {"o programa",
       {"--xml", raiz_ / "xml"},
       programa,
       aviso(programa, "esse arquivo é o próprio programa") + conselho},
      {"um arquivo que não é planilha",
       {"--xml", raiz_ / "xml"},
       raiz_ / "anotações.txt",
       aviso(raiz_ / "anotações.txt", nao_planilha)},
      {"o arquivo compactado escolhido",
       {"--xml", raiz_ / "notas.zip"},
       raiz_ / "notas.zip",
       aviso(raiz_ / "notas.zip", "esse arquivo é o arquivo compactado \"" + (raiz_ / "notas.zip") +
                                      "\", lido nesta conversão") +
           conselho},
      // A workbook saved with a document's name, reached by a hard link.
      {"uma planilha que é um documento lido",
       {"--xml", raiz_ / "com-livro"},
       raiz_ / "mesma-planilha.xlsx",
       aviso(raiz_ / "mesma-planilha.xlsx", "esse arquivo é o documento \"" +
                                                (raiz_ / "com-livro/planilha.xml") +
                                                "\", lido nesta conversão") +
           conselho},
      {"uma planilha entre muitos documentos",
       {"--xml", raiz_ / "muitos"},
       raiz_ / "mesma-planilha.xlsx",
       aviso(raiz_ / "mesma-planilha.xlsx", "esse arquivo é o documento \"" +
                                                (raiz_ / "muitos/n0900.xml") +
                                                "\", lido nesta conversão") +
           conselho},
      {"um arquivo compactado das subpastas",
       {"--subpastas", "--xml", raiz_ / "com-livro"},
       raiz_ / "com-livro/livro.zip",
       aviso(raiz_ / "com-livro/livro.zip", "esse arquivo é o arquivo compactado \"" +
                                                (raiz_ / "com-livro/livro.zip") +
                                                "\", lido nesta conversão") +
           conselho},
      {"um dispositivo",
       {"--xml", raiz_ / "xml"},
       "/dev/null",
       aviso("/dev/null", "esse caminho não é um arquivo comum, é um dispositivo") + conselho},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const bool comum = fs::is_regular_file(caso.saida);
    const std::string antes = comum ? testes::LerArquivo(caso.saida) : "";
    const auto tempo = comum ? fs::last_write_time(caso.saida) : fs::file_time_type{};
    std::vector<std::string> args = caso.args;
    args.insert(args.end(), {"--saida", caso.saida});
    EXPECT_EQ(Executar(args), 1);
    EXPECT_EQ(erro_.str(), caso.erro);
    EXPECT_EQ(saida_.str(), "");
    if (comum) {
      EXPECT_EQ(testes::LerArquivo(caso.saida), antes);
      EXPECT_EQ(fs::last_write_time(caso.saida), tempo);
    }
    EXPECT_EQ(testes::LerArquivo(banco), notas_no_banco);
  }
  // Replaced: a workbook, and an empty file.
  testes::GravarArquivo(raiz_ / "vazio.xlsx", "");
  for (const std::string& saida : {raiz_ / "velha.xlsx", raiz_ / "vazio.xlsx"}) {
    SCOPED_TRACE(saida);
    EXPECT_EQ(Executar({"--silencioso", "--xml", raiz_ / "xml", "--saida", saida}), 0);
    EXPECT_EQ(testes::LerArquivo(saida).substr(0, 2), "PK");
  }
}

// A name that fits in its folder is saved: the temporary files beside it have
// short names of their own, whatever the target's length. One past the
// system's limit (255 bytes) is refused by the system, in Portuguese.
TEST_F(LinhaDeComandoTeste, NomesDeSaidaAteOLimiteDoSistema) {
  testes::GravarArquivo(raiz_ / "xml/a.xml", testes::NotaTeste());
  const std::string pasta = raiz_ / "saida";
  fs::create_directory(pasta);
  for (const std::size_t tamanho : {244u, 250u, 255u}) {
    SCOPED_TRACE(tamanho);
    const std::string nome = std::string(tamanho - 5, 'n') + ".xlsx";
    EXPECT_EQ(Executar({"--silencioso", "--xml", raiz_ / "xml", "--saida", pasta + "/" + nome}), 0)
        << erro_.str();
    EXPECT_EQ(testes::LerArquivo(pasta + "/" + nome).substr(0, 2), "PK");
    std::vector<std::string> nomes;
    for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename());
    EXPECT_EQ(nomes, std::vector<std::string>{nome});
    fs::remove(pasta + "/" + nome);
  }
  const std::string longo = pasta + "/" + std::string(251, 'n') + ".xlsx";
  EXPECT_EQ(Executar({"--silencioso", "--xml", raiz_ / "xml", "--saida", longo}), 1);
  EXPECT_NE(erro_.str().find(": o nome é longo demais."), std::string::npos) << erro_.str();
  EXPECT_TRUE(fs::is_empty(pasta));
}

// Names are anything the disk or an archive holds. What a terminal would
// take as a command (ESC sequences, C1 controls, CR and LF rewriting the
// lines, bidirectional overrides) reaches stderr as visible text, each
// message on one line; what the workbook cannot hold (ESC, U+FFFF) is
// replaced in the name and told once; every document is read all the same.
TEST_F(LinhaDeComandoTeste, NomesChegamAoTerminalComOsControlesVisiveis) {
  const std::string xml = raiz_ / "xml";
  const std::string sub = xml + "/sub\r\nAlerta: Dados exportados para Excel com sucesso!";
  fs::create_directories(sub);
  testes::GravarArquivo(xml + "/\x1b[2J\x1b[H.xml", testes::NotaTeste());
  testes::GravarArquivo(sub + "/b.xml", "lixo");
  testes::GravarArquivo(xml + "/n.zip",
                        testes::MontarZip({{"c\xC2\x9B"
                                            "2J\xE2\x80\xAElmx.xml",
                                            "lixo"},
                                           {"d\xEF\xBF\xBF.xml", testes::DocumentoDaNota(2)}}));
  ASSERT_EQ(Executar({"--xml", xml, "--saida", raiz_ / "s.xlsx", "--subpastas", "--arquivos"}), 0)
      << erro_.str();

  const std::string erro = erro_.str();
  const std::string fffd = "\xEF\xBF\xBD";
  const std::string trocado = " tem caracteres que não podem ir para a planilha e aparece com \"" +
                              fffd + "\" no lugar deles; o conteúdo é lido normalmente.\n";
  const std::string invalido =
      "\" não é um XML válido: há texto fora do elemento raiz (linha 1, "
      "coluna 1).\n";
  EXPECT_EQ(erro,
            "Tavolux: O nome \"" + xml + "/" + fffd + "[2J" + fffd + "[H.xml\"" + trocado +
                "Tavolux: Ocorreu um erro: O arquivo \"" + xml + "/n.zip/c\\u009b2J\\u202elmx.xml" +
                invalido + "Tavolux: O nome \"" + xml + "/n.zip/d" + fffd + ".xml\"" + trocado +
                "Tavolux: Ocorreu um erro: O arquivo \"" + xml +
                "/sub\\r\\nAlerta: Dados exportados para Excel com sucesso!/b.xml" + invalido +
                "Alerta: Dados exportados para Excel com sucesso!\n"
                "Confirme: Você deseja abrir o Arquivo Excel agora? Não\n");
  EXPECT_EQ(saida_.str(),
            "Arquivos lidos: 4; arquivos compactados: 1; notas autorizadas: 2, canceladas: 0, "
            "denegadas: 0; documentos ignorados: 0; arquivos com erro: 2.\n");

  // The workbook holds the names as shown, and both notes.
  const testes::PastaLida lida = testes::LerXlsx(raiz_ / "s.xlsx");
  EXPECT_EQ(lida.Valor("Notas Autorizadas", "A3"), "2");
  EXPECT_EQ(lida.Valor("Arquivos", "A2"), fffd + "[2J" + fffd + "[H.xml");
  EXPECT_EQ(lida.Valor("Arquivos", "D2"), "Notas Autorizadas");
  EXPECT_EQ(lida.Valor("Arquivos", "A4"), "n.zip/d" + fffd + ".xml");
  EXPECT_EQ(lida.Valor("Arquivos", "D4"), "Notas Autorizadas");

  // An argument quoted back in a complaint, too.
  EXPECT_EQ(Executar({"--modo", "\x1b[31mx\rok"}), 2);
  EXPECT_EQ(erro_.str(),
            "tavolux-cli: modo desconhecido \"\\x1b[31mx\\rok\" (use analitico ou sintetico)\n"
            "Use tavolux-cli --help para ver as opções.\n");
}

// Runs the built binary; returns its exit status.
int ExecutarBinario(const std::string& ambiente, const std::string& argumentos) {
  const std::string comando =
      ambiente + " '" TAVOLUX_BUILD "/tavolux-cli' " + argumentos + " >/dev/null 2>&1";
  const int status = std::system(comando.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A cell as openpyxl gives it: a number with a decimal point, or the text
// the report wrote with a decimal comma.
double ValorDaCelula(const std::string& texto) {
  std::string limpo = texto;
  for (char& c : limpo) c = c == ',' ? '.' : c;
  return std::strtod(limpo.c_str(), nullptr);
}

// The text of the first <tag> element after `de` in `xml`, "" when none.
std::string Elemento(const std::string& xml, const std::string& tag, std::size_t de = 0) {
  const std::size_t inicio = xml.find("<" + tag + ">", de);
  if (inicio == std::string::npos) return "";
  const std::size_t texto = inicio + tag.size() + 2;
  return xml.substr(texto, xml.find("</" + tag + ">", texto) - texto);
}

// What the authorised sheet must hold, worked out from the files alone,
// without the program's reader or store: one row per key of a note, in the
// order of its first note file, unless a note of the key was denied or a
// registered cancellation (110111 or 110112, result 135, 136 or 155 when the
// file carries one) names it; the row holds the first note's vNF.
struct Autorizadas {
  int Notas = 0;
  double Total = 0;
};

Autorizadas AutorizadasPorConta(const std::string& pasta) {
  std::vector<std::string> nomes;
  for (const auto& e : fs::directory_iterator(pasta)) nomes.push_back(e.path().filename());
  std::sort(nomes.begin(), nomes.end());  // the generator's names are plain ASCII
  std::vector<std::string> ordem;
  std::map<std::string, double> vnf;
  std::set<std::string> fora;  // denied or cancelled keys
  for (const std::string& nome : nomes) {
    std::ifstream arquivo(pasta + "/" + nome, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(arquivo)), {});
    const std::string marca_id = "<infNFe Id=\"NFe";
    if (const auto id = xml.find(marca_id); id != std::string::npos) {
      const std::string chave = xml.substr(id + marca_id.size(), 44);
      if (!vnf.count(chave)) {
        ordem.push_back(chave);
        vnf[chave] = std::strtod(Elemento(xml, "vNF", xml.find("<ICMSTot>")).c_str(), nullptr);
      }
      if (Elemento(xml, "xMotivo").find("Denegado") != std::string::npos) fora.insert(chave);
    } else if (xml.find("<procEventoNFe") != std::string::npos) {
      const std::string tipo = Elemento(xml, "tpEvento");
      const auto ret = xml.find("<retEvento");
      const std::string cstat = ret == std::string::npos ? "" : Elemento(xml, "cStat", ret);
      const bool registrado = cstat.empty() || cstat == "135" || cstat == "136" || cstat == "155";
      if ((tipo == "110111" || tipo == "110112") && registrado) fora.insert(Elemento(xml, "chNFe"));
    }
  }
  Autorizadas a;
  for (const std::string& chave : ordem) {
    if (fora.count(chave)) continue;
    ++a.Notas;
    a.Total += vnf[chave];
  }
  return a;
}

TEST(LinhaDeComandoBinario, PastaGeradaNosDoisModos) {
  ASSERT_TRUE(fs::exists(TAVOLUX_BUILD "/tavolux-cli"));
  ASSERT_TRUE(fs::exists(TAVOLUX_BUILD "/Banco/database.sqlite"));
  testes::PastaTemporaria raiz;
  const std::string pasta = raiz / "notas de março ação";
  const auto resumo = gerador::GerarPasta(pasta, 60, 11, true);
  ASSERT_GT(resumo.Canceladas, 0);
  ASSERT_GT(resumo.Eventos, 0);
  const Autorizadas esperado = AutorizadasPorConta(pasta);
  ASSERT_GT(esperado.Notas, 10);

  struct Modo {
    const char* nome;
    std::string ambiente, flags;
    int colunas;
  };
  const std::vector<Modo> modos = {
      {"analitico", "LC_ALL=pt_BR.UTF-8", "--denegados", 29},
      {"sintetico", "LC_ALL=C", "--modo sintetico --sem-formatacao-chave", 23},
  };
  for (const auto& modo : modos) {
    SCOPED_TRACE(modo.nome);
    const std::string saida = raiz / (std::string("relatório ") + modo.nome + ".xlsx");
    ASSERT_EQ(ExecutarBinario(modo.ambiente, "--silencioso --xml '" + pasta + "' --saida '" +
                                                 saida + "' " + modo.flags),
              0);
    const auto lida = testes::LerXlsx(saida);
    std::vector<std::string> folhas = {"Notas Autorizadas", "Notas Canceladas"};
    if (modo.colunas == 29) folhas.push_back("Notas Denegadas");
    ASSERT_EQ(lida.Folhas, folhas);

    const std::string folha = "Notas Autorizadas";
    EXPECT_EQ(lida.Valor(folha, "A1"), "Numero da NF-e/NFC-e");
    EXPECT_EQ(lida.Valor(folha, testes::LetraColuna(modo.colunas) + "1"), "Valor da NF-e/NFC-e");
    EXPECT_EQ(lida.Valor(folha, testes::LetraColuna(modo.colunas + 1) + "1"), "");

    // Rows from 2 down to the first blank one; then one more blank row, the
    // labels and the totals, whose last column is the sum of the notes' totals.
    int linha = 2;
    double soma = 0;
    const std::string ultima = testes::LetraColuna(modo.colunas);
    while (!lida.Valor(folha, "A" + std::to_string(linha)).empty()) {
      soma += ValorDaCelula(lida.Valor(folha, ultima + std::to_string(linha)));
      const std::string chave = lida.Valor(folha, "H" + std::to_string(linha));
      EXPECT_EQ(chave.size(), modo.colunas == 29 ? 51u : 44u) << chave;
      ++linha;
    }
    EXPECT_EQ(linha - 2, esperado.Notas);
    EXPECT_NEAR(soma, esperado.Total, 0.005);
    EXPECT_EQ(lida.Valor(folha, ultima + std::to_string(linha + 2)), "Total Somado de Totas NFs");
    // The totals row is typed input in the locale's form, so the reader
    // sees a number.
    const std::string celula = ultima + std::to_string(linha + 3);
    ASSERT_EQ(lida.Celulas.at(folha + "!" + celula).Tipo, 'n');
    EXPECT_NEAR(std::strtod(lida.Valor(folha, celula).c_str(), nullptr), esperado.Total, 0.005);
  }
}

// The same folder gives the same workbook under every locale: the note rows
// are typed by the workbook's own rules, so every amount is a number shown
// with its decimals, and only the totals row is written in the locale's form
// (which a reader takes as the same number and format).
TEST(LinhaDeComandoBinario, MesmaPlanilhaEmQualquerLocale) {
  testes::PastaTemporaria raiz;
  const std::string pasta = raiz / "notas";
  gerador::GerarPasta(pasta, 80, 21, true);
  const std::vector<std::string> locales = {"pt_BR.UTF-8", "C.UTF-8", "en_US.UTF-8"};
  std::vector<std::string> arquivos;
  for (const std::string& locale : locales) {
    arquivos.push_back(raiz / (locale + ".xlsx"));
    ASSERT_EQ(ExecutarBinario("LC_ALL=" + locale, "--silencioso --denegados --xml '" + pasta +
                                                      "' --saida '" + arquivos.back() + "'"),
              0)
        << locale;
  }
  // Every part of the file but the time it was made (docProps/core.xml).
  const auto partes = [](const std::string& arquivo) {
    int status = 0;
    const std::string resumo = testes::ExecutarComando(
        "python3 -c 'import sys, zipfile, hashlib; z = zipfile.ZipFile(sys.argv[1]); "
        "[print(n, hashlib.sha256(z.read(n)).hexdigest()) for n in z.namelist() "
        "if n != \"docProps/core.xml\"]' '" +
            arquivo + "'",
        status);
    EXPECT_EQ(status, 0);
    return resumo;
  };
  const std::string primeiro = partes(arquivos[0]);
  EXPECT_NE(primeiro.find("xl/worksheets/sheet3.xml"), std::string::npos) << primeiro;
  for (std::size_t i = 1; i < arquivos.size(); ++i) {
    EXPECT_EQ(partes(arquivos[i]), primeiro) << locales[i];
  }
  const testes::PastaLida lida = testes::LerXlsx(arquivos[1]);
  int valores = 0;
  for (const auto& [endereco, celula] : lida.Celulas) {
    // The value columns J to AC of the note rows (rows 2 on, above the
    // totals block, whose rows have an empty column A).
    const std::string folha = endereco.substr(0, endereco.find('!'));
    std::string ref = endereco.substr(endereco.find('!') + 1);
    const std::size_t digito = ref.find_first_of("0123456789");
    const std::string coluna = ref.substr(0, digito);
    const int linha = std::stoi(ref.substr(digito));
    const bool de_valor = coluna.size() == 2 ? coluna <= "AC" : coluna >= "J";
    if (linha < 2 || !de_valor || lida.Valor(folha, "A" + std::to_string(linha)).empty()) continue;
    EXPECT_EQ(celula.Tipo, 'n') << endereco << " " << celula.Valor;
    EXPECT_EQ(celula.Formato, "0.00") << endereco;
    ++valores;
  }
  EXPECT_GT(valores, 20 * 20);
}

// A copy of the built program and a new store in a folder of its own, as an
// installation is (the build's own store may be half written by another
// test's run: a copy of its file could be torn).
std::string Instalar(const testes::PastaTemporaria& raiz) {
  const std::string pasta = raiz / "instalacao";
  fs::create_directories(pasta + "/Banco");
  fs::copy_file(TAVOLUX_BUILD "/tavolux-cli", pasta + "/tavolux-cli");
  testes::CriarBancoDeTeste(pasta + "/Banco/database.sqlite");
  return pasta;
}

TEST(LinhaDeComandoBinario, QuatroExecucoesAoMesmoTempoNumaInstalacao) {
  testes::PastaTemporaria raiz;
  const std::string instalacao = Instalar(raiz);
  // Two runs on the first folder, one on each of the others.
  const std::vector<std::string> pastas = {raiz / "a", raiz / "a", raiz / "b", raiz / "c"};
  for (int i : {0, 2, 3}) {
    gerador::GerarPasta(pastas[static_cast<std::size_t>(i)], 300, 40 + static_cast<unsigned>(i),
                        true);
  }
  std::vector<std::thread> execucoes;
  std::vector<int> status(pastas.size(), -1);
  for (std::size_t i = 0; i < pastas.size(); ++i) {
    execucoes.emplace_back([&, i] {
      const std::string comando = "LC_ALL=C '" + instalacao + "/tavolux-cli' --silencioso --xml '" +
                                  pastas[i] + "' --saida '" + raiz / std::to_string(i) +
                                  ".xlsx' >/dev/null 2>&1";
      const int s = std::system(comando.c_str());
      status[i] = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    });
  }
  for (auto& t : execucoes) t.join();
  std::vector<testes::PastaLida> lidas;
  for (std::size_t i = 0; i < pastas.size(); ++i) {
    SCOPED_TRACE(pastas[i]);
    ASSERT_EQ(status[i], 0);
    lidas.push_back(testes::LerXlsx(raiz / std::to_string(i) + ".xlsx"));
    // Each workbook holds its own folder's notes, no more and no fewer.
    const Autorizadas esperado = AutorizadasPorConta(pastas[i]);
    int linha = 2;
    double soma = 0;
    while (!lidas.back().Valor("Notas Autorizadas", "A" + std::to_string(linha)).empty()) {
      soma += ValorDaCelula(lidas.back().Valor("Notas Autorizadas", "AC" + std::to_string(linha)));
      ++linha;
    }
    EXPECT_EQ(linha - 2, esperado.Notas);
    EXPECT_NEAR(soma, esperado.Total, 0.005);
  }
  EXPECT_EQ(lidas[0].Celulas, lidas[1].Celulas);
}

TEST(LinhaDeComandoBinario, InstalacaoSomenteLeituraDeUmUsuarioComum) {
  testes::PastaTemporaria raiz;
  const std::string instalacao = Instalar(raiz);
  const std::string notas = raiz / "notas";
  const std::string saida = raiz / "saida";
  gerador::GerarPasta(notas, 40, 3, true);
  fs::create_directory(saida);
  // Nobody but the owner may write the installation; the user reads the
  // notes and writes the workbook in a folder of its own.
  using fs::perms;
  for (const auto& e : fs::recursive_directory_iterator(instalacao)) {
    fs::permissions(e.path(), perms::owner_write | perms::group_write | perms::others_write,
                    fs::perm_options::remove);
  }
  fs::permissions(instalacao, perms::owner_write | perms::group_write | perms::others_write,
                  fs::perm_options::remove);
  fs::permissions(raiz.Caminho(), perms::others_read | perms::others_exec, fs::perm_options::add);
  for (const auto& e : fs::recursive_directory_iterator(notas)) {
    fs::permissions(e.path(), perms::others_read, fs::perm_options::add);
  }
  fs::permissions(notas, perms::others_read | perms::others_exec, fs::perm_options::add);
  fs::permissions(saida, perms::all);
  const auto antes = fs::last_write_time(instalacao + "/Banco/database.sqlite");

  // As root the run is made by the ordinary user "nobody"; otherwise the
  // protected files already keep this user out.
  const std::string usuario = geteuid() == 0 ? "runuser -u nobody -- " : "";
  const std::string comando = usuario + "env LC_ALL=C '" + instalacao +
                              "/tavolux-cli' --silencioso --xml '" + notas + "' --saida '" + saida +
                              "/relatorio.xlsx' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> processo(popen(comando.c_str(), "r"), pclose);
  ASSERT_TRUE(processo);
  std::string mensagens;
  char buffer[512];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, processo.get()))
    mensagens.append(buffer, n);
  const int s = pclose(processo.release());
  ASSERT_TRUE(WIFEXITED(s));
  EXPECT_EQ(WEXITSTATUS(s), 0) << mensagens;
  EXPECT_EQ(mensagens.find("banco de dados"), std::string::npos) << mensagens;
  const auto lida = testes::LerXlsx(saida + "/relatorio.xlsx");
  EXPECT_EQ(lida.Valor("Notas Autorizadas", "A2").empty(), false);
  // The protected store was read, never written.
  EXPECT_EQ(fs::last_write_time(instalacao + "/Banco/database.sqlite"), antes);
  for (const auto& e : fs::directory_iterator(instalacao + "/Banco")) {
    EXPECT_EQ(e.path().filename(), "database.sqlite");
  }
}

}  // namespace
}  // namespace tavolux
