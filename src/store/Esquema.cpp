/*
 * Builds the text of SQL statements by looping over compiled-in field tables, so the columns a
 * table is created with, the columns its insert names and the parameters it binds come from the
 * same list. Nothing here opens a database or keeps state: each function returns a new string for
 * the caller to run. A note's rowid in NotasXML ties the tables together, as it is the Nota key of
 * NotasComplementos and Itens. The statement that creates a table must have run before those that
 * insert into it or read it.
 */
#include "store/Esquema.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "comum/ArquivoLido.h"
#include "comum/CamposNota.h"
#include "comum/EventoNFe.h"

namespace tavolux::esquema {

namespace {

// NotasXML's two columns that come from no fact.
constexpr std::array<std::string_view, 2> kColunasDeEstado = {"Denegado", "Situacao"};

// The columns of NotasXML in order.
std::vector<std::string_view> Colunas() {
  // The facts come first, in kCamposNota order, then the two state columns. The table, its inserts
  // and the list for copying rows all take their order from here.
  std::vector<std::string_view> colunas;
  for (const CampoNota& c : kCamposNota) {
    if (c.Tabela == TabelaCampo::NotasXML) colunas.push_back(c.Coluna);
  }
  colunas.insert(colunas.end(), kColunasDeEstado.begin(), kColunasDeEstado.end());
  return colunas;
}

// The inserts of NotasXML keep the spacing they were always written with
// (no blank before these columns and parameters): their text stays the same
// from version to version.
constexpr std::array<std::string_view, 1> kColunaSemEspaco = {"ValorTotFrete"};
constexpr std::array<std::string_view, 5> kParametroSemEspaco = {
    "SerieXml", "ValorIcmsDesonerado", "ValorTotIcmsST", "ValorII", "ValorTotNF"};

template <std::size_t N>
bool Um(const std::array<std::string_view, N>& lista, std::string_view nome) {
  return std::find(lista.begin(), lista.end(), nome) != lista.end();
}

// "INSERT INTO NotasXML (...)VALUES (...)", each value given by `valor`;
// `espacos_do_registro`: the values are spaced as the note's insert always
// had them.
template <typename Valor>
std::string InsercaoNotasXML(Valor valor, bool espacos_do_registro) {
  // Both lists grow in the same pass, so the nth value always belongs to the nth column.
  std::string colunas, valores;
  bool primeira = true;
  for (std::string_view c : Colunas()) {
    if (!primeira) {
      // The two spacing lists act apart: ValorTotFrete loses the blank in the column list but
      // keeps it among the values, while ValorII does the reverse when espacos_do_registro is
      // true.
      colunas += Um(kColunaSemEspaco, c) ? "," : ", ";
      valores += espacos_do_registro && Um(kParametroSemEspaco, c) ? "," : ", ";
    }
    primeira = false;
    colunas += c;
    valores += valor(c);
  }
  return "INSERT INTO NotasXML (" + colunas + ")VALUES (" + valores + ")";
}

}  // namespace

std::string NotasXML(bool temporaria) {
  // Besides this keyword both forms are the same. Without a schema prefix, SQLite resolves
  // NotasXML to the temporary table first, so the index and the later statements reach the private
  // copy once it exists.
  const std::string criar = temporaria ? "CREATE TEMP TABLE " : "CREATE TABLE ";
  std::string sql = criar + "NotasXML (\n";
  bool primeira = true;
  for (std::string_view c : Colunas()) {
    // The comma goes before each column but the first, since SQLite rejects one after the last.
    if (!primeira) sql += ",\n";
    primeira = false;
    sql += "  ";
    sql += c;
    sql += " TEXT";
  }
  sql += "\n);\n";
  // The index serves the lookups of a key with a situation code, so a run
  // does not slow down as the table grows. An index on a temporary table is
  // temporary itself.
  sql += "CREATE INDEX IX_NotasXML_ChaveXml_Situacao ON NotasXML (ChaveXml, Situacao);\n";
  return sql;
}

std::string Complementos() {
  // INTEGER PRIMARY KEY makes Nota the table's rowid, so lookups by note need no further index and
  // a second row for the same note is refused.
  std::string sql = "CREATE TEMP TABLE NotasComplementos (Nota INTEGER PRIMARY KEY, Reforma TEXT";
  for (const CampoNota& c : kCamposNota) {
    if (c.Tabela != TabelaCampo::Complementos) continue;
    sql += ", ";
    sql += c.Coluna;
    sql += " TEXT";
  }
  return sql + ");\n";
}

std::string GravarNotaAutorizada() {
  return InsercaoNotasXML(
      [](std::string_view c) {
        // Denegado is a literal NULL, so this statement has no :Denegado parameter to bind.
        return c == "Denegado" ? std::string("NULL") : ":" + std::string(c);
      },
      true);
}

std::string GravarNotaCancelada() {
  return InsercaoNotasXML(
      [](std::string_view c) {
        // NUMNF thus ends up NULL, the sign by which the reads pass over a cancellation.
        return c == "ChaveXml" || c == "Situacao" ? ":" + std::string(c) : std::string("NULL");
      },
      false);
}

std::string GravarComplementos() {
  std::string colunas = "Nota, Reforma", valores = ":Nota, :Reforma";
  for (const CampoNota& c : kCamposNota) {
    if (c.Tabela != TabelaCampo::Complementos) continue;
    colunas += ", " + std::string(c.Coluna);
    valores += ", :" + std::string(c.Coluna);
  }
  return "INSERT INTO temp.NotasComplementos (" + colunas + ") VALUES (" + valores + ")";
}

std::string LerComplementos() {
  // With no matching note the inner SELECT gives NULL, and a comparison with NULL matches no row,
  // so the result is empty. The inner conditions must stay equal to those of LinhaDaNota, or the
  // two would pick different notes.
  return "SELECT * FROM temp.NotasComplementos WHERE Nota = (SELECT rowid FROM NotasXML WHERE "
         "ChaveXml = :ChaveXml AND Situacao = :Situacao AND NUMNF IS NOT NULL ORDER BY rowid "
         "LIMIT 1)";
}

std::string Eventos() {
  // The insert leaves Ordem out, so SQLite numbers the rows upwards itself; reading by Ordem then
  // gives back the insertion order.
  std::string sql = "CREATE TEMP TABLE Eventos (Ordem INTEGER PRIMARY KEY";
  for (const CampoEvento& c : kCamposEvento) sql += ", " + std::string(c.Coluna) + " TEXT";
  return sql + ", TemRetorno TEXT, CancelaNota TEXT);\n";
}

std::string GravarEvento() {
  std::string colunas, valores;
  // Each piece ends in a comma because the two fixed columns follow.
  for (const CampoEvento& c : kCamposEvento) {
    colunas += std::string(c.Coluna) + ", ";
    valores += ":" + std::string(c.Coluna) + ", ";
  }
  return "INSERT INTO temp.Eventos (" + colunas + "TemRetorno, CancelaNota) VALUES (" + valores +
         ":TemRetorno, :CancelaNota)";
}

std::string PercorrerEventos() { return "SELECT * FROM temp.Eventos ORDER BY Ordem"; }

std::string Arquivos() {
  std::string sql = "CREATE TEMP TABLE Arquivos (Ordem INTEGER PRIMARY KEY";
  for (const CampoArquivo& c : kCamposArquivo) sql += ", " + std::string(c.Coluna) + " TEXT";
  // INTEGER affinity turns an outcome bound as the text "0" into the number 0.
  return sql + ", Resultado INTEGER, Denegada INTEGER);\n";
}

std::string GravarArquivo() {
  std::string colunas, valores;
  for (const CampoArquivo& c : kCamposArquivo) {
    colunas += std::string(c.Coluna) + ", ";
    valores += ":" + std::string(c.Coluna) + ", ";
  }
  return "INSERT INTO temp.Arquivos (" + colunas + "Resultado, Denegada) VALUES (" + valores +
         ":Resultado, :Denegada)";
}

// Resultado is part of the partition so that a failed document cannot take the first place of a
// note with its key. For one key and mark, rows 1 (Resultado 1), 2 and 3 (both Resultado 0) get
// Primeira 0, 1 and 0: row 1 is no note, and row 2 has the lowest Ordem among the notes.
std::string PercorrerArquivos() {
  // Notes are Resultado 0; a window over each key and mark finds the first.
  return "SELECT *, Resultado = 0 AND Ordem = MIN(Ordem) OVER (PARTITION BY Resultado, Chave, "
         "Denegada) AS Primeira FROM temp.Arquivos ORDER BY Ordem";
}

std::string Itens() { return "CREATE TEMP TABLE Itens (Nota INTEGER PRIMARY KEY, Dados BLOB);\n"; }

std::string GravarItem() { return "INSERT INTO temp.Itens (Nota, Dados) VALUES (:Nota, :Dados)"; }

std::string PercorrerItens() { return "SELECT Dados FROM temp.Itens WHERE Nota = :Nota"; }

std::string LerNotaDaLinha() { return "SELECT * FROM NotasXML WHERE rowid = :Nota"; }

std::string LerComplementosDaLinha() {
  return "SELECT * FROM temp.NotasComplementos WHERE Nota = :Nota";
}

std::string LinhaDaNota() {
  return "SELECT rowid FROM NotasXML WHERE ChaveXml = :ChaveXml AND Situacao = :Situacao AND "
         "NUMNF IS NOT NULL ORDER BY rowid LIMIT 1";
}

std::string ColunasNotasXML() {
  std::string texto;
  for (std::string_view c : Colunas()) {
    // An empty text means no column was added yet, so no separator leads the list.
    if (!texto.empty()) texto += ", ";
    texto += c;
  }
  return texto;
}

}  // namespace tavolux::esquema
