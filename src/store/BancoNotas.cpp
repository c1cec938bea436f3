// The note store over the SQLite C API: one connection, opened without ever
// creating the file, and one prepared statement per operation, prepared once
// per connection and reset after every use. Parameters are bound by name as
// text; columns are read by name; NULL reads back as "".
#include "store/BancoNotas.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "comum/Erro.h"
#include "comum/Plataforma.h"
#include "store/CausaSqlite.h"
#include "store/Esquema.h"
#include "store/IniciarSqlite.h"

namespace tavolux {

namespace {

constexpr const char* kLimparNotas = "DELETE FROM NotasXML";

constexpr const char* kProcurarCancelamento =
    "SELECT ChaveXml FROM NotasXML WHERE ChaveXml = :ChaveXml AND Situacao = 'C'";
constexpr const char* kMarcarNotaCancelada =
    "UPDATE NotasXML SET Situacao = 'AC' WHERE ChaveXml = :ChaveXml AND Situacao = 'A'";
constexpr const char* kMarcarNotaDenegada =
    "UPDATE NotasXML SET Situacao = :Situacao, Denegado = :Denegado WHERE ChaveXml = :ChaveXml";
constexpr const char* kLerNotaAutorizada =
    "SELECT * From NotasXML Where ChaveXml = :ChaveXml And Situacao = 'A'";
// Shared by the cancelled and the denied reads, which differ only in the code.
constexpr const char* kLerNotaPorSituacao =
    "SELECT * From NotasXML Where ChaveXml = :ChaveXml And Situacao = :Situacao";

// The cause of the last failure on `db`, in Portuguese (CausaSqlite);
// `espera` is how long the connection waits for another's lock (0: not said).
std::string Causa(sqlite3* db, std::chrono::milliseconds espera = {}) {
  return CausaSqlite(sqlite3_extended_errcode(db), sqlite3_system_errno(db), espera);
}

std::string MensagemSqlite(sqlite3* db, const std::string& caminho,
                           std::chrono::milliseconds espera = {}) {
  return "Erro no banco de dados " + caminho + ": " + Causa(db, espera);
}

std::string MensagemLotePerdido(const std::string& caminho) {
  return "Erro no banco de dados " + caminho +
         ": as notas lidas até aqui se perderam (disco cheio ou erro de gravação na cópia "
         "temporária); a execução não pode continuar.";
}

// Owns one connection; closing it requires every statement of it finalized
// first (Estado declares its statements after the connection for that).
class Conexao {
 public:
  Conexao() = default;
  explicit Conexao(sqlite3* db) : db_(db) {}
  ~Conexao() { sqlite3_close(db_); }
  Conexao(const Conexao&) = delete;
  Conexao& operator=(const Conexao&) = delete;
  Conexao(Conexao&& outra) noexcept : db_(std::exchange(outra.db_, nullptr)) {}
  Conexao& operator=(Conexao&& outra) noexcept {
    std::swap(db_, outra.db_);
    return *this;
  }
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

// Owns one prepared statement and knows the indices of its named parameters
// and result columns. Traps of the C API: parameter indices count from 1
// (0 means "no such name"), result column indices count from 0.
class Comando {
 public:
  // Throws Erro naming the table and the file when NotasXML is missing, and
  // with SQLite's message otherwise.
  Comando(sqlite3* db, const std::string& sql, const std::string& caminho) : caminho_(caminho) {
    // PERSISTENT: the statement lives as long as the connection, so SQLite
    // keeps it out of its short-lived lookaside memory.
    if (sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) !=
        SQLITE_OK) {
      const std::string mensagem = MensagemSqlite(db, caminho);
      sqlite3_finalize(stmt_);
      stmt_ = nullptr;
      if (sqlite3_table_column_metadata(db, nullptr, "NotasXML", nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr) != SQLITE_OK) {
        throw Erro("A tabela NotasXML não existe em " + caminho);
      }
      throw Erro(mensagem);
    }
  }
  ~Comando() { sqlite3_finalize(stmt_); }
  Comando(const Comando&) = delete;
  Comando& operator=(const Comando&) = delete;

  sqlite3_stmt* get() const { return stmt_; }
  sqlite3* Db() const { return sqlite3_db_handle(stmt_); }
  const std::string& Caminho() const { return caminho_; }

  // The 1-based index of the parameter ":nome"; throws when the statement
  // has none of that name.
  int Parametro(std::string_view nome) const {
    std::string marcador(1, ':');
    marcador.append(nome);
    const int indice = sqlite3_bind_parameter_index(stmt_, marcador.c_str());
    if (indice == 0) throw Erro("Parâmetro " + marcador + " ausente na instrução: " + Texto());
    return indice;
  }

  // The 0-based index of the result column `nome`; throws when the row has
  // no such column (a column missing from the table).
  int Coluna(std::string_view nome, const char* tabela = "NotasXML") const {
    const std::string procurada(nome);
    const int total = sqlite3_column_count(stmt_);
    for (int i = 0; i < total; ++i) {
      if (sqlite3_stricmp(sqlite3_column_name(stmt_, i), procurada.c_str()) == 0) return i;
    }
    throw Erro("A coluna " + procurada + " não existe na tabela " + tabela + " em " + caminho_);
  }

  std::string Texto() const { return sqlite3_sql(stmt_); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  std::string caminho_;
};

// One use of a cached statement: on every way out it is reset (which also
// ends the read of a SELECT) and its bindings are cleared, so the next use
// starts clean and no bound text outlives the call.
class Uso {
 public:
  explicit Uso(const Comando& comando) : comando_(comando) {}
  ~Uso() {
    sqlite3_reset(comando_.get());
    sqlite3_clear_bindings(comando_.get());
  }
  Uso(const Uso&) = delete;
  Uso& operator=(const Uso&) = delete;

