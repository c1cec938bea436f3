// An event of a note as a document tells it: the event itself (evento /
// infEvento), the authority's return of it (retEvento / infEvento), or both
// when the document holds the event with its own return (procEventoNFe).
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tavolux {

struct EventoNFe {
  std::string Chave;            // chNFe
  std::string Tipo;             // tpEvento
  std::string Descricao;        // descEvento, or the return's xEvento
  std::string Sequencia;        // nSeqEvento
  std::string Data;             // dhEvento, or the return's dhRegEvento
  std::string Protocolo;        // the return's nProt
  std::string Status;           // the return's cStat; "" without a return
  std::string Motivo;           // the return's xMotivo
  std::string Texto;            // xCorrecao or xJust
  std::string ChaveSubstituta;  // chNFeRef
  bool TemRetorno = false;      // the authority's return is part of it
  // It cancels the note of Chave: a cancellation (110111) or a cancellation
  // by substitution (110112) whose return, when there is one, registered it
  // (135, 136, 155).
  bool CancelaNota = false;
};

// The texts of an event, each under the name the store keeps it by.
struct CampoEvento {
  std::string_view Coluna;
  std::string EventoNFe::*Membro;
};

inline constexpr std::array<CampoEvento, 10> kCamposEvento = {{
    {"Chave", &EventoNFe::Chave},
    {"Tipo", &EventoNFe::Tipo},
    {"Descricao", &EventoNFe::Descricao},
    {"Sequencia", &EventoNFe::Sequencia},
    {"Data", &EventoNFe::Data},
    {"Protocolo", &EventoNFe::Protocolo},
    {"Status", &EventoNFe::Status},
    {"Motivo", &EventoNFe::Motivo},
    {"Texto", &EventoNFe::Texto},
    {"ChaveSubstituta", &EventoNFe::ChaveSubstituta},
}};

}  // namespace tavolux
