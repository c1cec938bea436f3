// Small NF-e documents written inline, each showing one rule: a note with or
// without its protocol, a denied note, events; and the record a reader takes
// from such a note.
#pragma once

#include <string>

#include "comum/NotaFiscal.h"

namespace tavolux::testes {

struct OpcoesNotaTeste {
  std::string Chave = "35240112345678000195550010000000011000000016";
  std::string NumNF = "1";
  std::string Motivo = "Autorizado o uso da NF-e";  // "" : no protocol (bare NFe root)
  std::string VNF = "100.00";
  std::string VICMS = "18.00";
  std::string GrupoICMS = "ICMS00";  // the first item's ICMS group
  std::string CSTICMS = "00";
  // What follows ICMSTot in total (the tax reform's groups, say).
  std::string TotaisReforma;
  // What the issuing program appended to nfeProc after protNFe (the
  // authority's returns of events, say); only with a protocol.
  std::string Anexos;
};

// A note: nfeProc with a signed NFe and its protocol, or a bare NFe root when
// Motivo is empty.
std::string NotaTeste(const OpcoesNotaTeste& opcoes = {});

// The 44-digit key of note number `n` (1 to 10^14 - 1).
std::string ChaveDaNota(int n);

// Note number `n`, with the key ChaveDaNota(n) and total `vnf`; `motivo`
// empty gives a bare NFe without protocol.
std::string DocumentoDaNota(int n, const std::string& vnf = "100.00",
                            const std::string& motivo = "Autorizado o uso da NF-e");

// The record a reader takes from NotaTeste(opcoes).
NotaFiscal RegistroTeste(const OpcoesNotaTeste& opcoes = {});

// A cancellation event (procEventoNFe, tpEvento 110111) naming `chave`,
// without the authority's answer.
std::string CancelamentoTeste(const std::string& chave);

// An event document naming `chave`: procEventoNFe with the event of type
// `tipo` and, when `cstat` is not empty, the authority's answer (retEvento)
// with that result.
std::string EventoTeste(const std::string& chave, const std::string& tipo,
                        const std::string& cstat = "135");

// The authority's return of an event (a retEvento element, in the NF-e
// namespace when `raiz`, to be a document of its own): `tipo` (110111,
// 110110...) for `chave` with result `cstat`.
std::string RetornoTeste(const std::string& chave, const std::string& tipo,
                         const std::string& cstat, bool raiz = false);

}  // namespace tavolux::testes
