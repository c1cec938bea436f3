/*
 * Shortens, in place, the texts of a read document or file record that exceed the character limit
 * of a worksheet cell. Both overloads of CortarTextosLongos pass each field to CortarTexto and
 * return the labels of those cut, in field order; an empty result means nothing changed.
 */
#include "app/TextosLongos.h"

#include <cstddef>

#include "comum/CamposItem.h"
#include "comum/CamposNota.h"
#include "comum/EventoNFe.h"
#include "report/excel/Excel.h"

namespace tavolux {

bool CortarTexto(std::string& texto, std::size_t caracteres) {
  // A text of no more bytes than characters allowed cannot be longer.
  if (texto.size() <= caracteres) return false;
  std::size_t vistos = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so only first bytes count and a cut
    // never splits a character: "aéb" (4 bytes) with a limit of 2 is cut at i = 3, leaving "aé".
    if ((static_cast<unsigned char>(texto[i]) & 0xC0) == 0x80) continue;
    if (vistos == caracteres) {
      texto.resize(i);
      return true;
    }
    ++vistos;
  }
  // Reached when multi-byte characters made the byte size exceed the limit but the character count
  // does not.
  return false;
}

std::vector<std::string> CortarTextosLongos(ConteudoNFe& conteudo) {
  constexpr std::size_t kLimite = excel::kMaxTextoCelula;
  std::vector<std::string> cortados;
  for (std::size_t i = 0; i < kQuantidadeCamposNota; ++i) {
    if (CortarTexto(conteudo.Nota.Valores[i], kLimite)) {
      // A field without a heading is reported by its column name.
      const CampoNota& c = kCamposNota[i];
      cortados.emplace_back(c.Cabecalho.empty() ? c.Coluna : c.Cabecalho);
    }
  }
  for (std::size_t n = 0; n < conteudo.Itens.size(); ++n) {
    for (std::size_t k = 0; k < kCamposItem.size(); ++k) {
      if (CortarTexto(conteudo.Itens[n].Valores[k], kLimite)) {
        // Items, like events below, are numbered from 1 in the labels.
        cortados.push_back(std::string(kCamposItem[k].Cabecalho) + " do item " +
                           std::to_string(n + 1));
      }
    }
  }
  for (std::size_t n = 0; n < conteudo.Eventos.size(); ++n) {
    for (const CampoEvento& c : kCamposEvento) {
      if (CortarTexto(conteudo.Eventos[n].*c.Membro, kLimite)) {
        cortados.push_back(std::string(c.Coluna) + " do evento " + std::to_string(n + 1));
      }
    }
  }
  return cortados;
}

std::vector<std::string> CortarTextosLongos(ArquivoLido& registro) {
  std::vector<std::string> cortados;
  if (CortarTexto(registro.Arquivo, excel::kMaxTextoCelula)) cortados.emplace_back("Arquivo");
  if (CortarTexto(registro.Chave, excel::kMaxTextoCelula)) cortados.emplace_back("Chave de Acesso");
  return cortados;
}

}  // namespace tavolux
