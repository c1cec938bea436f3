// Small NF-e documents written inline, each showing one rule: a note with or
// without its protocol, a denied note, a cancellation event.
#pragma once

#include <string>

namespace tavolux::testes {

struct OpcoesNotaTeste {
  std::string Chave = "35240112345678000195550010000000011000000016";
  std::string NumNF = "1";
  std::string Motivo = "Autorizado o uso da NF-e";  // "" : no protocol (bare NFe root)
  std::string VNF = "100.00";
  std::string VICMS = "18.00";
  std::string GrupoICMS = "ICMS00";  // the first item's ICMS group
  std::string CSTICMS = "00";
};

// A note: nfeProc with a signed NFe and its protocol, or a bare NFe root when
// Motivo is empty.
std::string NotaTeste(const OpcoesNotaTeste& opcoes = {});

// A cancellation event (procEventoNFe, tpEvento 110111) naming `chave`.
std::string CancelamentoTeste(const std::string& chave);

}  // namespace tavolux::testes
