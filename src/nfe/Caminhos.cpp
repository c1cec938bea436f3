/*
 * Reads many values out of an XML tree in one descent. The constructor merges the requested paths
 * into a tree of nodes, where paths with a common beginning share nodes, and precomputes for each
 * node the names to look for and the result slots below it. Ler then walks that tree and the XML
 * together from the root, writing texts to `destino` and elements to `achados` at the index each
 * path had in its list. Reading leaves the nodes unchanged.
 */
#include "nfe/Caminhos.h"

#include <algorithm>
#include <array>

namespace tavolux {

namespace {

// The parts of `texto` between `separador`s.
std::vector<std::string_view> Partes(std::string_view texto, char separador) {
  std::vector<std::string_view> partes;
  std::size_t inicio = 0;
  for (;;) {
    const std::size_t fim = texto.find(separador, inicio);
    // At the last part `fim` is npos, and substr cuts the count down to what remains.
    partes.push_back(texto.substr(inicio, fim - inicio));
    if (fim == std::string_view::npos) return partes;
    inicio = fim + 1;
  }
}

}  // namespace

LeituraDeCaminhos::LeituraDeCaminhos(std::span<const std::string_view> caminhos,
                                     std::span<const std::string_view> elementos)
    : nos_(1) {
  for (std::size_t i = 0; i < caminhos.size() + elementos.size(); ++i) {
    const bool de_elemento = i >= caminhos.size();
    const std::string_view caminho = de_elemento ? elementos[i - caminhos.size()] : caminhos[i];
    // An empty path gets no node, so Ler leaves its slot untouched; the other indices don't shift.
    if (caminho.empty()) continue;
    std::size_t atual = 0;
    for (std::string_view parte : Partes(caminho, '/')) {
      const auto& filhos = nos_[atual].filhos;
      const auto existente = std::find_if(filhos.begin(), filhos.end(),
                                          [&](std::size_t f) { return nos_[f].parte == parte; });
      if (existente != filhos.end()) {
        atual = *existente;
        continue;
      }
      No novo;
      novo.parte = parte;
      if (parte.starts_with('@')) {
        novo.atributo = parte.substr(1);
      } else if (parte != "*") {
        // These are views into the caller's text, which must outlive this object.
        novo.nomes = Partes(parte, '|');
      }
      nos_.push_back(std::move(novo));
      // nos_ is indexed afresh because the push_back above may have moved the nodes, leaving
      // `filhos` dangling.
      nos_[atual].filhos.push_back(nos_.size() - 1);
      atual = nos_.size() - 1;
    }
    if (de_elemento) {
      nos_[atual].elementos.push_back(i - caminhos.size());
    } else {
      nos_[atual].destinos.push_back(i);
    }
  }
  for (No& no : nos_) {
    for (std::size_t f : no.filhos) {
      // Child k owns procurados from inicio_do_filho[k] up to inicio_do_filho[k + 1]; the entry
      // added after the loop closes the last range. Children "a|b", "@c" and "d" give the names a,
      // b, d and the starts 0, 2, 2, 3.
      no.inicio_do_filho.push_back(no.procurados.size());
      const No& filho = nos_[f];
      no.procurados.insert(no.procurados.end(), filho.nomes.begin(), filho.nomes.end());
      if (filho.nomes.empty() && filho.atributo.empty()) no.algum_qualquer = true;
    }
    no.inicio_do_filho.push_back(no.procurados.size());
  }
  // A node's children come after it, so from the last node back each one's
  // children are complete when it gathers them.
  for (std::size_t i = nos_.size(); i-- > 0;) {
    No& no = nos_[i];
    no.destinos_abaixo = no.destinos;
    no.elementos_abaixo = no.elementos;
    for (std::size_t f : no.filhos) {
      const No& filho = nos_[f];
      no.destinos_abaixo.insert(no.destinos_abaixo.end(), filho.destinos_abaixo.begin(),
                                filho.destinos_abaixo.end());
      no.elementos_abaixo.insert(no.elementos_abaixo.end(), filho.elementos_abaixo.begin(),
                                 filho.elementos_abaixo.end());
    }
  }
}

void LeituraDeCaminhos::Ler(const xml::ElementoXML& raiz, std::string* destino,
                            xml::ElementoXML* achados) const {
  LerNo(0, raiz, destino, achados);
}

void LeituraDeCaminhos::LerNo(std::size_t indice, const xml::ElementoXML& elemento,
                              std::string* destino, xml::ElementoXML* achados) const {
  const No& no = nos_[indice];
  if (!elemento) {
    // Nothing below a missing element: most of an item's groups are absent.
    for (std::size_t d : no.destinos_abaixo) destino[d].clear();
    for (std::size_t e : no.elementos_abaixo) achados[e] = xml::ElementoXML();
    return;
  }
  if (!no.destinos.empty()) {
    std::string texto =
        no.atributo.empty() ? elemento.Texto() : elemento.Atributo(no.atributo).value_or("");
    // The other slots get copies first, as the move into slot 0 empties `texto`.
    for (std::size_t k = 1; k < no.destinos.size(); ++k) destino[no.destinos[k]] = texto;
    destino[no.destinos[0]] = std::move(texto);
  }
  for (std::size_t e : no.elementos) achados[e] = elemento;
  if (no.filhos.empty()) return;
  // Every name asked of the children, in one pass over them.
  std::array<xml::ElementoXML, 32> poucos;
  // Up to 32 names fit in the array on the stack; the vector allocates only beyond that.
  std::vector<xml::ElementoXML> muitos;
  xml::ElementoXML* encontrados = poucos.data();
  if (no.procurados.size() > poucos.size()) {
    muitos.resize(no.procurados.size());
    encontrados = muitos.data();
  }
  elemento.LocalizarVarios(no.procurados.data(), encontrados, no.procurados.size());
  const xml::ElementoXML primeiro =
      no.algum_qualquer ? elemento.PrimeiroFilho() : xml::ElementoXML();
  for (std::size_t k = 0; k < no.filhos.size(); ++k) {
    const No& filho = nos_[no.filhos[k]];
    xml::ElementoXML achado;
    if (!filho.atributo.empty()) {
      // An attribute belongs to the current element, so the child node receives that same element
      // and reads the attribute from it.
      achado = elemento;
    } else if (filho.nomes.empty()) {
      achado = primeiro;
    } else {
      // Alternatives are tried in the order the path writes them: "a|b" takes a when both were
      // found.
      for (std::size_t a = no.inicio_do_filho[k]; a < no.inicio_do_filho[k + 1] && !achado; ++a) {
        achado = encontrados[a];
      }
    }
    // Called even when nothing was found, so that the slots below are cleared of an earlier
    // reading's values.
    LerNo(no.filhos[k], achado, destino, achados);
  }
}

}  // namespace tavolux