  // Binds `valor` as text to the 1-based parameter `indice`. With `copiar`
  // false the text must stay alive and unchanged until the statement is reset.
  void Ligar(int indice, const std::string& valor, bool copiar = true) {
    const int rc =
        sqlite3_bind_text(comando_.get(), indice, valor.data(), static_cast<int>(valor.size()),
                          copiar ? SQLITE_TRANSIENT : SQLITE_STATIC);
    if (rc != SQLITE_OK) throw Erro(MensagemSqlite(comando_.Db(), comando_.Caminho()));
  }

  // Binds the integer `valor` to the 1-based parameter `indice`.
  void Ligar(int indice, std::int64_t valor) {
    if (sqlite3_bind_int64(comando_.get(), indice, valor) != SQLITE_OK) {
      throw Erro(MensagemSqlite(comando_.Db(), comando_.Caminho()));
    }
  }

  // Steps once: true for a row, false when done; throws on an error.
  bool Passo() {
    const int rc = sqlite3_step(comando_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw Erro(MensagemSqlite(comando_.Db(), comando_.Caminho()));
  }

  // True when the 0-based column `coluna` of the current row is NULL.
  bool Nulo(int coluna) const { return sqlite3_column_type(comando_.get(), coluna) == SQLITE_NULL; }

  // Puts the text of the 0-based column `coluna` of the current row into
  // `destino` (NULL gives ""), reusing its memory.
  void CopiarTexto(int coluna, std::string& destino) const {
    const auto* texto = sqlite3_column_text(comando_.get(), coluna);
    // Bytes are asked after the text so they count the text form.
    const int tamanho = sqlite3_column_bytes(comando_.get(), coluna);
    if (texto == nullptr) {
      destino.clear();
    } else {
      destino.assign(reinterpret_cast<const char*>(texto), static_cast<std::size_t>(tamanho));
    }
  }

  // The integer of the 0-based column `coluna` of the current row.
  std::int64_t Inteiro(int coluna) const { return sqlite3_column_int64(comando_.get(), coluna); }

  // The text of the 0-based column `coluna` of the current row; NULL is "".
  std::string Texto(int coluna) const {
    std::string texto;
    CopiarTexto(coluna, texto);
    return texto;
  }

 private:
  const Comando& comando_;
};

// A statement with only the key to bind (and maybe a situation code).
struct ComandoChave {
  ComandoChave(sqlite3* db, const std::string& sql, const std::string& caminho, bool com_situacao)
      : comando(db, sql, caminho),
        chave(comando.Parametro("ChaveXml")),
        situacao(com_situacao ? comando.Parametro("Situacao") : 0) {}
  Comando comando;
  int chave;
  int situacao;  // 0 when the code is written in the statement
};

// The denial mark: the key, the code and the flag.
struct ComandoMarcarDenegada {
  ComandoMarcarDenegada(sqlite3* db, const std::string& caminho)
      : base(db, kMarcarNotaDenegada, caminho, true),
        denegado(base.comando.Parametro("Denegado")) {}
  ComandoChave base;
  int denegado;
};

// The facts NotasXML keeps, in its column order.
const std::vector<std::size_t>& CamposDaTabela(TabelaCampo tabela) {
  static const auto indices = [] {
    std::array<std::vector<std::size_t>, 2> porTabela;
    for (std::size_t i = 0; i < kCamposNota.size(); ++i) {
      porTabela[static_cast<std::size_t>(kCamposNota[i].Tabela)].push_back(i);
    }
    return porTabela;
  }();
  return indices[static_cast<std::size_t>(tabela)];
}

// The insert of a note: one parameter per fact NotasXML keeps, and the code.
struct ComandoGravarNota {
  ComandoGravarNota(sqlite3* db, const std::string& caminho)
      : comando(db, esquema::GravarNotaAutorizada(), caminho),
        situacao(comando.Parametro("Situacao")) {
    for (std::size_t i : CamposDaTabela(TabelaCampo::NotasXML)) {
      campos.push_back(comando.Parametro(kCamposNota[i].Coluna));
    }
  }
  Comando comando;
  std::vector<int> campos;  // by CamposDaTabela(NotasXML)
  int situacao;
};

// A read: the key (and maybe the code) to bind, and the columns to copy.
struct ComandoLeitura {
  ComandoLeitura(sqlite3* db, const char* sql, const std::string& caminho, bool com_situacao)
      : base(db, sql, caminho, com_situacao), situacao(base.comando.Coluna("Situacao")) {
    for (std::size_t i : CamposDaTabela(TabelaCampo::NotasXML)) {
      campos.push_back(base.comando.Coluna(kCamposNota[i].Coluna));
    }
  }
  ComandoChave base;
  std::vector<int> campos;  // by CamposDaTabela(NotasXML)
  int situacao;
};

// The insert of a note's complements: its rowid, the reform's mark and one
// parameter per fact kept there.
struct ComandoGravarComplementos {
  ComandoGravarComplementos(sqlite3* db, const std::string& caminho)
      : comando(db, esquema::GravarComplementos(), caminho),
        nota(comando.Parametro("Nota")),
        reforma(comando.Parametro("Reforma")) {
    for (std::size_t i : CamposDaTabela(TabelaCampo::Complementos)) {
      campos.push_back(comando.Parametro(kCamposNota[i].Coluna));
    }
  }
  Comando comando;
  int nota, reforma;
  std::vector<int> campos;  // by CamposDaTabela(Complementos)
};

// The insert of a note's items: its rowid and the items in one value.
struct ComandoGravarItens {
  ComandoGravarItens(sqlite3* db, const std::string& caminho)
      : comando(db, esquema::GravarItem(), caminho),
        nota(comando.Parametro("Nota")),
        dados(comando.Parametro("Dados")) {}
  Comando comando;
  int nota, dados;
};

// A note's items in one value: each item's texts in kCamposItem's order,
// separated by US (0x1F), the items separated by RS (0x1E). No text holds
// either: the XML loader refuses every control character but tab and line
// breaks.
constexpr char kEntreCampos = '\x1F';
constexpr char kEntreItens = '\x1E';

// A statement that takes the note's rowid as :Nota, and the columns it reads.
struct ComandoDaLinha {
  ComandoDaLinha(sqlite3* db, const std::string& sql, const std::string& caminho)
      : comando(db, sql, caminho), nota(comando.Parametro("Nota")) {}
  Comando comando;
  int nota;
  std::vector<int> colunas;
};

// The insert of an event: one parameter per text, and its two marks.
struct ComandoGravarEvento {
  ComandoGravarEvento(sqlite3* db, const std::string& caminho)
      : comando(db, esquema::GravarEvento(), caminho),
        retorno(comando.Parametro("TemRetorno")),
        cancela(comando.Parametro("CancelaNota")) {
    for (const CampoEvento& c : kCamposEvento) campos.push_back(comando.Parametro(c.Coluna));
  }
  Comando comando;
  int retorno, cancela;
  std::vector<int> campos;  // by kCamposEvento
};

// The insert of a listed document's record: one parameter per text, its
// outcome and its mark of denial.
struct ComandoGravarArquivo {
  ComandoGravarArquivo(sqlite3* db, const std::string& caminho)
      : comando(db, esquema::GravarArquivo(), caminho),
        resultado(comando.Parametro("Resultado")),
        denegada(comando.Parametro("Denegada")) {
    for (const CampoArquivo& c : kCamposArquivo) campos.push_back(comando.Parametro(c.Coluna));
  }
  Comando comando;
  int resultado, denegada;
  std::vector<int> campos;  // by kCamposArquivo
};

// The read of a note's complements.
struct ComandoLerComplementos {
  ComandoLerComplementos(sqlite3* db, const std::string& caminho)
      : base(db, esquema::LerComplementos(), caminho, true),
        reforma(base.comando.Coluna("Reforma", "NotasComplementos")) {
    for (std::size_t i : CamposDaTabela(TabelaCampo::Complementos)) {
      campos.push_back(base.comando.Coluna(kCamposNota[i].Coluna, "NotasComplementos"));
    }
  }
  ComandoChave base;
  int reforma;
  std::vector<int> campos;  // by CamposDaTabela(Complementos)
};

}  // namespace

// The statements a connection has prepared, each on first use and kept for
// the life of the connection. Held as one value, so closing finalizes every
// one of them, however many there are: a statement left unfinalized would
// keep the connection from closing.
struct ComandosPreparados {
  std::optional<Comando> limpar;
  std::optional<ComandoGravarNota> gravar_nota;
  std::optional<ComandoGravarComplementos> gravar_complementos;
  std::optional<ComandoLerComplementos> ler_complementos;
  std::optional<ComandoChave> gravar_cancelamento;
  std::optional<ComandoChave> procurar_cancelamento;
  std::optional<ComandoChave> marcar_cancelada;
  std::optional<ComandoMarcarDenegada> marcar_denegada;
  std::optional<ComandoLeitura> ler_autorizada;
  std::optional<ComandoLeitura> ler_por_situacao;
  std::optional<Comando> limpar_chaves;
  std::optional<Comando> limpar_complementos;
  std::optional<Comando> limpar_eventos;
  std::optional<ComandoGravarEvento> gravar_evento;
  std::optional<Comando> percorrer_eventos;
  std::optional<Comando> limpar_arquivos;
  std::optional<ComandoGravarArquivo> gravar_arquivo;
  std::optional<Comando> percorrer_arquivos;
  std::optional<Comando> notas_com_reforma;
  std::optional<ComandoGravarItens> gravar_itens;
  std::optional<Comando> limpar_itens;
  std::optional<ComandoChave> linha_da_nota;
  std::optional<ComandoDaLinha> ler_nota_da_linha, ler_complementos_da_linha, percorrer_itens;
  std::optional<ComandoChave> anotar_chave;
  std::optional<Comando> percorrer_chaves;
};

struct BancoNotas::Estado {
  std::string caminho;  // the path the connection was opened with
  // How long the connection waits for a lock another holds on the file.
  std::chrono::milliseconds espera{};
  Conexao conexao;
  // The run's private copy of the table exists on this connection.
  bool copia_pronta = false;
  // IniciarLote opened a transaction that ConcluirLote has not ended.
  bool lote_aberto = false;
  // The file's NotasXML has the compiled-in columns in the same order, so a
  // run's rows are copied in whole (SQLite then copies the table's pages).
  bool mesmas_colunas = false;
  // Declared after the connection so they are finalized before it closes.
  std::optional<ComandosPreparados> comandos{std::in_place};
  // Rows of complements the run has stored: without any, a note's
  // complements are all empty and not looked for.
  std::size_t complementos = 0;
  std::string itens;  // the value being made, kept for its memory

