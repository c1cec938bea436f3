// The store's tables and statements, made from the table of a note's facts
// (CamposNota.h) and compiled into the program: the file the build puts
// beside the executables and each run's private tables come from here.
#pragma once

#include <string>

namespace tavolux::esquema {

// CREATE TABLE NotasXML with its columns (every fact the store keeps there,
// then Denegado and Situacao, all text) and its index on (ChaveXml,
// Situacao); `temporaria` makes them the run's private copies.
std::string NotasXML(bool temporaria);

// The run's private table of the facts kept beside NotasXML, one row per
// note that has one (keyed by the note's rowid), with the mark of a note that
// carries the tax reform's totals.
std::string Complementos();

// The insert of a note into NotasXML: every column but Denegado gets the
// parameter of its own name; Denegado gets NULL.
std::string GravarNotaAutorizada();
// The insert of a cancellation: ChaveXml and Situacao get their parameters,
// every other column NULL.
std::string GravarNotaCancelada();

// The insert of a note's row of complements (:Nota, :Reforma and one
// parameter per fact, named as its column).
std::string GravarComplementos();
// The complements of the first note of :ChaveXml with :Situacao, as the
// reads of NotasXML find it (a cancellation's row, whose NUMNF is NULL, is
// passed over).
std::string LerComplementos();

// The run's private table of the events read, in the order read: the texts
// of an event (kCamposEvento) and the marks of a return and a cancellation.
std::string Eventos();
std::string GravarEvento();
std::string PercorrerEventos();

// The run's private table of what became of each listed document, in
// listing order (kCamposArquivo, the outcome and the mark of denial).
std::string Arquivos();
std::string GravarArquivo();
// Its rows in order, each with Primeira: 1 for the first note of its key
// and mark of denial.
std::string PercorrerArquivos();

// The run's private table of the notes' items: one row per note, keyed by
// its rowid, holding all its items in one value (BancoNotas says how), so a
// note's items cost one statement to keep and one to read.
std::string Itens();
std::string GravarItem();
std::string PercorrerItens();
// A note row by its rowid, and its complements.
std::string LerNotaDaLinha();
std::string LerComplementosDaLinha();
// The rowid of the first note of :ChaveXml with :Situacao, as the reads find
// it.
std::string LinhaDaNota();

// The columns of NotasXML, in order, separated by ", ", for copying rows.
std::string ColunasNotasXML();

}  // namespace tavolux::esquema
