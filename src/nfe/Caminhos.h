// Reading many paths below one element in one walk. The paths ("ide/nNF",
// "total/ICMSTot/vBC", "imposto/ICMS/*/CST|CSOSN", "@nItem") are laid out as
// a tree of their parts, so each element met is looked at once for every
// name asked of its children, whatever the number of paths.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nfe/xml/DocumentoXML.h"

namespace tavolux {

class LeituraDeCaminhos {
 public:
  // `caminhos[i]` is the path of value i. A part is a name (letter case
  // counts; qualified or local), alternatives ("CST|CSOSN": the first present
  // in that order), "*" (the first child element, whatever its name), or,
  // last, "@name" (an attribute of the element the path has reached). An
  // empty path reads nothing. `elementos[j]` is a path whose element itself
  // is wanted (to read further by other rules), found in the same walk.
  explicit LeituraDeCaminhos(std::span<const std::string_view> caminhos,
                             std::span<const std::string_view> elementos = {});

  // Puts in destino[i] the text of caminhos[i] below `raiz`, "" when the path
  // leads nowhere, and in achados[j] the element of elementos[j] (nothing when
  // it leads nowhere); `destino` and `achados` hold as many as there are
  // paths. Throws Erro (from ElementoXML::Texto) for an element reached that
  // holds more than text.
  void Ler(const xml::ElementoXML& raiz, std::string* destino,
           xml::ElementoXML* achados = nullptr) const;

 private:
  struct No {
    std::string_view parte;               // as written in the path
    std::vector<std::string_view> nomes;  // its alternatives; empty for "*"
    std::string_view atributo;            // "@name": the name
    std::vector<std::size_t> destinos;    // the values this part ends
    std::vector<std::size_t> elementos;   // the elements this part ends
    std::vector<std::size_t> filhos;      // nodes of the parts that follow it
    // The names asked of this node's element's children, every child node's
    // alternatives in a row, and where each child node's start.
    std::vector<std::string_view> procurados;
    std::vector<std::size_t> inicio_do_filho;
    bool algum_qualquer = false;  // some child node is "*"
    // The values and elements this node's parts and every part below it
    // end: all of them are empty when its element is missing.
    std::vector<std::size_t> destinos_abaixo, elementos_abaixo;
  };

  void LerNo(std::size_t no, const xml::ElementoXML& elemento, std::string* destino,
             xml::ElementoXML* achados) const;

  std::vector<No> nos_;  // nos_[0] is the root
};

}  // namespace tavolux