  ~Estado() { Fechar(); }

  // Finalizes the statements, then closes the connection.
  void Fechar() {
    comandos.emplace();
    complementos = 0;
    conexao = Conexao();
    copia_pronta = false;
    lote_aberto = false;
  }

  sqlite3* Db() const { return conexao.get(); }
};

BancoNotas::BancoNotas() : estado_(std::make_unique<Estado>()) {}
BancoNotas::~BancoNotas() = default;

bool BancoNotas::Conectado() const { return estado_->Db() != nullptr; }

BancoNotas::Estado& BancoNotas::Aberto() {
  // A store that failed to open, or was never opened, is opened first.
  if (!Conectado()) ConectarBanco();
  if (!estado_->copia_pronta) CriarCopia();
  // A full disk or an I/O error makes SQLite drop a whole open transaction,
  // rows of earlier documents included; the run must not go on as if they
  // were there.
  if (estado_->lote_aberto && sqlite3_get_autocommit(estado_->Db()) != 0) {
    estado_->lote_aberto = false;
    throw PerdaDoLote(MensagemLotePerdido(estado_->caminho));
  }
  return *estado_;
}

namespace {

// The columns of the file's NotasXML, in order, separated by ", ".
std::string ColunasDoArquivo(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  std::string colunas;
  if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('NotasXML', 'main')", -1, &stmt,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return colunas;
  }
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    if (!colunas.empty()) colunas += ", ";
    colunas += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  return colunas;
}

// Throws Erro naming the file when the file has no table NotasXML; a lock
// another program holds is waited for as long as `espera`.
void VerificarTabela(sqlite3* db, const std::string& caminho, std::chrono::milliseconds espera) {
  constexpr const char* kTabela =
      "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = 'NotasXML' COLLATE NOCASE";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, kTabela, -1, &stmt, nullptr) != SQLITE_OK) {
    const std::string mensagem = MensagemSqlite(db, caminho, espera);
    sqlite3_finalize(stmt);
    throw Erro(mensagem);
  }
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> dono(stmt, sqlite3_finalize);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return;
  if (rc != SQLITE_DONE) throw Erro(MensagemSqlite(db, caminho, espera));
  throw Erro("A tabela NotasXML não existe em " + caminho);
}

}  // namespace

