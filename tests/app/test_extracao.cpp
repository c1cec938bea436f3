// The extraction run with a recording port: its checks, the folder listing,
// the progress bar, the save step and the clean-up on every way out.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/Extracao.h"
#include "app/LeituraAntecipada.h"
#include "app/Listagem.h"
#include "app/ListagemPasta.h"
#include "comum/Erro.h"
#include "support/CompactadosDeTeste.h"
#include "support/DocumentosTeste.h"
#include "support/InstalacaoDeTeste.h"
#include "support/LeituraXlsx.h"
#include "support/LinhasBanco.h"
#include "support/MensagensGravadas.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

namespace fs = std::filesystem;

std::string Chave(int n) { return testes::ChaveDaNota(n); }
std::string Nota(int n) { return testes::DocumentoDaNota(n); }

class ExtracaoTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(raiz_.Caminho() / "exe" / "Banco");
    fs::create_directories(raiz_.Caminho() / "xml");
    banco_ = raiz_ / "exe/Banco/database.sqlite";
    testes::CriarBancoDeTeste(banco_);
    extracao_.Iniciar(raiz_ / "exe");
    opcoes_.CaminhoXML = raiz_ / "xml";
    opcoes_.CaminhoExcel = raiz_ / "saida.xlsx";
  }

  void Escrever(const std::string& nome, const std::string& conteudo) {
    testes::GravarArquivo(raiz_ / ("xml/" + nome), conteudo);
  }
  // The store holds one row left from an earlier run.
  void BancoComUmaLinha() {
    Escrever("antiga.xml", Nota(99));
    extracao_.Executar(opcoes_);
    fs::remove(raiz_ / "xml/antiga.xml");
    fs::remove(raiz_ / "saida.xlsx");
    mensagens_ = {};
    ASSERT_EQ(testes::LinhasDoBanco(banco_).size(), 1u);
  }
  // The window is back to idle: the last four state changes of the port.
  void EsperarLimpeza() {
    ASSERT_GE(mensagens_.Eventos.size(), 3u);
    const auto n = mensagens_.Eventos.size();
    EXPECT_EQ(mensagens_.Eventos[n - 3], "LimparTela");
    EXPECT_EQ(mensagens_.Eventos[n - 2], "HabilitarOpcoes(true)");
    EXPECT_EQ(mensagens_.Eventos[n - 1], "Status()");
    ASSERT_FALSE(mensagens_.Progressos.empty());
    EXPECT_FALSE(mensagens_.Progressos.back().Visivel);
  }

  testes::PastaTemporaria raiz_;
  std::string banco_;
  testes::MensagensGravadas mensagens_;
  Extracao extracao_{mensagens_, Separadores::PtBR()};
  OpcoesExecucao opcoes_;
};

