// The NF-e document reader: takes the loaded document, decides whether it is
// a note (authorised or denied), a registered cancellation or something else,
// and records notes and cancellations in the store. Keeps what it located
// (the element slots) until the next document.
#pragma once

#include <memory>
#include <string>

#include "comum/Mensagens.h"
#include "comum/NotaFiscal.h"
#include "nfe/xml/DocumentoXML.h"
#include "store/BancoNotas.h"

namespace tavolux {

// The namespace of the published NF-e layout.
inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// What a document was read as.
enum class DocumentoLido {
  Nota,          // a note, stored as "A" and marked denied or cancelled
  Cancelamento,  // a registered cancellation (event 110111 or 110112), stored as "C"
  Ignorado,      // anything else: other events, other XML; nothing stored
};

// What one document holds for the store, taken from it without touching the
// store, so documents can be read ahead of the statements that record them.
struct LeituraNFe {
  DocumentoLido Tipo = DocumentoLido::Ignorado;
  // True when there was no document or no root element to read.
  bool SemDocumento = false;
  // Tipo == Nota: the note's 29 texts (ChaveXml is its access key) and the
  // denial found in its protocol's reason.
  NotaFiscal Nota;
  bool Denegada = false;
  // Tipo == Nota: an error of the document met after the note's texts were
  // taken (the protocol's reason is not plain text). The note is stored
  // first, then this error stops the document, as if it were read in one go.
  std::string ErroAposGravar;
  // Tipo == Cancelamento: the key the cancellation names.
  std::string ChaveCancelada;
};

class LeitorNFe {
 public:
  LeitorNFe(BancoNotas& banco, Mensagens& mensagens) : banco_(banco), mensagens_(mensagens) {}

  // The document being read; created by the run on first use.
  std::unique_ptr<xml::DocumentoXML> XMLLeitor;

  // Reads XMLLeitor and records it: a note is inserted as "A", marked denied
  // when its protocol's reason contains "denegado" (any letter case), then
  // marked cancelled when a cancellation of its key was stored; a registered
  // cancellation is inserted as "C" and marks the "A" rows of its key read
  // earlier as "AC". Without a document or root element it shows "Erro: XML
  // não carregado corretamente." and stores nothing. Errors of the document
  // (a note without Id, an element that is not plain text) and of the store
  // reach the caller.
  DocumentoLido LerXML();

  // LerXML's reading alone: the store is not touched and no message is
  // shown. Throws on the errors of the document that come before the insert.
  LeituraNFe Ler();
  // LerXML's statements for what Ler found, in the reader's order.
  void Registrar(const LeituraNFe& leitura);

  // InfNFeId without its first "NFe" (any letter case); "" when it is empty.
  std::string ObterChaveAcesso() const;

  // The Id attribute of the last note's infNFe.
  std::string InfNFeId;

  // Structural slots of the current document.
  xml::ElementoXML LocalXML, LocalXMLide, LocalXMLemit, LocalICMSTot;
  xml::ElementoXML LocalDetItemICMS, LocalDetItemPIS;
  xml::ElementoXML LocalDetItemICMS00, LocalDetItemICMS40, LocalDetItemICMS41, LocalDetItemICMS60,
      LocalDetItemICMS70;
  xml::ElementoXML Denegado, MotivoDenegado, ChaveNFCancelada;
  // Value slots of the fields outside ICMSTot but the key.
  xml::ElementoXML NumNFXML, NomeEmpresa, ModeloXML, SerieXML, DataEmissao, UFXML, CSTNode;

 private:
  void LerNota(LeituraNFe& leitura);
  void LerEvento(LeituraNFe& leitura);
  void EscolherCST();

  BancoNotas& banco_;
  Mensagens& mensagens_;
};

}  // namespace tavolux
