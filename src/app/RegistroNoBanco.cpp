/*
 * Turns one read document into store calls, the note before the cancellations, so that a document
 * holding both ends with its note marked.
 */
#include "app/RegistroNoBanco.h"

#include "comum/Erro.h"

namespace tavolux {

std::int64_t RegistrarNoBanco(BancoNotas& banco, const ConteudoNFe& conteudo) {
  std::int64_t linha = 0;
  if (conteudo.TemNota) {
    const std::string& chave = conteudo.Nota[campo::ChaveXml];
    linha = banco.GravarNotaAutorizada(conteudo.Nota, conteudo.Itens);
    if (!conteudo.ErroAposGravar.empty()) throw Erro(conteudo.ErroAposGravar);
    if (conteudo.Denegada) banco.MarcarNotaDenegada(chave);
    // Covers a cancellation stored by an earlier document; the loop below covers one that comes
    // after its note.
    banco.MarcarNotaCancelada(chave);
    banco.AnotarNota(chave);
  }
  for (const std::string& chave : conteudo.Cancelamentos) {
    banco.GravarNotaCancelada(chave);
    banco.MarcarNotaCancelada(chave);
  }
  return linha;
}

}  // namespace tavolux
