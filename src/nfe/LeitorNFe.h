// The NF-e document reader: takes the loaded document, decides whether it is
// a note (authorised or denied) or a cancellation, and records it in the
// store. Keeps what it located (the element slots) until the next document.
#pragma once

#include <memory>
#include <string>

#include "comum/Mensagens.h"
#include "nfe/DocumentoXML.h"
#include "nfe/NotaFiscal.h"
#include "store/BancoNotas.h"

namespace tavolux {

// The namespace of the published NF-e layout.
inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

class LeitorNFe {
 public:
  LeitorNFe(BancoNotas& banco, Mensagens& mensagens) : banco_(banco), mensagens_(mensagens) {}

  // The document being read; created by the document export on first use.
  std::unique_ptr<DocumentoXML> XMLLeitor;

  // True when the document was read as a note (stored as "A", then marked
  // denied or cancelled); false for a cancellation document (stored as a "C"
  // row) or when there is no document or root element (after the message
  // "Erro: XML não carregado corretamente."). Errors of the document (a note
  // without Id, an element that is not plain text) and of the store reach the
  // caller.
  bool LerXML();

  // InfNFeId without its first "NFe" (any letter case); "" when it is empty.
  std::string ObterChaveAcesso() const;

  // The Id attribute of the last note's infNFe.
  std::string InfNFeId;

  // Structural slots of the current note.
  ElementoXML LocalXML, LocalXMLide, LocalXMLemit, LocalICMSTot;
  ElementoXML LocalDetItemICMS, LocalDetItemPIS;
  ElementoXML LocalDetItemICMS00, LocalDetItemICMS40, LocalDetItemICMS41, LocalDetItemICMS60,
      LocalDetItemICMS70;
  ElementoXML Denegado, MotivoDenegado, ChaveNFCancelada;
  // Value slots: the element of each data field but the key, in the record's
  // order.
  ElementoXML NumNFXML, NomeEmpresa, ModeloXML, SerieXML, DataEmissao, UFXML, CSTNode;
  ElementoXML BaseCalculo, ValorICMS, ValorICMSDesonerado, ValorICMSUFdest, ValorICMSUFret,
      ValorFundoPO, ValorBCICMSST, ValorTotICMSST, ValorFCPST, ValorFCPSTRet, ValorProduto,
      ValorTotFrete, ValorTotSeguro, ValorTotDesc, ValorII, ValorTotIPI, ValorTotIPIDevol,
      ValorTotPIS, ValorTotConfins, ValorTotOutros, ValorTotNf;

 private:
  void EscolherCST();
  NotaFiscal NotaDosSlots() const;

  BancoNotas& banco_;
  Mensagens& mensagens_;
};

}  // namespace tavolux
