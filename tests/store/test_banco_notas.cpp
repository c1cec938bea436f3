// Tests of the note store: reconciliation of notes with cancellations and
// denials, the reads into the copies, text round trips, opening failures and
// recovery, the database file made by the build, and that a run does not slow
// down as the table grows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comum/Erro.h"
#include "store/BancoNotas.h"
#include "store/CausaSqlite.h"
#include "store/Esquema.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChave = "35240112345678000190550010000001231000001234";
constexpr const char* kOutraChave = "35240112345678000190550010000009871000009876";

// A note whose every field differs, so a column mixed up shows.
NotaFiscal NotaExemplo(const std::string& chave, const std::string& numero = "123") {
  NotaFiscal nota;
  for (std::size_t i = 0; i < kCamposNota.size(); ++i) {
    nota[i] = std::string(kCamposNota[i].Coluna) + "-valor";
  }
  nota[campo::NUMNF] = numero;
  nota[campo::ChaveXml] = chave;
  return nota;
}

// The facts and the code, for comparisons with readable failures.
std::vector<std::string> Campos(const NotaFiscal& nota) {
  std::vector<std::string> campos(nota.Valores.begin(), nota.Valores.end());
  campos.push_back(nota.Situacao);
  return campos;
}

// A read-only connection of its own, to look at the rows behind the store.
// Runs `sql` on the file through a connection of its own.
void ExecutarNoArquivo(const std::string& caminho, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(caminho.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sql << ": " << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class Espiao {
 public:
  explicit Espiao(const std::string& caminho) {
    if (sqlite3_open_v2(caminho.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << "não abriu " << caminho << ": " << sqlite3_errmsg(db_);
    }
  }
  ~Espiao() { sqlite3_close(db_); }
  Espiao(const Espiao&) = delete;
  Espiao& operator=(const Espiao&) = delete;

  // Every row of `sql`, each column as text ("<NULL>" for NULL).
  std::vector<std::vector<std::string>> Linhas(const std::string& sql) {
    std::vector<std::vector<std::string>> linhas;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return linhas;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string> linha;
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const auto* texto = sqlite3_column_text(stmt, i);
        linha.push_back(texto ? reinterpret_cast<const char*>(texto) : "<NULL>");
      }
      linhas.push_back(std::move(linha));
    }
    sqlite3_finalize(stmt);
    return linhas;
  }

  // (ChaveXml, Situacao, Denegado) of every row in insertion order.
  std::vector<std::vector<std::string>> Situacoes() {
    return Linhas("SELECT ChaveXml, Situacao, Denegado FROM NotasXML ORDER BY rowid");
  }

 private:
  sqlite3* db_ = nullptr;
};

class BancoNotasTeste : public ::testing::Test {
 protected:
  void SetUp() override {
    testes::CriarBancoDeTeste(caminho_);
    banco_.CaminhoBanco = caminho_;
    banco_.ConectarBanco();
  }

  testes::PastaTemporaria pasta_;
  const std::string caminho_ = pasta_ / "database.sqlite";
  BancoNotas banco_;
};

TEST_F(BancoNotasTeste, LimparNotasEsvaziaATabelaInclusiveQuandoJaVazia) {
  banco_.LimparNotas();
  banco_.GravarNotaAutorizada(NotaExemplo(kChave));
  banco_.GravarNotaCancelada(kOutraChave);
  banco_.LimparNotas();
  banco_.PublicarNotas();
  EXPECT_TRUE(Espiao(caminho_).Situacoes().empty());
  banco_.LimparNotas();
}

// The sequences of documents of one run, as the reader and the document
// export drive the store: the rows they leave and which copy finds the note.
struct Sequencia {
  const char* nome;
  std::function<void(BancoNotas&)> passos;
  std::vector<std::vector<std::string>> linhas;  // ChaveXml, Situacao, Denegado
  const char* copia_que_acha;                    // "S", "C", "D" or "" for none
};

void PrintTo(const Sequencia& sequencia, std::ostream* saida) { *saida << sequencia.nome; }

class SequenciasDeDocumentos : public BancoNotasTeste,
                               public ::testing::WithParamInterface<Sequencia> {};

// The reader's part for a note document: insert, then the denial and
// cancellation marks.
void LerNota(BancoNotas& banco, const std::string& chave, bool denegada) {
  banco.GravarNotaAutorizada(NotaExemplo(chave));
  if (denegada) banco.MarcarNotaDenegada(chave);
  banco.MarcarNotaCancelada(chave);
}

const std::string N = "<NULL>";

INSTANTIATE_TEST_SUITE_P(
    Banco, SequenciasDeDocumentos,
    ::testing::Values(Sequencia{"NotaSozinha",
                                [](BancoNotas& b) { LerNota(b, kChave, false); },
                                {{kChave, "A", N}},
                                "S"},
                      Sequencia{"CancelamentoAntesDaNota",
                                [](BancoNotas& b) {
                                  b.GravarNotaCancelada(kChave);
                                  LerNota(b, kChave, false);
                                },
                                {{kChave, "C", N}, {kChave, "AC", N}},
                                "C"},
                      Sequencia{"CancelamentoDepoisDaNota",
                                [](BancoNotas& b) {
                                  LerNota(b, kChave, false);
                                  b.GravarNotaCancelada(kChave);
                                },
                                {{kChave, "A", N}, {kChave, "C", N}},
                                "S"},
                      Sequencia{"CancelamentoDeOutraChave",
                                [](BancoNotas& b) {
                                  b.GravarNotaCancelada(kOutraChave);
                                  LerNota(b, kChave, false);
                                },
                                {{kOutraChave, "C", N}, {kChave, "A", N}},
                                "S"},
                      Sequencia{"NotaDenegada",
                                [](BancoNotas& b) { LerNota(b, kChave, true); },
                                {{kChave, "D", "S"}},
                                "D"},
                      Sequencia{"DuasLinhasAViramAC",
                                [](BancoNotas& b) {
                                  b.GravarNotaAutorizada(NotaExemplo(kChave));
                                  b.GravarNotaAutorizada(NotaExemplo(kChave));
                                  b.GravarNotaCancelada(kChave);
                                  b.MarcarNotaCancelada(kChave);
                                },
                                {{kChave, "AC", N}, {kChave, "AC", N}, {kChave, "C", N}},
                                "C"},
                      Sequencia{"CancelamentoSozinho",
                                [](BancoNotas& b) { b.GravarNotaCancelada(kChave); },
                                {{kChave, "C", N}},
                                ""},
                      Sequencia{"DenegacaoAlcancaOCancelamentoDaChave",
                                [](BancoNotas& b) {
                                  b.GravarNotaCancelada(kChave);
                                  b.GravarNotaCancelada(kOutraChave);
                                  LerNota(b, kChave, true);
                                },
                                {{kChave, "D", "S"}, {kOutraChave, "C", N}, {kChave, "D", "S"}},
                                "D"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_P(SequenciasDeDocumentos, DeixaAsLinhasEOCopiaCerta) {
  const Sequencia& seq = GetParam();
  seq.passos(banco_);
  banco_.PublicarNotas();
  EXPECT_EQ(Espiao(caminho_).Situacoes(), seq.linhas);

  NotaFiscal S, C, D;
  banco_.LerNotaAutorizada(kChave, S);
  banco_.LerNotaCancelada(kChave, C);
  banco_.LerNotaDenegada(kChave, D);
  const std::string achou = std::string(S[campo::ChaveXml].empty() ? "" : "S") +
                            (C[campo::ChaveXml].empty() ? "" : "C") +
                            (D[campo::ChaveXml].empty() ? "" : "D");
  EXPECT_EQ(achou, seq.copia_que_acha);
}

TEST_F(BancoNotasTeste, LeituraCopiaTodosOsCamposPeloNome) {
  NotaFiscal nota = NotaExemplo(kChave);
  banco_.GravarNotaAutorizada(nota);

  NotaFiscal S;
  banco_.LerNotaAutorizada(kChave, S);
  EXPECT_EQ(Campos(S), Campos(nota));  // Situacao stays "" on the authorised copy

  banco_.MarcarNotaDenegada(kChave);
  NotaFiscal D;
  banco_.LerNotaDenegada(kChave, D);
  nota.Situacao = "D";
  EXPECT_EQ(Campos(D), Campos(nota));
}

TEST_F(BancoNotasTeste, LeituraSemLinhaEsvaziaTodaACopia) {
  banco_.GravarNotaAutorizada(NotaExemplo(kChave));
  NotaFiscal S;
  banco_.LerNotaAutorizada(kChave, S);
  ASSERT_EQ(S[campo::NUMNF], "123");

  // The copy still holds the previous document: every field must go.
  NotaFiscal C = NotaExemplo(kChave);
  C.Situacao = "AC";
  banco_.LerNotaAutorizada(kOutraChave, S);
  banco_.LerNotaCancelada(kChave, C);
  EXPECT_EQ(Campos(S), Campos(NotaFiscal{}));
  EXPECT_EQ(Campos(C), Campos(NotaFiscal{}));
}

TEST_F(BancoNotasTeste, LeituraPassaPelaLinhaDoCancelamento) {
  // A cancellation row holds the key only; denied with its note, it comes
  // first but is no note, so the denied read returns the note behind it.
  banco_.GravarNotaCancelada(kChave);
  banco_.MarcarNotaDenegada(kChave);
  NotaFiscal D = NotaExemplo(kChave);
  EXPECT_FALSE(banco_.LerNotaDenegada(kChave, D));
  EXPECT_EQ(Campos(D), Campos(NotaFiscal{}));

  banco_.GravarNotaAutorizada(NotaExemplo(kChave, "7"));
  banco_.MarcarNotaDenegada(kChave);
  EXPECT_TRUE(banco_.LerNotaDenegada(kChave, D));
  EXPECT_EQ(D[campo::NUMNF], "7");
  EXPECT_EQ(D.Situacao, "D");
}

TEST_F(BancoNotasTeste, LeituraDevolveAPrimeiraLinhaDaChave) {
  banco_.GravarNotaAutorizada(NotaExemplo(kChave, "1"));
  banco_.GravarNotaAutorizada(NotaExemplo(kChave, "2"));
  NotaFiscal S;
  banco_.LerNotaAutorizada(kChave, S);
  EXPECT_EQ(S[campo::NUMNF], "1");
}

TEST_F(BancoNotasTeste, TextosVoltamComoForamGravados) {
  NotaFiscal nota = NotaExemplo(kChave);
  nota[CampoDaNota("NomeEmpresa")] = "Comércio de Açúcar \"Pão & Cia\" D'Ávila Ltda.";
  nota[campo::NUMNF] = "'; DROP TABLE NotasXML; --";
  nota[CampoDaNota("ValorTotNF")] =
      "0010.50";  // a text, not a number: leading zero and decimals stay
  nota[campo::CSTXML] = "00";
  nota[CampoDaNota("ValorII")] = "";
  nota[CampoDaNota("DataEmissao")] = "2024-01-15T10:30:00-03:00";
  banco_.GravarNotaAutorizada(nota);
  const std::string chave_estranha = "chave com ' aspas \" e ç";
  banco_.GravarNotaAutorizada(NotaExemplo(chave_estranha));

  NotaFiscal S;
  banco_.LerNotaAutorizada(kChave, S);
  EXPECT_EQ(Campos(S), Campos(nota));
  banco_.PublicarNotas();
  EXPECT_EQ(Espiao(caminho_).Linhas("SELECT ValorII, typeof(ValorTotNF) FROM NotasXML LIMIT 1"),
            (std::vector<std::vector<std::string>>{{"", "text"}}));

  banco_.MarcarNotaDenegada(chave_estranha);
  NotaFiscal D;
  banco_.LerNotaDenegada(chave_estranha, D);
  EXPECT_EQ(D[campo::ChaveXml], chave_estranha);
}

TEST_F(BancoNotasTeste, ChaveComparadaPorIgualdadeExata) {
  banco_.GravarNotaAutorizada(NotaExemplo(kChave));
  NotaFiscal S = NotaExemplo(kChave);
  for (const std::string& chave : {std::string(kChave) + " ", std::string(" ") + kChave,
                                   std::string(kChave).substr(1), std::string("NFe") + kChave}) {
    banco_.LerNotaAutorizada(chave, S);
    EXPECT_TRUE(S[campo::ChaveXml].empty()) << chave;
  }
}

TEST(BancoNotasCopia, CadaExecucaoTrabalhaNaSuaCopia) {
  testes::PastaTemporaria pasta;
  const std::string caminho = pasta / "database.sqlite";
  testes::CriarBancoDeTeste(caminho);
  BancoNotas um, outro;
  for (BancoNotas* banco : {&um, &outro}) {
    banco->CaminhoBanco = caminho;
    banco->ConectarBanco();
    banco->LimparNotas();
  }
  // Two runs at once: each sees its own rows only, and neither holds the
  // file between statements, so a third program may write it meanwhile.
  um.GravarNotaAutorizada(NotaExemplo(kChave, "1"));
  outro.GravarNotaAutorizada(NotaExemplo(kOutraChave, "2"));
  ExecutarNoArquivo(caminho, "DELETE FROM NotasXML");
  NotaFiscal S;
  EXPECT_FALSE(um.LerNotaAutorizada(kOutraChave, S));
  EXPECT_FALSE(outro.LerNotaAutorizada(kChave, S));
  EXPECT_TRUE(um.LerNotaAutorizada(kChave, S));
  EXPECT_EQ(S[campo::NUMNF], "1");

  // The run that ends writes its rows over the file's; a later one its own.
  um.PublicarNotas();
  EXPECT_EQ(Espiao(caminho).Situacoes(),
            (std::vector<std::vector<std::string>>{{kChave, "A", "<NULL>"}}));
  outro.PublicarNotas();
  EXPECT_EQ(Espiao(caminho).Situacoes(),
            (std::vector<std::vector<std::string>>{{kOutraChave, "A", "<NULL>"}}));
  // The next run starts empty.
  um.LimparNotas();
  EXPECT_FALSE(um.LerNotaAutorizada(kChave, S));
}

TEST(BancoNotasCopia, CopiaTemAsColunasEOsIndicesDoArquivo) {
  // A file whose table has one more column and an index of its own: the
  // private copy is made from the file's schema, so the statements run and
  // the rows go back into the file whole.
  testes::PastaTemporaria pasta;
  const std::string caminho = pasta / "database.sqlite";
  testes::CriarBancoDeTeste(caminho);
  ExecutarNoArquivo(caminho,
                    "ALTER TABLE NotasXML ADD COLUMN Extra TEXT DEFAULT 'x';"
                    "CREATE INDEX IX_Extra ON NotasXML (Extra);");
  BancoNotas banco;
  banco.CaminhoBanco = caminho;
  banco.LimparNotas();
  banco.GravarNotaAutorizada(NotaExemplo(kChave));
  banco.PublicarNotas();
  EXPECT_EQ(Espiao(caminho).Linhas("SELECT ChaveXml, Extra FROM NotasXML"),
            (std::vector<std::vector<std::string>>{{kChave, "x"}}));
}

TEST(BancoNotasCopia, SemTabelaNoArquivoAExecucaoNaoComeca) {
  // The file loses its table after the copy was made: the next run says so
  // as a file without the table always did.
  testes::PastaTemporaria pasta;
  const std::string caminho = pasta / "database.sqlite";
  testes::CriarBancoDeTeste(caminho);
  BancoNotas banco;
  banco.CaminhoBanco = caminho;
  banco.LimparNotas();
  ExecutarNoArquivo(caminho, "DROP TABLE NotasXML");
  try {
    banco.LimparNotas();
    ADD_FAILURE() << "a execução começou sem a tabela";
  } catch (const Erro& e) {
    EXPECT_EQ(std::string(e.what()), "A tabela NotasXML não existe em " + caminho);
  }
}

TEST(BancoNotasFechamento, DeixaUmArquivoSoComAsLinhas) {
  testes::PastaTemporaria pasta;
  const std::string caminho = pasta / "database.sqlite";
  testes::CriarBancoDeTeste(caminho);
  {
    BancoNotas banco;
    banco.CaminhoBanco = caminho;
    banco.ConectarBanco();
    banco.LimparNotas();
    banco.GravarNotaAutorizada(NotaExemplo(kChave));
    banco.PublicarNotas();
  }
  // No log or shared-memory file is left beside it, and the rows are in the
  // file itself, in the journal mode the build gave it.
  EXPECT_FALSE(fs::exists(caminho + "-wal"));
  EXPECT_FALSE(fs::exists(caminho + "-shm"));
  Espiao espiao(caminho);
  EXPECT_EQ(espiao.Linhas("PRAGMA journal_mode"),
            (std::vector<std::vector<std::string>>{{"delete"}}));
  EXPECT_EQ(espiao.Situacoes(), (std::vector<std::vector<std::string>>{{kChave, "A", "<NULL>"}}));
}

// Opening failures: the message names what is missing and where; nothing is
// created; the store stays closed and the next operation tries again.
TEST(BancoNotasAbertura, ArquivoOuPastaAusente) {
  testes::PastaTemporaria pasta;
  const std::string sem_arquivo = pasta / "database.sqlite";
  const std::string sem_pasta = pasta / "Banco/database.sqlite";
  const std::vector<std::pair<std::string, std::string>> casos = {
      {sem_arquivo, "Banco de dados não encontrado: " + sem_arquivo},
      {sem_pasta, "A pasta do banco de dados não existe: " + (pasta / "Banco")},
  };
  for (const auto& [caminho, mensagem] : casos) {
    BancoNotas banco;
    banco.CaminhoBanco = caminho;
    try {
      banco.ConectarBanco();
      ADD_FAILURE() << "abriu " << caminho;
    } catch (const Erro& e) {
      EXPECT_EQ(std::string(e.what()), mensagem);
    }
    EXPECT_FALSE(banco.Conectado());
    // Every operation tries to open again and fails the same way.
    try {
      banco.LimparNotas();
      ADD_FAILURE() << "LimparNotas sem banco";
    } catch (const Erro& e) {
      EXPECT_EQ(std::string(e.what()), mensagem);
    }
    EXPECT_FALSE(fs::exists(caminho)) << caminho;
  }
  EXPECT_FALSE(fs::exists(pasta / "Banco"));
}

TEST(BancoNotasAbertura, ArquivoQueNaoEBancoDeDados) {
  testes::PastaTemporaria pasta;
  const std::string caminho = pasta / "database.sqlite";
  testes::GravarArquivo(caminho, "isto não é um banco de dados, é só texto comprido o bastante.");
  BancoNotas banco;
  banco.CaminhoBanco = caminho;
  try {
    banco.ConectarBanco();
    ADD_FAILURE() << "abriu um arquivo de texto";
  } catch (const Erro& e) {
    // In Portuguese: SQLite's "file is not a database" never reaches the user.
    EXPECT_EQ(std::string(e.what()), "Não foi possível abrir o banco de dados " + caminho +
                                         ": o arquivo não é um banco de dados");
  }
  EXPECT_FALSE(banco.Conectado());
}

// Every cause the store gives is Portuguese: a table of SQLite's codes, none
// of them given as SQLite's English text, a system error number named as
// the system's causes are, an unknown code by its number.
TEST(BancoNotasAbertura, CausasDoSqliteEmPortugues) {
  using std::chrono::milliseconds;
  struct Caso {
    int codigo;
    int sistema;
    milliseconds espera;
    const char* causa;
  };
  const std::vector<Caso> casos = {
      {SQLITE_BUSY, 0, milliseconds(60000),
       "o arquivo está em uso por outro programa há mais de 60 segundos"},
      {SQLITE_BUSY_SNAPSHOT, 0, milliseconds(1),
       "o arquivo está em uso por outro programa há mais de 1 segundo"},
      {SQLITE_LOCKED, 0, milliseconds(0), "o arquivo está em uso por outro programa"},
      {SQLITE_NOTADB, 0, {}, "o arquivo não é um banco de dados"},
      {SQLITE_CORRUPT, 0, {}, "o arquivo do banco de dados está danificado"},
      {SQLITE_FULL, 0, {}, "não há espaço livre no disco"},
      {SQLITE_IOERR_WRITE, ENOSPC, {}, "não há espaço livre no disco"},
      {SQLITE_IOERR_READ, 0, {}, "erro de entrada e saída no disco"},
      {SQLITE_IOERR_NOMEM, 0, {}, "memória insuficiente"},
      {SQLITE_NOMEM, 0, {}, "memória insuficiente"},
      {SQLITE_CANTOPEN, EACCES, {}, "permissão negada"},
      {SQLITE_CANTOPEN, 0, {}, "o arquivo não pôde ser aberto"},
      {SQLITE_READONLY, 0, {}, "o arquivo não pode ser gravado"},
      {SQLITE_TOOBIG, 0, {}, "o dado é grande demais para o banco de dados"},
      {SQLITE_ERROR, 0, {}, "erro do banco de dados número 1"},
      {SQLITE_MISUSE, 0, {}, "erro do banco de dados número 21"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.codigo);
    EXPECT_EQ(CausaSqlite(c.codigo, c.sistema, c.espera), c.causa);
  }
  for (int codigo = 1; codigo < 100; ++codigo) {
    EXPECT_NE(CausaSqlite(codigo, 0, {}), sqlite3_errstr(codigo)) << codigo;
  }
}

TEST(BancoNotasAbertura, VoltaAFuncionarQuandoACausaSome) {
  testes::PastaTemporaria pasta;
  const std::string caminho = pasta / "database.sqlite";
  BancoNotas banco;
  banco.CaminhoBanco = caminho;
  EXPECT_THROW(banco.ConectarBanco(), Erro);

  testes::CriarBancoDeTeste(caminho);
  banco.LimparNotas();
  EXPECT_TRUE(banco.Conectado());
  banco.GravarNotaAutorizada(NotaExemplo(kChave));
  NotaFiscal S;
  banco.LerNotaAutorizada(kChave, S);
  EXPECT_EQ(S[campo::NUMNF], "123");
}

TEST(BancoNotasAbertura, TabelaAusenteEmCadaOperacao) {
  testes::PastaTemporaria pasta;
  const std::string caminho = pasta / "database.sqlite";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(caminho.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Outra (x TEXT)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  BancoNotas banco;
  banco.CaminhoBanco = caminho;
  banco.ConectarBanco();  // the file is a database; the table is looked for by the statements

  NotaFiscal copia;
  const std::vector<std::function<void()>> operacoes = {
      [&] { banco.LimparNotas(); },
      [&] { banco.GravarNotaAutorizada(NotaExemplo(kChave)); },
      [&] { banco.GravarNotaCancelada(kChave); },
      [&] { banco.MarcarNotaCancelada(kChave); },
      [&] { banco.MarcarNotaDenegada(kChave); },
      [&] { banco.LerNotaAutorizada(kChave, copia); },
      [&] { banco.LerNotaCancelada(kChave, copia); },
      [&] { banco.LerNotaDenegada(kChave, copia); },
  };
  for (std::size_t i = 0; i < operacoes.size(); ++i) {
    try {
      operacoes[i]();
      ADD_FAILURE() << "operação " << i << " funcionou sem a tabela";
    } catch (const Erro& e) {
      EXPECT_EQ(std::string(e.what()), "A tabela NotasXML não existe em " + caminho) << i;
    }
  }

  // Once the table exists in that file the same store works.
  ExecutarNoArquivo(caminho, esquema::NotasXML(false));
  banco.LimparNotas();
  banco.GravarNotaAutorizada(NotaExemplo(kChave));
  banco.LerNotaAutorizada(kChave, copia);
  EXPECT_EQ(copia[campo::NUMNF], "123");
}

// Another program that holds the file: another run publishing its notes,
// or a tool with the file open. It takes its lock on construction (the
// statement `inicio` and a read) and keeps it until Soltar, or until the
// destructor; Soltar may run on another thread.
class OutroPrograma {
 public:
  OutroPrograma(const std::string& caminho, const std::string& inicio) {
    EXPECT_EQ(sqlite3_open(caminho.c_str(), &db_), SQLITE_OK);
    const std::string sql = inicio + "; SELECT count(*) FROM NotasXML;";
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
  }
  ~OutroPrograma() {
    Soltar();
    sqlite3_close(db_);
  }
  OutroPrograma(const OutroPrograma&) = delete;
  OutroPrograma& operator=(const OutroPrograma&) = delete;
  void Soltar() {
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

 private:
  sqlite3* db_ = nullptr;
};

// A run beside another program's lock: the start (open, the file's table
// looked at, the private copy made) and the end (the notes published) wait
// for the lock while it lasts, and only a lock held past the wait is said,
// in Portuguese. Each lock blocks what it blocks: an exclusive one both
// steps, a write lock (another run publishing) and a read lock the publish
// only.
TEST(BancoNotasBloqueio, EsperaPeloOutroProgramaEDizQuandoDesiste) {
  using namespace std::chrono_literals;
  struct Caso {
    const char* inicio;    // the other program's transaction
    bool bloqueia_inicio;  // it keeps a run from starting
  };
  const std::vector<Caso> casos = {
      {"BEGIN EXCLUSIVE", true},
      {"BEGIN IMMEDIATE", false},
      {"BEGIN", false},
  };
  testes::PastaTemporaria pasta;
  const std::string caminho = pasta / "database.sqlite";
  testes::CriarBancoDeTeste(caminho);
  ExecutarNoArquivo(caminho, "INSERT INTO NotasXML (ChaveXml, Situacao) VALUES ('antiga', 'A')");
  const auto linhas_do_arquivo = [&] {
    return Espiao(caminho).Linhas("SELECT ChaveXml FROM NotasXML ORDER BY rowid");
  };
  const std::vector<std::vector<std::string>> antigas = {{"antiga"}};
  const std::vector<std::vector<std::string>> novas = {{kChave}};
  const auto relogio = [] { return std::chrono::steady_clock::now(); };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.inicio);
    ExecutarNoArquivo(caminho,
                      "DELETE FROM NotasXML; INSERT INTO NotasXML (ChaveXml, Situacao) "
                      "VALUES ('antiga', 'A')");
    {
      // Released after 300 ms, well within the wait: the run starts and
      // publishes, having waited where the lock blocked it.
      BancoNotas banco;
      banco.CaminhoBanco = caminho;
      banco.Espera = 20s;
      auto outro = std::make_unique<OutroPrograma>(caminho, caso.inicio);
      // Joined on every way out, a failed step's included.
      std::jthread soltar([&] {
        std::this_thread::sleep_for(300ms);
        outro->Soltar();
      });
      auto antes = relogio();
      ASSERT_NO_THROW({
        banco.ConectarBanco();
        banco.LimparNotas();
      });
      const auto inicio = relogio() - antes;
      soltar.join();
      EXPECT_EQ(inicio >= 250ms, caso.bloqueia_inicio);
      banco.GravarNotaAutorizada(NotaExemplo(kChave));
      outro = std::make_unique<OutroPrograma>(caminho, caso.inicio);
      std::jthread soltar_de_novo([&] {
        std::this_thread::sleep_for(300ms);
        outro->Soltar();
      });
      antes = relogio();
      EXPECT_EQ(banco.PublicarNotas(), BancoNotas::Publicacao::Publicada);
      EXPECT_GE(relogio() - antes, 250ms);
      soltar_de_novo.join();
      EXPECT_EQ(linhas_do_arquivo(), novas);
    }
    ExecutarNoArquivo(caminho,
                      "DELETE FROM NotasXML; INSERT INTO NotasXML (ChaveXml, Situacao) "
                      "VALUES ('antiga', 'A')");
    {
      // Held past a wait of one second: a run that cannot start says so; a
      // publish gives up, and the file keeps what it had.
      BancoNotas banco;
      banco.CaminhoBanco = caminho;
      banco.Espera = 1s;
      {
        OutroPrograma outro(caminho, caso.inicio);
        try {
          banco.ConectarBanco();
          banco.LimparNotas();
          EXPECT_FALSE(caso.bloqueia_inicio) << "começou apesar do bloqueio";
        } catch (const Erro& e) {
          EXPECT_TRUE(caso.bloqueia_inicio);
          EXPECT_EQ(std::string(e.what()),
                    "Não foi possível abrir o banco de dados " + caminho +
                        ": o arquivo está em uso por outro programa há mais de 1 segundo");
        }
      }
      banco.LimparNotas();
      banco.GravarNotaAutorizada(NotaExemplo(kChave));
      OutroPrograma outro(caminho, caso.inicio);
      const auto antes = relogio();
      EXPECT_EQ(banco.PublicarNotas(), BancoNotas::Publicacao::Bloqueada);
      EXPECT_GE(relogio() - antes, 900ms);
      outro.Soltar();
      EXPECT_EQ(linhas_do_arquivo(), antigas);
      // The next publish, with the file free, goes through.
      EXPECT_EQ(banco.PublicarNotas(), BancoNotas::Publicacao::Publicada);
      EXPECT_EQ(linhas_do_arquivo(), novas);
    }
  }
}

// The run's tables come from the schema compiled into the program; the file
// is only where a run publishes. A file whose table lists the columns in
// another order takes the rows by name; one whose table lacks a column cannot
// take them and keeps its own, without stopping the run.
TEST(BancoNotasAbertura, ArquivoComOutraTabelaNaoAtrapalhaAExecucao) {
  testes::PastaTemporaria pasta;
  struct Caso {
    const char* nome;
    std::string sql;  // run on the file made by the build
    bool recebe;      // the file takes the run's rows
  };
  const std::vector<Caso> casos = {
      {"colunas em outra ordem",
       "DROP TABLE NotasXML; CREATE TABLE NotasXML (Situacao TEXT, Denegado TEXT, ValorTotNF TEXT, "
       "ChaveXml TEXT, NUMNF TEXT, NomeEmpresa, ModeloXML, SerieXml, DataEmissao, UFXml, CSTXML, "
       "BaseCalculo, ValorIcms, ValorIcmsDesonerado, ValorIcmsUfDest, ValorIcmsUFet, ValorFundoPO, "
       "ValorBCIcmsST, ValorTotIcmsST, ValorFCPST, ValorFCPSTRet, ValorProduto, ValorTotFrete, "
       "ValorTotSeguro, ValorTotDesc, ValorII, ValorTotIpi, ValorTotIpiDevol, ValorTotPis, "
       "ValorTotConfins, ValorTotOutros);",
       true},
      {"coluna a menos", "ALTER TABLE NotasXML DROP COLUMN ValorII;", false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    const std::string caminho = pasta / (std::string(caso.nome) + ".sqlite");
    testes::CriarBancoDeTeste(caminho);
    ExecutarNoArquivo(caminho, caso.sql +
                                   "INSERT INTO NotasXML (ChaveXml, Situacao) VALUES "
                                   "('antiga', 'A');");
    BancoNotas banco;
    banco.CaminhoBanco = caminho;
    banco.LimparNotas();
    banco.GravarNotaAutorizada(NotaExemplo(kChave));
    NotaFiscal copia;
    ASSERT_TRUE(banco.LerNotaAutorizada(kChave, copia));
    EXPECT_EQ(Campos(copia), Campos(NotaExemplo(kChave)));
    EXPECT_EQ(banco.PublicarNotas(),
              caso.recebe ? BancoNotas::Publicacao::Publicada : BancoNotas::Publicacao::Recusada);
    Espiao espiao(caminho);
    const auto linhas = espiao.Linhas("SELECT ChaveXml, Situacao, ValorTotNF FROM NotasXML");
    if (caso.recebe) {
      EXPECT_EQ(linhas, (std::vector<std::vector<std::string>>{{kChave, "A", "ValorTotNF-valor"}}));
    } else {
      EXPECT_EQ(linhas, (std::vector<std::vector<std::string>>{{"antiga", "A", "<NULL>"}}));
    }
  }
}

// The inserts are made from the table of a note's facts, and stay the texts
// the store has always run, spacing included.
TEST(BancoNotasInstrucoes, InsercoesSaoOsTextosDeSempre) {
  EXPECT_EQ(
      esquema::GravarNotaAutorizada(),
      "INSERT INTO NotasXML (NUMNF, NomeEmpresa, ModeloXML, SerieXml, DataEmissao, UFXml, CSTXML, "
      "ChaveXml, BaseCalculo, ValorIcms, ValorIcmsDesonerado, ValorIcmsUfDest, ValorIcmsUFet, "
      "ValorFundoPO, ValorBCIcmsST, ValorTotIcmsST, ValorFCPST, ValorFCPSTRet, "
      "ValorProduto,ValorTotFrete, ValorTotSeguro, ValorTotDesc, ValorII, ValorTotIpi, "
      "ValorTotIpiDevol, ValorTotPis, ValorTotConfins, ValorTotOutros, ValorTotNF, Denegado, "
      "Situacao)VALUES (:NUMNF, :NomeEmpresa, :ModeloXML,:SerieXml, :DataEmissao, :UFXml, "
      ":CSTXML, :ChaveXml, :BaseCalculo, :ValorIcms,:ValorIcmsDesonerado, :ValorIcmsUfDest, "
      ":ValorIcmsUFet, :ValorFundoPO, :ValorBCIcmsST,:ValorTotIcmsST, :ValorFCPST, "
      ":ValorFCPSTRet, :ValorProduto, :ValorTotFrete, :ValorTotSeguro, :ValorTotDesc,:ValorII, "
      ":ValorTotIpi, :ValorTotIpiDevol, :ValorTotPis, :ValorTotConfins, :ValorTotOutros,"
      ":ValorTotNF, NULL, :Situacao)");
  EXPECT_EQ(
      esquema::GravarNotaCancelada(),
      "INSERT INTO NotasXML (NUMNF, NomeEmpresa, ModeloXML, SerieXml, DataEmissao, UFXml, CSTXML, "
      "ChaveXml, BaseCalculo, ValorIcms, ValorIcmsDesonerado, ValorIcmsUfDest, ValorIcmsUFet, "
      "ValorFundoPO, ValorBCIcmsST, ValorTotIcmsST, ValorFCPST, ValorFCPSTRet, "
      "ValorProduto,ValorTotFrete, ValorTotSeguro, ValorTotDesc, ValorII, ValorTotIpi, "
      "ValorTotIpiDevol, ValorTotPis, ValorTotConfins, ValorTotOutros, ValorTotNF, Denegado, "
      "Situacao)VALUES (NULL, NULL, NULL, NULL, NULL, NULL, NULL, :ChaveXml, NULL, NULL, NULL, "
      "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
      "NULL, NULL, NULL, NULL, :Situacao)");
}

// A note's mark of the tax reform travels with it to whichever copy reads it.
TEST_F(BancoNotasTeste, MarcaDaReformaVoltaComANota) {
  NotaFiscal com = NotaExemplo(kChave);
  com.TemReforma = true;
  banco_.GravarNotaAutorizada(com);
  banco_.GravarNotaAutorizada(NotaExemplo(kOutraChave));
  NotaFiscal S;
  ASSERT_TRUE(banco_.LerNotaAutorizada(kChave, S));
  EXPECT_TRUE(S.TemReforma);
  ASSERT_TRUE(banco_.LerNotaAutorizada(kOutraChave, S));
  EXPECT_FALSE(S.TemReforma);
  // Marked denied, the same note is read by the denied copy, mark included.
  banco_.MarcarNotaDenegada(kChave);
  NotaFiscal D;
  ASSERT_TRUE(banco_.LerNotaDenegada(kChave, D));
  EXPECT_TRUE(D.TemReforma);
  EXPECT_FALSE(banco_.LerNotaAutorizada(kChave, S));
  EXPECT_FALSE(S.TemReforma);
}

// A note's items come back whole and in order, found by the note's rowid;
// the note itself too.
TEST_F(BancoNotasTeste, ItensDaNotaVoltamPelaLinha) {
  banco_.LimparNotas();
  std::vector<ItemNota> itens(3);
  for (std::size_t i = 0; i < itens.size(); ++i) {
    for (std::size_t k = 0; k < kCamposItem.size(); ++k) {
      itens[i][k] = k % 5 == 0 ? "" : std::string(kCamposItem[k].Coluna) + "\t" + std::to_string(i);
    }
  }
  itens[2][0] = "Água\nfria";
  banco_.GravarNotaAutorizada(NotaExemplo(kOutraChave));
  banco_.GravarNotaAutorizada(NotaExemplo(kChave), itens);
  banco_.MarcarNotaDenegada(kChave);
  const std::int64_t linha = banco_.LinhaDaNota(kChave, "D");
  ASSERT_GT(linha, 0);
  EXPECT_EQ(banco_.LinhaDaNota(kChave, "A"), 0);
  std::vector<ItemNota> lidos;
  banco_.PercorrerItens(linha, [&](const ItemNota& item) { lidos.push_back(item); });
  ASSERT_EQ(lidos.size(), itens.size());
  for (std::size_t i = 0; i < itens.size(); ++i) EXPECT_EQ(lidos[i].Valores, itens[i].Valores) << i;
  // A note without items gives none.
  lidos.clear();
  banco_.PercorrerItens(banco_.LinhaDaNota(kOutraChave, "A"),
                        [&](const ItemNota& item) { lidos.push_back(item); });
  EXPECT_TRUE(lidos.empty());
  NotaFiscal nota;
  ASSERT_TRUE(banco_.LerNotaDaLinha(linha, nota));
  EXPECT_EQ(nota[campo::NUMNF], "123");
  EXPECT_EQ(nota.Situacao, "D");
  EXPECT_FALSE(banco_.LerNotaDaLinha(linha + 100, nota));
  EXPECT_EQ(nota[campo::NUMNF], "");
}

// The file the build puts beside the executables: the table with its 31 text
// columns in order, and the index on the key and the code.
TEST(BancoDoBuild, TemATabelaEOIndice) {
  const std::string caminho = TAVOLUX_BUILD "/Banco/database.sqlite";
  ASSERT_TRUE(fs::is_regular_file(caminho)) << caminho << " (construa o alvo tavolux_banco)";
  Espiao espiao(caminho);
  std::vector<std::string> colunas;
  for (const auto& linha : espiao.Linhas("SELECT name, type FROM pragma_table_info('NotasXML')")) {
    EXPECT_EQ(linha[1], "TEXT") << linha[0];
    colunas.push_back(linha[0]);
  }
  std::vector<std::string> esperadas;
  for (const auto& campo : kCamposNota) {
    if (campo.Tabela == TabelaCampo::NotasXML) esperadas.emplace_back(campo.Coluna);
  }
  esperadas.emplace_back("Denegado");
  esperadas.emplace_back("Situacao");
  EXPECT_EQ(colunas, esperadas);

  std::vector<std::vector<std::string>> indices;
  for (const auto& indice : espiao.Linhas("SELECT name FROM pragma_index_list('NotasXML')")) {
    indices = espiao.Linhas("SELECT name FROM pragma_index_info('" + indice[0] + "')");
  }
  EXPECT_EQ(indices, (std::vector<std::vector<std::string>>{{"ChaveXml"}, {"Situacao"}}));
}

// The statements of one note (insert, cancellation look-up, three reads) must
// cost about the same on a table of 10,000 rows as on one of 1,000: a scan
// instead of the index would make the larger table ten times slower per note.
TEST_F(BancoNotasTeste, CustoPorNotaNaoCresceComATabela) {
  const auto rodada = [this](int notas) {
    banco_.LimparNotas();
    NotaFiscal nota = NotaExemplo("");
    NotaFiscal S, C, D;
    const auto inicio = std::chrono::steady_clock::now();
    for (int i = 0; i < notas; ++i) {
      nota[campo::ChaveXml] = "3524011234567800019055001" + std::to_string(1000000000 + i * 7919);
      if (i % 10 == 0) banco_.GravarNotaCancelada(nota[campo::ChaveXml]);
      banco_.GravarNotaAutorizada(nota);
      banco_.MarcarNotaCancelada(nota[campo::ChaveXml]);
      banco_.LerNotaAutorizada(nota[campo::ChaveXml], S);
      banco_.LerNotaCancelada(nota[campo::ChaveXml], C);
      banco_.LerNotaDenegada(nota[campo::ChaveXml], D);
    }
    const std::chrono::duration<double> tempo = std::chrono::steady_clock::now() - inicio;
    return tempo.count() / notas;
  };
  rodada(500);  // warm-up
  const double pequena = rodada(1000);
  const double grande = rodada(10000);
  // Loose bound: sanitizers and a shared machine make timings noisy.
  EXPECT_LT(grande, 3.0 * pequena)
      << "por nota: " << pequena * 1e6 << " us com 1.000, " << grande * 1e6 << " us com 10.000";
}

}  // namespace
}  // namespace tavolux
