// The event documents (procEventoNFe) and the authority's returns the
// generator writes. Private to the generator.
#pragma once

#include <string>

#include "gerador/Escrita.h"
#include "gerador/GeradorNFe.h"

namespace tavolux::gerador {

// Writes a procEventoNFe for `chave`: the event (a cancellation, 110111, or
// a correction letter, 110110) with the usual texts, its signature and the
// authority's answer (cStat 135). The issuer's state, CNPJ and month come
// from the key when it has them at their places, else defaults.
void EscreverEvento(Escrita& e, const std::string& chave, bool cancelamento);

// The same for any event of `pedido`; fills `gerado` when given.
void EscreverEvento(Escrita& e, const PedidoEvento& pedido, EventoGerado* gerado);

// Writes the authority's return of `pedido`'s event as `forma` says.
void EscreverRetorno(Escrita& e, const PedidoEvento& pedido, FormaRetorno forma, bool rejeitado,
                     EventoGerado* gerado);

}  // namespace tavolux::gerador
