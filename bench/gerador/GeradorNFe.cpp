// The generator's documents one by one: each call continues the same random
// sequence in a reused buffer.
#include "gerador/GeradorNFe.h"

#include "gerador/Escrita.h"
#include "gerador/Evento.h"
#include "gerador/Nota.h"

namespace tavolux::gerador {

// Keeps one random state, one note number and one text buffer across calls, so a document depends
// on the seed, the options and the calls made before it. Each Gerar method empties the buffer,
// lets a writer fill it through an Escrita, and returns a copy.
GeradorNFe::GeradorNFe(std::uint64_t semente, const OpcoesGerador& opcoes)
    : opcoes_(opcoes), estado_(semente) {
  Escrita e(estado_, texto_);
  // This draw comes before the first document's, so the first note is numbered from 1001 to 90003.
  numero_ = static_cast<std::uint32_t>(e.Entre(1000, 90000));
  texto_.reserve(32 * 1024);
}

std::string GeradorNFe::GerarNota(TipoDocumento tipo, NotaGerada* nota) {
  texto_.clear();
  Escrita e(estado_, texto_);
  numero_ += static_cast<std::uint32_t>(e.Entre(1, 3));
  // The access key has nine digits for the number, so it starts again at 1 past 999999999.
  if (numero_ > 999999999) numero_ = 1;
  EscreverNota(e, tipo, numero_, opcoes_, nota);
  return texto_;
}

std::string GeradorNFe::GerarCancelamento(const std::string& chave) {
  texto_.clear();
  Escrita e(estado_, texto_);
  EscreverEvento(e, chave, true);
  return texto_;
}

std::string GeradorNFe::GerarOutroEvento(const std::string& chave) {
  texto_.clear();
  Escrita e(estado_, texto_);
  EscreverEvento(e, chave, false);
  return texto_;
}

std::string GeradorNFe::GerarEvento(const PedidoEvento& pedido, EventoGerado* gerado) {
  texto_.clear();
  Escrita e(estado_, texto_);
  EscreverEvento(e, pedido, gerado);
  return texto_;
}

std::string GeradorNFe::GerarRetorno(const PedidoEvento& pedido, FormaRetorno forma, bool rejeitado,
                                     EventoGerado* gerado) {
  texto_.clear();
  Escrita e(estado_, texto_);
  EscreverRetorno(e, pedido, forma, rejeitado, gerado);
  return texto_;
}

}  // namespace tavolux::gerador