void BancoNotas::CriarCopia() {
  // The run's rows live in tables of SQLite's temporary schema, private to
  // this connection, made from the schema compiled into the program. The
  // copy of NotasXML has the file's table name and is found first, so the
  // statements keep their exact text; runs at the same time never see nor
  // lock each other's rows, and a file that cannot be written serves all the
  // same. The file must still hold its table: it is where a run publishes.
  Estado& e = *estado_;
  sqlite3* db = e.Db();
  VerificarTabela(db, e.caminho, e.espera);
  e.mesmas_colunas = ColunasDoArquivo(db) == esquema::ColunasNotasXML();
  std::string sql = "DROP TABLE IF EXISTS temp.NotasXML;" + esquema::NotasXML(true) +
                    "DROP TABLE IF EXISTS temp.NotasComplementos;" + esquema::Complementos() +
                    "DROP TABLE IF EXISTS temp.Eventos;" + esquema::Eventos() +
                    "DROP TABLE IF EXISTS temp.Arquivos;" + esquema::Arquivos() +
                    "DROP TABLE IF EXISTS temp.Itens;" + esquema::Itens();
  // Beside them, the keys of the run's notes in the order they were read, so
  // a run of a million notes does not hold them all in memory.
  sql +=
      "DROP TABLE IF EXISTS temp.ChavesDaExecucao;"
      "CREATE TEMP TABLE ChavesDaExecucao (Chave TEXT UNIQUE);"
      // The private copy grows with the run and lives in a temporary file;
      // a cache of 32 MB keeps its working pages in memory.
      "PRAGMA temp.cache_size = -32768;";
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw Erro(MensagemSqlite(db, e.caminho));
  }
  e.copia_pronta = true;
}