TEST_F(ExtracaoTeste, VerificacoesDosCaminhos) {
  struct Caso {
    const char* nome;
    bool sem_saida, sem_pasta, pasta_inexistente;
    std::string mensagem;
    bool banco_esvaziado;
  };
  const std::vector<Caso> casos = {
      {"sem saída", true, false, false, "Alerta: Por favor selecione os caminhos corretamente",
       false},
      {"sem saída nem pasta", true, true, false,
       "Alerta: Por favor selecione os caminhos corretamente", false},
      {"sem pasta", false, true, false,
       "Alerta: Por favor, selecione um caminho válido para o arquivo XML.", false},
      {"pasta sem XML", false, false, false, "Alerta: Nenhum arquivo XML encontrado no diretório.",
       true},
      {"pasta inexistente", false, false, true,
       "Alerta: Nenhum arquivo XML encontrado no diretório.", true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    BancoComUmaLinha();
    Escrever("leia-me.txt", "não é XML");
    OpcoesExecucao o = opcoes_;
    if (caso.sem_saida) o.CaminhoExcel.clear();
    if (caso.sem_pasta) o.CaminhoXML.clear();
    if (caso.pasta_inexistente) o.CaminhoXML = raiz_ / "nao-existe";
    const auto resumo = extracao_.Executar(o);
    EXPECT_EQ(mensagens_.Caixas, std::vector<std::string>{caso.mensagem});
    EXPECT_EQ(testes::LinhasDoBanco(banco_).empty(), caso.banco_esvaziado);
    EXPECT_FALSE(resumo.PlanilhaSalva);
    EXPECT_FALSE(fs::exists(raiz_ / "saida.xlsx"));
    EsperarLimpeza();
  }
}

TEST(ListagemPasta, CasamentoSemCaixaOcultosPastasEOrdemNTFS) {
  testes::PastaTemporaria pasta;
  for (const char* nome : {"b.xml", "A.XML", "_a.xml", "a.xml", "Z.Xml", ".oculto.xml", "a.txt",
                           "xml", "nota.xml.bak", "ção.xml"}) {
    testes::GravarArquivo(pasta / nome, "<a/>");
  }
  fs::create_directory(pasta.Caminho() / "sub.xml");
  const std::vector<std::string> esperado = {".oculto.xml", "A.XML", "a.xml",  "b.xml",
                                             "sub.xml",     "Z.Xml", "_a.xml", "ção.xml"};
  EXPECT_EQ(ListarXML(pasta.Caminho().string()), esperado);
  EXPECT_TRUE(ListarXML((pasta.Caminho() / "nada").string()).empty());
}

TEST_F(ExtracaoTeste, SubpastaComNomeXmlEhEntregueEReportada) {
  fs::create_directory(raiz_.Caminho() / "xml" / "x.xml");
  Escrever("y.xml", Nota(1));
  const auto resumo = extracao_.Executar(opcoes_);
  EXPECT_EQ(resumo.Arquivos, 2);
  ASSERT_GE(mensagens_.Caixas.size(), 1u);
  EXPECT_EQ(mensagens_.Caixas[0].rfind("Tavolux: Ocorreu um erro: ", 0), 0u)
      << mensagens_.Caixas[0];
  EXPECT_NE(mensagens_.Caixas[0].find("x.xml"), std::string::npos);
  EXPECT_TRUE(resumo.PlanilhaSalva);
}

TEST_F(ExtracaoTeste, ErrosDeUmDocumentoNomeiamOArquivo) {
  const std::string ns = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
  Escrever("sem-id.xml", "<NFe " + ns + "><infNFe><ide/><emit/><det/><total/></infNFe></NFe>");
  Escrever("nao-texto.xml", "<NFe " + ns + "><infNFe Id=\"NFe1\"><ide><nNF><b/></nNF></ide>" +
                                "<emit/><det/><total/></infNFe></NFe>");
  Escrever("vazio.xml", "");
  extracao_.Executar(opcoes_);
  ASSERT_GE(mensagens_.Caixas.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const std::string& caixa = mensagens_.Caixas[static_cast<std::size_t>(i)];
    EXPECT_EQ(caixa.rfind("Tavolux: Ocorreu um erro: O arquivo \"" + opcoes_.CaminhoXML + "/", 0),
              0u)
        << caixa;
  }
}

TEST_F(ExtracaoTeste, ProgressoDeTresArquivosESalvamento) {
  Escrever("1.xml", Nota(1));
  Escrever("2.XML", Nota(2));
  Escrever("3.xml", Nota(3));
  mensagens_.RespostaConfirme = true;
  const auto resumo = extracao_.Executar(opcoes_);
  ASSERT_TRUE(resumo.PlanilhaSalva);
  EXPECT_EQ(resumo.Autorizadas, 3);

  using P = testes::EstadoProgresso;
  // From the moment the maximum becomes 3: each file's position is set before
  // it is read; the rows, the totals and the save leave the bar full, and
  // the save empties it.
  const std::vector<P> esperado = {{0, 3, true}, {1, 3, true}, {2, 3, true},
                                   {3, 3, true}, {0, 3, true}, {0, 3, false}};
  const auto& p = mensagens_.Progressos;
  auto inicio = std::find(p.begin(), p.end(), P{0, 3, true});
  ASSERT_NE(inicio, p.end());
  EXPECT_EQ(std::vector<P>(inicio, p.end()), esperado);

  EXPECT_EQ(mensagens_.Caixas,
            (std::vector<std::string>{"Alerta: Dados exportados para Excel com sucesso!",
                                      "Confirme: Você deseja abrir o Arquivo Excel agora?"}));
  EXPECT_EQ(mensagens_.Abertos, std::vector<std::string>{opcoes_.CaminhoExcel});
  EXPECT_TRUE(fs::exists(opcoes_.CaminhoExcel));
  EXPECT_FALSE(extracao_.RelatorioExcel().ExcelAtivo());
  EsperarLimpeza();
  // Options were locked while the run worked.
  EXPECT_EQ(mensagens_.Eventos[0], "HabilitarOpcoes(false)");
  EXPECT_EQ(mensagens_.Eventos[1], "Status(Convertendo XML em Planilha do Excel....)");
}

// A note whose row could not be written (its sheet full, here after two
// notes) is an error on "Arquivos" too, with the message the run said, as
// the summary counts it; its copy stays a copy, and the notes that got
// their rows name their sheet.
TEST_F(ExtracaoTeste, ArquivosDizOErroDaLinhaQueNaoFoiEscrita) {
  Escrever("1.xml", Nota(1));
  Escrever("2.xml", Nota(2));
  Escrever("3.xml", Nota(3));
  Escrever("4.xml", Nota(3));  // the same note again
  opcoes_.Arquivos = true;
  extracao_.LimitarLinhasDasNotasParaTeste(3);
  const ResumoExecucao resumo = extracao_.Executar(opcoes_);
  ASSERT_TRUE(resumo.PlanilhaSalva);
  EXPECT_EQ(resumo.Autorizadas, 2);
  EXPECT_EQ(resumo.ArquivosComErro, 1);
  const std::string erro = "Ocorreu um erro ao escrever a nota do arquivo \"" + opcoes_.CaminhoXML +
                           "/3.xml\": Linha 4 fora dos limites da planilha (1 a 3).";
  EXPECT_EQ(std::count(mensagens_.Caixas.begin(), mensagens_.Caixas.end(), "Tavolux: " + erro), 1);
  const testes::PastaLida lida = testes::LerXlsx(opcoes_.CaminhoExcel);
  std::vector<std::vector<std::string>> linhas;
  for (int l = 2; l <= 5; ++l) {
    const std::vector<std::string> linha = lida.Linha("Arquivos", l, 5);
    linhas.push_back({linha[0], linha[3], linha[4]});
  }
  EXPECT_EQ(linhas, (std::vector<std::vector<std::string>>{
                        {"1.xml", "Notas Autorizadas", ""},
                        {"2.xml", "Notas Autorizadas", ""},
                        {"3.xml", "erro", erro},
                        {"4.xml", "cópia de nota já lida", ""},
                    }));
}

TEST_F(ExtracaoTeste, RespostaNaoNaoAbreNada) {
  Escrever("1.xml", Nota(1));
  mensagens_.RespostaConfirme = false;
  EXPECT_TRUE(extracao_.Executar(opcoes_).PlanilhaSalva);
  EXPECT_TRUE(mensagens_.Abertos.empty());
}

TEST_F(ExtracaoTeste, SemNotaNenhumaPlanilhaEhGerada) {
  Escrever("c.xml", testes::CancelamentoTeste(Chave(1)));
  Escrever("lixo.xml", "isto não é XML");
  const auto resumo = extracao_.Executar(opcoes_);
  EXPECT_FALSE(resumo.PlanilhaSalva);
  EXPECT_FALSE(fs::exists(opcoes_.CaminhoExcel));
  ASSERT_EQ(mensagens_.Caixas.size(), 2u);
  EXPECT_EQ(mensagens_.Caixas[0].rfind("Tavolux: Ocorreu um erro: ", 0), 0u);
  EXPECT_EQ(
      mensagens_.Caixas[1],
      "Alerta: Nenhuma nota fiscal encontrada nos arquivos XML; nenhuma planilha foi gerada.");
  EsperarLimpeza();
}

TEST_F(ExtracaoTeste, ErroAoSalvarLimpaFechaAPlanilhaEReporta) {
  Escrever("1.xml", Nota(1));
  opcoes_.CaminhoExcel = raiz_ / "pasta-que-nao-existe/saida.xlsx";
  const auto resumo = extracao_.Executar(opcoes_);
  EXPECT_TRUE(resumo.ErroNaExecucao);
  EXPECT_FALSE(resumo.PlanilhaSalva);
  ASSERT_EQ(mensagens_.Caixas.size(), 1u);
  EXPECT_EQ(mensagens_.Caixas[0].rfind("Erro: ", 0), 0u);
  EXPECT_EQ(mensagens_.Caixas[0].back(), '.');
  // The clean-up came before the report, and the engine was closed unsaved.
  EXPECT_EQ(mensagens_.Eventos.back(), "Status()");
  EXPECT_FALSE(extracao_.RelatorioExcel().ExcelAtivo());

  // The next run starts a workbook of its own.
  mensagens_ = {};
  opcoes_.CaminhoExcel = raiz_ / "saida.xlsx";
  ASSERT_TRUE(extracao_.Executar(opcoes_).PlanilhaSalva);
  EXPECT_EQ(extracao_.RelatorioExcel().Folha(Situacao::Autorizada).UltimaLinha, 6);
}

// A port that fails when the totals phase reports a cell that does not
// convert, so that an error arises in the middle of that phase; `falhar`
// throws it.
class MensagensQueFalhamNosTotais : public testes::MensagensGravadas {
 public:
  explicit MensagensQueFalhamNosTotais(std::function<void()> falhar) : falhar_(std::move(falhar)) {}
  void Mensagem(const std::string& texto) override {
    MensagensGravadas::Mensagem(texto);
    if (texto.rfind("Erro ao converter", 0) == 0) falhar_();
  }

 private:
  std::function<void()> falhar_;
};

// An error that escapes the run is reported once, cleaned up after, and said
// in Portuguese whatever threw it: the program's own error as it is, the
// library's (memory that ran out, a logic error) by its cause, never by
// their English what().
TEST(ExtracaoErros, ErroNosTotaisLimpaEReporta) {
  struct Caso {
    const char* nome;
    std::function<void()> falhar;
    const char* relato;
  };
  const std::vector<Caso> casos = {
      {"do programa", [] { throw Erro("falha simulada nos totais"); },
       "Erro: falha simulada nos totais."},
      {"sem memória", [] { throw std::bad_alloc(); },
       "Erro: A conversão parou: memória insuficiente."},
      {"texto grande demais", [] { std::string().reserve(std::string().max_size() + 1); },
       "Erro: A conversão parou: memória insuficiente."},
      {"do sistema", [] { throw std::system_error(ENOSPC, std::generic_category(), "write"); },
       "Erro: A conversão parou: não há espaço livre no disco."},
      {"da biblioteca", [] { throw std::out_of_range("vector::_M_range_check"); },
       "Erro: A conversão parou: erro interno do programa."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    testes::PastaTemporaria raiz;
    fs::create_directories(raiz.Caminho() / "xml");
    testes::CriarBancoDeTeste(raiz / "exe/Banco/database.sqlite");
    testes::OpcoesNotaTeste nota;
    nota.VNF = "1.234.56";  // read back as text that does not convert
    testes::GravarArquivo(raiz / "xml/1.xml", testes::NotaTeste(nota));
    MensagensQueFalhamNosTotais mensagens(caso.falhar);
    Extracao extracao(mensagens, Separadores::PtBR());
    extracao.Iniciar(raiz / "exe");
    OpcoesExecucao o;
    o.CaminhoXML = raiz / "xml";
    o.CaminhoExcel = raiz / "saida.xlsx";
    const auto resumo = extracao.Executar(o);
    EXPECT_TRUE(resumo.ErroNaExecucao);
    EXPECT_FALSE(fs::exists(o.CaminhoExcel));
    ASSERT_EQ(mensagens.Caixas.size(), 2u);
    EXPECT_EQ(mensagens.Caixas[0], "Tavolux: Erro ao converter 1.234.56 para um número.");
    EXPECT_EQ(mensagens.Caixas[1], caso.relato);
    EXPECT_EQ(mensagens.Eventos.back(), "Status()");
    EXPECT_FALSE(extracao.RelatorioExcel().ExcelAtivo());
    // The workbook that was being written is gone with its temporary file.
    for (const auto& e : fs::directory_iterator(raiz.Caminho())) {
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
  }
}

// A port that, when the run asks whether to open the saved workbook, has
// another program take the store file, exclusively, until it is destroyed.
class MensagensComBancoPreso : public testes::MensagensGravadas {
 public:
  explicit MensagensComBancoPreso(std::string banco) : banco_(std::move(banco)) {}
  ~MensagensComBancoPreso() override {
    if (db_ == nullptr) return;
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
  }
  MensagensComBancoPreso(const MensagensComBancoPreso&) = delete;
  MensagensComBancoPreso& operator=(const MensagensComBancoPreso&) = delete;
  bool Confirme(const std::string& texto) override {
    EXPECT_EQ(sqlite3_open(banco_.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    return MensagensGravadas::Confirme(texto);
  }

 private:
  std::string banco_;
  sqlite3* db_ = nullptr;
};

// The end of a run waits for another program's lock on the store file; held
// past the wait, the run says that the file missed its notes (the workbook
// is saved all the same, and the file keeps the earlier run's rows).
TEST(ExtracaoFim, BancoPresoPorOutroProgramaEhDito) {
  testes::PastaTemporaria raiz;
  const testes::InstalacaoDeTeste instalacao(raiz);
  const std::string banco = raiz / "exe/Banco/database.sqlite";
  instalacao.Gravar("1.xml", Nota(1));
  const OpcoesExecucao opcoes = instalacao.Opcoes();
  {
    testes::MensagensGravadas mensagens;
    ASSERT_TRUE(instalacao.Executar(mensagens, opcoes).PlanilhaSalva);
  }
  ASSERT_EQ(testes::LinhasDoBanco(banco).size(), 1u);
  instalacao.Gravar("2.xml", Nota(2));
  std::vector<std::string> caixas;
  {
    MensagensComBancoPreso mensagens(banco);
    Extracao extracao(mensagens, Separadores::PtBR());
    extracao.DefinirEsperaDoBanco(std::chrono::seconds(1));
    extracao.Iniciar(raiz / "exe");
    const ResumoExecucao resumo = extracao.Executar(opcoes);
    EXPECT_TRUE(resumo.PlanilhaSalva);
    EXPECT_FALSE(resumo.ErroNaExecucao);
    caixas = mensagens.Caixas;
  }
  EXPECT_EQ(caixas, (std::vector<std::string>{
                        "Alerta: Dados exportados para Excel com sucesso!",
                        "Confirme: Você deseja abrir o Arquivo Excel agora?",
                        "Tavolux: O banco de dados " + banco +
                            " ficou em uso por outro programa por mais de 1 segundo e não "
                            "recebeu as notas desta conversão; a planilha não depende dele.",
                    }));
  EXPECT_EQ(testes::LinhasDoBanco(banco).size(), 1u);
}

TEST(ExtracaoInicio, BancoAusenteEhReportadoEOProgramaSegue) {
  testes::PastaTemporaria raiz;
  testes::MensagensGravadas mensagens;
  Extracao extracao(mensagens, Separadores::PtBR());
  extracao.Iniciar(raiz.Caminho().string());
  EXPECT_EQ(extracao.CaminhoBanco(), raiz / "Banco/database.sqlite");
  ASSERT_EQ(mensagens.Caixas.size(), 1u);
  EXPECT_NE(mensagens.Caixas[0].find("Banco"), std::string::npos) << mensagens.Caixas[0];

  // A run then stops at the first statement, with the same cause, and cleans up.
  mensagens.Caixas.clear();
  OpcoesExecucao o;
  o.CaminhoXML = raiz.Caminho().string();
  o.CaminhoExcel = raiz / "saida.xlsx";
  EXPECT_TRUE(extracao.Executar(o).ErroNaExecucao);
  ASSERT_EQ(mensagens.Caixas.size(), 1u);
  EXPECT_EQ(mensagens.Caixas[0].rfind("Erro: ", 0), 0u);
  EXPECT_EQ(mensagens.Eventos.back(), "Status()");

  // Once the database exists the store works without a restart.
  fs::create_directory(raiz.Caminho() / "Banco");
  testes::CriarBancoDeTeste(raiz / "Banco/database.sqlite");
  mensagens.Caixas.clear();
  extracao.Executar(o);
  EXPECT_EQ(mensagens.Caixas,
            std::vector<std::string>{"Alerta: Nenhum arquivo XML encontrado no diretório."});
}

}  // namespace
}  // namespace tavolux

namespace tavolux {
namespace {

// A document that fails after its note was inserted: the row stays (without
// its marks), and the file holds it once the run is over.
TEST(ExtracaoDocumento, ErroDepoisDaGravacaoMantemALinhaGravada) {
  testes::PastaTemporaria raiz;
  const testes::InstalacaoDeTeste instalacao(raiz);
  const std::string banco = raiz / "exe/Banco/database.sqlite";
  testes::OpcoesNotaTeste o;
  o.Motivo = "<b>Uso Denegado</b>";  // a reason that is not plain text
  instalacao.Gravar("1.xml", testes::NotaTeste(o));
  testes::MensagensGravadas mensagens;
  const OpcoesExecucao opcoes = instalacao.Opcoes();
  const ResumoExecucao resumo = instalacao.Executar(mensagens, opcoes);

  ASSERT_FALSE(mensagens.Caixas.empty());
  EXPECT_EQ(mensagens.Caixas[0].rfind("Tavolux: Ocorreu um erro: ", 0), 0u) << mensagens.Caixas[0];
  EXPECT_EQ(resumo.ArquivosComErro, 1);
  const auto linhas = testes::LinhasDoBanco(banco);
  ASSERT_EQ(linhas.size(), 1u);
  EXPECT_EQ(linhas[0].Situacao, "A");
  EXPECT_EQ(linhas[0].Denegado, "");
}

}  // namespace
}  // namespace tavolux

namespace tavolux {
namespace {

TEST(LeituraAntecipada, EntregaNaOrdemDaListagemComQualquerNumeroDeLeitores) {
  // Files that read fast (not XML) and slow (notes) mixed, so readers
  // finish out of order; every reading comes back in listing order.
  testes::PastaTemporaria pasta;
  Listagem caminhos;
  for (int i = 0; i < 300; ++i) {
    const std::string caminho = pasta / (std::to_string(1000 + i) + ".xml");
    testes::GravarArquivo(caminho, i % 3 == 0 ? "não é XML " + std::to_string(i) : Nota(i + 1));
    EntradaListada entrada;
    entrada.Nome = entrada.Caminho = caminho;
    caminhos.Entradas.push_back(entrada);
  }
  const OpcoesLeitura opcoes;
  // No reader (the system would start none): the run's thread reads. A
  // budget of one byte: every document but the one the run needs next, or
  // the only reader left working, waits for it, and none waits for ever.
  for (const auto& [leitores, orcamento] :
       std::vector<std::pair<unsigned, std::uint64_t>>{{0u, LeituraAntecipada::kOrcamento},
                                                       {1u, LeituraAntecipada::kOrcamento},
                                                       {2u, LeituraAntecipada::kOrcamento},
                                                       {5u, LeituraAntecipada::kOrcamento},
                                                       {5u, 1u}}) {
    SCOPED_TRACE(std::to_string(leitores) + " leitores, orçamento " + std::to_string(orcamento));
    LeituraAntecipada leitura(caminhos, opcoes, leitores, orcamento);
    EXPECT_EQ(leitura.Leitores(), leitores);
    for (int i = 0; i < 300; ++i) {
      const DocumentoLido lido = leitura.Proximo();
      if (i % 3 == 0) {
        EXPECT_NE(lido.Erro.find(std::to_string(1000 + i) + ".xml"), std::string::npos) << i;
      } else {
        ASSERT_TRUE(lido.Erro.empty()) << lido.Erro;
        EXPECT_EQ(lido.Conteudo.Nota[campo::NUMNF], std::to_string(i + 1));
      }
    }
  }
  // Stopped half way, the readers end without waiting for the rest.
  LeituraAntecipada interrompida(caminhos, opcoes, 2);
  interrompida.Proximo();
}

// Notes in files, in a ZIP and in a solid 7z, the archives' members stored in
// another order than the listing's (the 7z's reversed, the ZIP's shuffled):
// every note comes back in listing order whatever the readers and the
// budget, the 7z read by one reader at a time while the others parse.
TEST(LeituraAntecipada, ArquivosCompactadosEmQualquerOrdem) {
  testes::PastaTemporaria pasta;
  std::vector<testes::MembroDeTeste> notas;
  for (int i = 0; i < 120; ++i) {
    char nome[16];
    std::snprintf(nome, sizeof nome, "%03d.xml", i);
    notas.push_back({nome, Nota(i + 1)});
  }
  std::vector<testes::MembroDeTeste> embaralhadas = notas;
  std::shuffle(embaralhadas.begin(), embaralhadas.end(), std::mt19937(3));
  testes::GravarArquivo(pasta / "a.zip", testes::MontarZip(embaralhadas));
  testes::GravarArquivo(pasta / "b.7z", testes::Montar7z({notas.rbegin(), notas.rend()}, "lzma2"));
  for (int i = 0; i < 40; ++i) testes::GravarArquivo(pasta / ("c" + notas[i].Nome), Nota(i + 1));
  const Listagem listagem = ListarDocumentos(pasta.Caminho().string(), true);
  ASSERT_EQ(listagem.Entradas.size(), 120u + 120u + 40u);
  const OpcoesLeitura opcoes;
  for (const auto& [leitores, orcamento] :
       std::vector<std::pair<unsigned, std::uint64_t>>{{0u, LeituraAntecipada::kOrcamento},
                                                       {1u, LeituraAntecipada::kOrcamento},
                                                       {4u, LeituraAntecipada::kOrcamento},
                                                       {4u, 1u}}) {
    SCOPED_TRACE(std::to_string(leitores) + " leitores, orçamento " + std::to_string(orcamento));
    LeituraAntecipada leitura(listagem, opcoes, leitores, orcamento);
    for (std::size_t i = 0; i < listagem.Entradas.size(); ++i) {
      const DocumentoLido lido = leitura.Proximo();
      ASSERT_TRUE(lido.Erro.empty()) << listagem.Entradas[i].Nome << ": " << lido.Erro;
      EXPECT_EQ(lido.Conteudo.Nota[campo::NUMNF], std::to_string(i % 120 + 1))
          << listagem.Entradas[i].Nome;
    }
  }
}

}  // namespace
}  // namespace tavolux
