// The event documents the generator writes (procEventoNFe). Private to the
// generator.
#pragma once

#include <string>

#include "gerador/Escrita.h"

namespace tavolux::gerador {

// Writes a procEventoNFe for `chave`: the event (a cancellation, 110111, or
// a correction letter, 110110), its signature and the authority's answer
// (cStat 135). The issuer's state, CNPJ and month come from the key when it
// has them at their places, else defaults.
void EscreverEvento(Escrita& e, const std::string& chave, bool cancelamento);

}  // namespace tavolux::gerador