BancoNotas::Publicacao BancoNotas::PublicarNotas() {
  sqlite3* db = estado_->Db();
  if (db == nullptr || !estado_->copia_pronta) return Publicacao::Publicada;
  if (sqlite3_db_readonly(db, "main") != 0) return Publicacao::Recusada;
  // One transaction: another program sees the earlier rows or these, never
  // a mix. It waits, as every statement does, for another run publishing
  // and for readers to finish. A file that cannot take the rows (protected
  // folder, full disk, a table without the program's columns) keeps what it
  // had; so does one held past the wait.
  // A file whose table lists the columns in another order takes the rows by
  // their names.
  std::string publicar = "BEGIN IMMEDIATE;DELETE FROM main.NotasXML;INSERT INTO main.NotasXML ";
  if (estado_->mesmas_colunas) {
    publicar.append("SELECT * FROM temp.NotasXML;");
  } else {
    const std::string colunas = esquema::ColunasNotasXML();
    publicar.append("(").append(colunas).append(") SELECT ").append(colunas);
    publicar.append(" FROM temp.NotasXML;");
  }
  publicar.append("COMMIT;");
  if (sqlite3_exec(db, publicar.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) {
    return Publicacao::Publicada;
  }
  const int codigo = sqlite3_extended_errcode(db);
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return BloqueadoPorOutro(codigo) ? Publicacao::Bloqueada : Publicacao::Recusada;
}

void BancoNotas::ConectarBanco() {
  namespace fs = std::filesystem;
  estado_->Fechar();
  const std::string caminho = CaminhoBanco;
  if (caminho.empty()) throw Erro("O caminho do banco de dados não foi informado.");

  // SQLite's own message for a missing file ("unable to open database file")
  // does not say what is missing, so the folder and the file are looked at
  // first.
  const fs::path arquivo = CaminhoDoSistema(caminho);
  std::error_code ec;
  if (arquivo.has_parent_path()) {
    const auto tipo_pasta = fs::status(arquivo.parent_path(), ec).type();
    if (tipo_pasta == fs::file_type::not_found) {
      throw Erro("A pasta do banco de dados não existe: " + TextoDoCaminho(arquivo.parent_path()));
    }
  }
  const auto tipo = fs::status(arquivo, ec).type();
  if (tipo == fs::file_type::not_found) {
    throw Erro("Banco de dados não encontrado: " + caminho);
  }
  if (tipo == fs::file_type::directory) {
    throw Erro("O caminho do banco de dados é uma pasta, não um arquivo: " + caminho);
  }

  IniciarSqlite();
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error, never a new file.
  // The handle exists, and must be closed, even when opening fails.
  // SQLITE_OPEN_NOMUTEX: a store is used by one thread at a time (the run's
  // own; the reading threads only parse), so SQLite need not lock the
  // connection around each of the some two hundred calls a note makes.
  const int rc =
      sqlite3_open_v2(caminho.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Conexao conexao(db);
  const std::chrono::milliseconds espera = std::max(Espera, std::chrono::milliseconds(0));
  if (rc != SQLITE_OK) {
    throw Erro("Não foi possível abrir o banco de dados " + caminho + ": " +
               (db != nullptr ? Causa(db, espera) : CausaSqlite(rc, 0, espera)));
  }
  // Before the first statement: another run publishing its notes, or
  // another program, may hold the file, and every statement that touches
  // it waits for them instead of failing at once.
  sqlite3_busy_timeout(db, static_cast<int>(std::min<std::chrono::milliseconds::rep>(
                               espera.count(), std::numeric_limits<int>::max())));
  // A protected file opens read-only: the run works on its private copy all
  // the same, and only the file keeps the rows of an earlier run. No fsync:
  // the file holds scratch rows. The locking stays normal: the file is held
  // only while the schema is read and while a finished run's rows are
  // copied in, and other programs may read and write it in between. Reading
  // the schema also proves the file is a database.
  const char* ajustes =
      "PRAGMA locking_mode=NORMAL;"
      "PRAGMA synchronous=OFF;"
      "SELECT count(*) FROM sqlite_master;";
  if (sqlite3_exec(db, ajustes, nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw Erro("Não foi possível abrir o banco de dados " + caminho + ": " + Causa(db, espera));
  }

  estado_->caminho = caminho;
  estado_->espera = espera;
  estado_->conexao = std::move(conexao);
}

namespace {

// The statement in `slot`, prepared on first use with `argumentos`.
template <typename T, typename... A>
T& Preparado(std::optional<T>& slot, A&&... argumentos) {
  if (!slot) slot.emplace(std::forward<A>(argumentos)...);
  return *slot;
}

bool Ler(ComandoLeitura& leitura, const std::string& chave, const char* situacao,
         bool copia_situacao, NotaFiscal& copia) {
  Uso uso(leitura.base.comando);
  uso.Ligar(leitura.base.chave, chave);
  if (situacao != nullptr) uso.Ligar(leitura.base.situacao, situacao);
  // The first row that holds a note: a cancellation's row (every data column
  // but the key NULL) marked denied with its note is passed over. Further
  // rows are ignored; without a row every field is "". The copy's own
  // strings take the texts, so a run reuses their memory note after note.
  const std::vector<std::size_t>& campos = CamposDaTabela(TabelaCampo::NotasXML);
  while (uso.Passo()) {
    if (uso.Nulo(leitura.campos[0])) continue;
    for (std::size_t i = 0; i < campos.size(); ++i) {
      uso.CopiarTexto(leitura.campos[i], copia[campos[i]]);
    }
    if (copia_situacao) {
      uso.CopiarTexto(leitura.situacao, copia.Situacao);
    } else {
      copia.Situacao.clear();
    }
    return true;
  }
  for (std::string& valor : copia.Valores) valor.clear();
  copia.Situacao.clear();
  copia.TemReforma = false;
  return false;
}

// The complements of the note of `chave` with `codigo` that Ler found, into
// `copia`; all empty when the run stored none.
void LerComplementos(std::optional<ComandoLerComplementos>& slot, sqlite3* db,
                     const std::string& caminho, std::size_t guardados, const std::string& chave,
                     const char* codigo, NotaFiscal& copia) {
  const std::vector<std::size_t>& campos = CamposDaTabela(TabelaCampo::Complementos);
  for (std::size_t i : campos) copia[i].clear();
  copia.TemReforma = false;
  if (guardados == 0) return;
  const ComandoLerComplementos& c = Preparado(slot, db, caminho);
  Uso uso(c.base.comando);
  uso.Ligar(c.base.chave, chave);
  uso.Ligar(c.base.situacao, codigo);
  if (!uso.Passo()) return;
  copia.TemReforma = uso.Texto(c.reforma) == "S";
  for (std::size_t i = 0; i < campos.size(); ++i) uso.CopiarTexto(c.campos[i], copia[campos[i]]);
}

}  // namespace

void BancoNotas::IniciarLote() {
  Estado& e = Aberto();
  if (e.lote_aberto || sqlite3_get_autocommit(e.Db()) == 0) return;
  if (sqlite3_exec(e.Db(), "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw Erro(MensagemSqlite(e.Db(), e.caminho));
  }
  e.lote_aberto = true;
}

void BancoNotas::ConcluirLote() {
  Estado& e = *estado_;
  if (!e.lote_aberto) return;
  e.lote_aberto = false;
  sqlite3* db = e.Db();
  if (sqlite3_get_autocommit(db) != 0) throw PerdaDoLote(MensagemLotePerdido(e.caminho));
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string mensagem = MensagemSqlite(db, e.caminho);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw PerdaDoLote(mensagem);
  }
}

void BancoNotas::LimparNotas() {
  Estado& e = Aberto();
  // A run starts only while the file still holds the table.
  VerificarTabela(e.Db(), e.caminho, e.espera);
  Uso uso(Preparado(e.comandos->limpar, e.Db(), kLimparNotas, e.caminho));
  uso.Passo();
  Uso chaves(
      Preparado(e.comandos->limpar_chaves, e.Db(), "DELETE FROM temp.ChavesDaExecucao", e.caminho));
  chaves.Passo();
  Uso complementos(Preparado(e.comandos->limpar_complementos, e.Db(),
                             "DELETE FROM temp.NotasComplementos", e.caminho));
  complementos.Passo();
  e.complementos = 0;
  Uso eventos(Preparado(e.comandos->limpar_eventos, e.Db(), "DELETE FROM temp.Eventos", e.caminho));
  eventos.Passo();
  Uso arquivos(
      Preparado(e.comandos->limpar_arquivos, e.Db(), "DELETE FROM temp.Arquivos", e.caminho));
  arquivos.Passo();
  Uso itens(Preparado(e.comandos->limpar_itens, e.Db(), "DELETE FROM temp.Itens", e.caminho));
  itens.Passo();
}

std::int64_t BancoNotas::GravarNotaAutorizada(const NotaFiscal& nota,
                                              std::span<const ItemNota> itens) {
  Estado& e = Aberto();
  const ComandoGravarNota& c = Preparado(e.comandos->gravar_nota, e.Db(), e.caminho);
  Uso uso(c.comando);
  // `nota` is not touched until the statement is reset: no copies needed.
  const std::vector<std::size_t>& campos = CamposDaTabela(TabelaCampo::NotasXML);
  for (std::size_t i = 0; i < campos.size(); ++i) uso.Ligar(c.campos[i], nota[campos[i]], false);
  uso.Ligar(c.situacao, "A");
  uso.Passo();
  const sqlite3_int64 linha = sqlite3_last_insert_rowid(e.Db());
  GravarComplementos(e, linha, nota);
  if (!itens.empty()) GravarItens(e, linha, itens);
  return linha;
}

void BancoNotas::GravarItens(Estado& e, std::int64_t linha, std::span<const ItemNota> itens) {
  std::string& dados = e.itens;
  dados.clear();
  for (std::size_t i = 0; i < itens.size(); ++i) {
    if (i > 0) dados += kEntreItens;
    for (std::size_t k = 0; k < kCamposItem.size(); ++k) {
      if (k > 0) dados += kEntreCampos;
      dados += itens[i][k];
    }
  }
  const ComandoGravarItens& c = Preparado(e.comandos->gravar_itens, e.Db(), e.caminho);
  Uso uso(c.comando);
  uso.Ligar(c.nota, std::to_string(linha));
  uso.Ligar(c.dados, dados, false);
  uso.Passo();
}

void BancoNotas::GravarComplementos(Estado& e, std::int64_t linha, const NotaFiscal& nota) {
  // A row only for a note that has something to keep there.
  const std::vector<std::size_t>& campos = CamposDaTabela(TabelaCampo::Complementos);
  const bool algum =
      nota.TemReforma ||
      std::any_of(campos.begin(), campos.end(), [&](std::size_t i) { return !nota[i].empty(); });
  if (!algum) return;
  const ComandoGravarComplementos& c =
      Preparado(e.comandos->gravar_complementos, e.Db(), e.caminho);
  Uso uso(c.comando);
  uso.Ligar(c.nota, std::to_string(linha));
  uso.Ligar(c.reforma, nota.TemReforma ? "S" : "");
  for (std::size_t i = 0; i < campos.size(); ++i) uso.Ligar(c.campos[i], nota[campos[i]], false);
  uso.Passo();
  ++e.complementos;
}

void BancoNotas::GravarNotaCancelada(const std::string& chave) {
  Estado& e = Aberto();
  const ComandoChave& c = Preparado(e.comandos->gravar_cancelamento, e.Db(),
                                    esquema::GravarNotaCancelada(), e.caminho, true);
  Uso uso(c.comando);
  uso.Ligar(c.chave, chave);
  uso.Ligar(c.situacao, "C");
  uso.Passo();
}

void BancoNotas::MarcarNotaCancelada(const std::string& chave) {
  Estado& e = Aberto();
  const ComandoChave& procurar =
      Preparado(e.comandos->procurar_cancelamento, e.Db(), kProcurarCancelamento, e.caminho, false);
  bool cancelada = false;
  {
    // The SELECT is reset (its read ended) before the UPDATE runs.
    Uso uso(procurar.comando);
    uso.Ligar(procurar.chave, chave);
    cancelada = uso.Passo();
  }
  if (!cancelada) return;
  const ComandoChave& marcar =
      Preparado(e.comandos->marcar_cancelada, e.Db(), kMarcarNotaCancelada, e.caminho, false);
  Uso uso(marcar.comando);
  uso.Ligar(marcar.chave, chave);
  uso.Passo();
}

void BancoNotas::MarcarNotaDenegada(const std::string& chave) {
  Estado& e = Aberto();
  const ComandoMarcarDenegada& c = Preparado(e.comandos->marcar_denegada, e.Db(), e.caminho);
  Uso uso(c.base.comando);
  uso.Ligar(c.base.chave, chave);
  uso.Ligar(c.base.situacao, "D");
  uso.Ligar(c.denegado, "S");
  uso.Passo();
}

bool BancoNotas::LerNotaAutorizada(const std::string& chave, NotaFiscal& S) {
  Estado& e = Aberto();
  if (!Ler(Preparado(e.comandos->ler_autorizada, e.Db(), kLerNotaAutorizada, e.caminho, false),
           chave, nullptr, false, S)) {
    return false;
  }
  LerComplementos(e.comandos->ler_complementos, e.Db(), e.caminho, e.complementos, chave, "A", S);
  return true;
}

bool BancoNotas::LerNotaCancelada(const std::string& chave, NotaFiscal& C) {
  Estado& e = Aberto();
  if (!Ler(Preparado(e.comandos->ler_por_situacao, e.Db(), kLerNotaPorSituacao, e.caminho, true),
           chave, "AC", true, C)) {
    return false;
  }
  LerComplementos(e.comandos->ler_complementos, e.Db(), e.caminho, e.complementos, chave, "AC", C);
  return true;
}

bool BancoNotas::LerNotaDenegada(const std::string& chave, NotaFiscal& D) {
  Estado& e = Aberto();
  if (!Ler(Preparado(e.comandos->ler_por_situacao, e.Db(), kLerNotaPorSituacao, e.caminho, true),
           chave, "D", true, D)) {
    return false;
  }
  LerComplementos(e.comandos->ler_complementos, e.Db(), e.caminho, e.complementos, chave, "D", D);
  return true;
}

void BancoNotas::AnotarNota(const std::string& chave) {
  Estado& e = Aberto();
  const ComandoChave& c = Preparado(
      e.comandos->anotar_chave, e.Db(),
      "INSERT OR IGNORE INTO temp.ChavesDaExecucao (Chave) VALUES (:ChaveXml)", e.caminho, false);
  Uso uso(c.comando);
  uso.Ligar(c.chave, chave);
  uso.Passo();
}

void BancoNotas::PercorrerNotas(const std::function<void(const std::string&)>& fazer) {
  Estado& e = Aberto();
  Uso uso(Preparado(e.comandos->percorrer_chaves, e.Db(),
                    "SELECT Chave FROM temp.ChavesDaExecucao ORDER BY rowid", e.caminho));
  while (uso.Passo()) fazer(uso.Texto(0));
}

bool BancoNotas::AlgumaNotaComReforma(
    const std::function<bool(const std::string& chave, const std::string& situacao)>& escrita) {
  Estado& e = Aberto();
  if (e.complementos == 0) return false;
  Uso uso(Preparado(
      e.comandos->notas_com_reforma, e.Db(),
      "SELECT n.ChaveXml, n.Situacao FROM temp.NotasComplementos c JOIN NotasXML n ON n.rowid = "
      "c.Nota WHERE c.Reforma = 'S' AND n.NUMNF IS NOT NULL AND n.rowid = (SELECT min(m.rowid) "
      "FROM NotasXML m WHERE m.ChaveXml = n.ChaveXml AND m.Situacao = n.Situacao AND m.NUMNF IS "
      "NOT NULL) ORDER BY c.Nota",
      e.caminho));
  while (uso.Passo()) {
    if (escrita(uso.Texto(0), uso.Texto(1))) return true;
  }
  return false;
}

void BancoNotas::GravarEvento(const EventoNFe& evento) {
  Estado& e = Aberto();
  const ComandoGravarEvento& c = Preparado(e.comandos->gravar_evento, e.Db(), e.caminho);
  Uso uso(c.comando);
  for (std::size_t i = 0; i < kCamposEvento.size(); ++i) {
    uso.Ligar(c.campos[i], evento.*kCamposEvento[i].Membro, false);
  }
  uso.Ligar(c.retorno, evento.TemRetorno ? "S" : "");
  uso.Ligar(c.cancela, evento.CancelaNota ? "S" : "");
  uso.Passo();
}

void BancoNotas::PercorrerEventos(const std::function<void(const EventoNFe&)>& fazer) {
  Estado& e = Aberto();
  Uso uso(Preparado(e.comandos->percorrer_eventos, e.Db(), esquema::PercorrerEventos(), e.caminho));
  const Comando& c = *e.comandos->percorrer_eventos;
  std::array<int, kCamposEvento.size()> colunas{};
  for (std::size_t i = 0; i < kCamposEvento.size(); ++i) {
    colunas[i] = c.Coluna(kCamposEvento[i].Coluna, "Eventos");
  }
  const int retorno = c.Coluna("TemRetorno", "Eventos"),
            cancela = c.Coluna("CancelaNota", "Eventos");
  EventoNFe evento;
  while (uso.Passo()) {
    for (std::size_t i = 0; i < kCamposEvento.size(); ++i) {
      uso.CopiarTexto(colunas[i], evento.*kCamposEvento[i].Membro);
    }
    evento.TemRetorno = uso.Texto(retorno) == "S";
    evento.CancelaNota = uso.Texto(cancela) == "S";
    fazer(evento);
  }
}

void BancoNotas::GravarArquivo(const ArquivoLido& arquivo) {
  Estado& e = Aberto();
  const ComandoGravarArquivo& c = Preparado(e.comandos->gravar_arquivo, e.Db(), e.caminho);
  Uso uso(c.comando);
  for (std::size_t i = 0; i < kCamposArquivo.size(); ++i) {
    uso.Ligar(c.campos[i], arquivo.*kCamposArquivo[i].Membro, false);
  }
  uso.Ligar(c.resultado, static_cast<std::int64_t>(arquivo.Resultado));
  uso.Ligar(c.denegada, static_cast<std::int64_t>(arquivo.Denegada ? 1 : 0));
  uso.Passo();
}

void BancoNotas::PercorrerArquivos(
    const std::function<void(const ArquivoLido&, bool primeira)>& fazer) {
  Estado& e = Aberto();
  Uso uso(
      Preparado(e.comandos->percorrer_arquivos, e.Db(), esquema::PercorrerArquivos(), e.caminho));
  const Comando& c = *e.comandos->percorrer_arquivos;
  std::array<int, kCamposArquivo.size()> colunas{};
  for (std::size_t i = 0; i < kCamposArquivo.size(); ++i) {
    colunas[i] = c.Coluna(kCamposArquivo[i].Coluna, "Arquivos");
  }
  const int resultado = c.Coluna("Resultado", "Arquivos"),
            denegada = c.Coluna("Denegada", "Arquivos"),
            primeira = c.Coluna("Primeira", "Arquivos");
  ArquivoLido arquivo;
  while (uso.Passo()) {
    for (std::size_t i = 0; i < kCamposArquivo.size(); ++i) {
      uso.CopiarTexto(colunas[i], arquivo.*kCamposArquivo[i].Membro);
    }
    arquivo.Resultado = static_cast<ArquivoLido::Desfecho>(uso.Inteiro(resultado));
    arquivo.Denegada = uso.Inteiro(denegada) != 0;
    fazer(arquivo, uso.Inteiro(primeira) != 0);
  }
}

std::int64_t BancoNotas::LinhaDaNota(const std::string& chave, const std::string& codigo) {
  Estado& e = Aberto();
  const ComandoChave& c =
      Preparado(e.comandos->linha_da_nota, e.Db(), esquema::LinhaDaNota(), e.caminho, true);
  Uso uso(c.comando);
  uso.Ligar(c.chave, chave);
  uso.Ligar(c.situacao, codigo);
  return uso.Passo() ? sqlite3_column_int64(c.comando.get(), 0) : 0;
}

bool BancoNotas::LerNotaDaLinha(std::int64_t linha, NotaFiscal& nota) {
  Estado& e = Aberto();
  for (std::string& valor : nota.Valores) valor.clear();
  nota.Situacao.clear();
  nota.TemReforma = false;
  const std::string texto = std::to_string(linha);
  {
    ComandoDaLinha& c =
        Preparado(e.comandos->ler_nota_da_linha, e.Db(), esquema::LerNotaDaLinha(), e.caminho);
    const std::vector<std::size_t>& campos = CamposDaTabela(TabelaCampo::NotasXML);
    if (c.colunas.empty()) {
      for (std::size_t i : campos) c.colunas.push_back(c.comando.Coluna(kCamposNota[i].Coluna));
      c.colunas.push_back(c.comando.Coluna("Situacao"));
    }
    Uso uso(c.comando);
    uso.Ligar(c.nota, texto);
    if (!uso.Passo()) return false;
    for (std::size_t i = 0; i < campos.size(); ++i) uso.CopiarTexto(c.colunas[i], nota[campos[i]]);
    uso.CopiarTexto(c.colunas.back(), nota.Situacao);
  }
  if (e.complementos == 0) return true;
  ComandoDaLinha& c = Preparado(e.comandos->ler_complementos_da_linha, e.Db(),
                                esquema::LerComplementosDaLinha(), e.caminho);
  const std::vector<std::size_t>& campos = CamposDaTabela(TabelaCampo::Complementos);
  if (c.colunas.empty()) {
    for (std::size_t i : campos) {
      c.colunas.push_back(c.comando.Coluna(kCamposNota[i].Coluna, "NotasComplementos"));
    }
    c.colunas.push_back(c.comando.Coluna("Reforma", "NotasComplementos"));
  }
  Uso uso(c.comando);
  uso.Ligar(c.nota, texto);
  if (!uso.Passo()) return true;
  for (std::size_t i = 0; i < campos.size(); ++i) uso.CopiarTexto(c.colunas[i], nota[campos[i]]);
  nota.TemReforma = uso.Texto(c.colunas.back()) == "S";
  return true;
}

void BancoNotas::PercorrerItens(std::int64_t linha,
                                const std::function<void(const ItemNota&)>& fazer) {
  Estado& e = Aberto();
  ComandoDaLinha& c =
      Preparado(e.comandos->percorrer_itens, e.Db(), esquema::PercorrerItens(), e.caminho);
  Uso uso(c.comando);
  uso.Ligar(c.nota, std::to_string(linha));
  if (!uso.Passo()) return;
  std::string dados;
  uso.CopiarTexto(0, dados);
  ItemNota item;
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t fim_item = std::min(dados.find(kEntreItens, inicio), dados.size());
    for (std::size_t k = 0; k < kCamposItem.size(); ++k) {
      const std::size_t fim = std::min(dados.find(kEntreCampos, inicio), fim_item);
      item[k].assign(dados, inicio, fim - inicio);
      inicio = std::min(fim + 1, fim_item);
    }
    fazer(item);
    if (fim_item >= dados.size()) return;
    inicio = fim_item + 1;
  }
}

}  // namespace tavolux
