// The NF-e document reader: a function from a loaded document to what the
// document holds — a note (authorised or denied) with its items, the
// cancellations the authority registered, and the events and returns it
// tells. It stores nothing and changes nothing: the run hands what it found
// to the store, and the reading threads run it side by side.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "comum/CamposItem.h"
#include "comum/EventoNFe.h"
#include "comum/NotaFiscal.h"
#include "nfe/xml/DocumentoXML.h"

namespace tavolux {

// The namespace of the published NF-e layout.
inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// What a reading takes beyond the note sheets' facts.
struct OpcoesLeitura {
  // Every item (det) of a note, and the note's facts only the items' sheet
  // shows (GrupoCampo::Itens).
  bool Itens = true;
};

// What one document holds.
struct ConteudoNFe {
  // There was no document or no root element to read.
  bool SemDocumento = false;

  // The document is a note: its facts (ChaveXml is its access key) and its
  // items, in document order.
  bool TemNota = false;
  NotaFiscal Nota;
  std::vector<ItemNota> Itens;
  // The protocol's reason contains "denegado" (any letter case).
  bool Denegada = false;
  // An error of the document met after the note's facts were taken (the
  // protocol's reason is not plain text): the note is stored, unmarked, and
  // then this error stops the document.
  std::string ErroAposGravar;

  // The keys of the cancellations the document registers, each once, in the
  // order found: its event's, and those of the authority's returns it holds.
  std::vector<std::string> Cancelamentos;
  // Every event and return the document tells, in document order: an event
  // document (with its own return, if any), and each other return.
  std::vector<EventoNFe> Eventos;
  // The document is about events: an event or a lot of them, the
  // authority's answer to one, or one that holds events or returns, even
  // when none of them counts.
  bool DocumentoDeEvento = false;
  // The key the document's own event names (a lot's first event's too,
  // which Eventos does not tell); "" without one.
  std::string ChaveDoEvento;

  // Neither a note nor a cancellation: nothing for the store.
  bool Ignorado() const { return !SemDocumento && !TemNota && Cancelamentos.empty(); }
};

// Reads `documento`. Throws Erro for the errors of the document met before
// the note's facts are all taken (a note without Id, an element that is not
// plain text).
ConteudoNFe LerXML(const xml::DocumentoXML& documento, const OpcoesLeitura& opcoes = {});

// `id` without its first "NFe" (any letter case); "" when it is empty.
std::string ObterChaveAcesso(std::string_view id);

}  // namespace tavolux
