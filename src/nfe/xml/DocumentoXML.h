// The XML document layer the reader works on, over pugixml: load a file with
// strict well-formedness, the three child lookups, the child count, attributes
// and element text. Namespace URIs are resolved from the xmlns / xmlns:p
// declarations in force when the file was loaded; declarations set later with
// DefinirAtributo do not move elements that already exist into another
// namespace. Texts go in and out as UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pugi {
class xml_document;
struct xml_node_struct;
}  // namespace pugi

namespace tavolux::xml {

class DocumentoXML;

// A handle to one element of a loaded document (or nothing). Cheap to copy;
// valid while its document holds the same load.
class ElementoXML {
 public:
  ElementoXML() = default;

  explicit operator bool() const { return no_ != nullptr; }

  // The qualified name as written ("nfe:NFe" or "NFe").
  std::string Nome() const;
  // The name without its prefix ("NFe").
  std::string NomeLocal() const;
  // The element's namespace URI, "" when it has none.
  std::string Namespace() const;

  // Named child: the first child whose qualified or local name is `nome`
  // (letter case counts) and whose namespace is this element's own (any
  // namespace when this element has none). When there is none, an empty
  // element of that name, in this element's namespace, is appended in memory
  // and returned, so a missing element reads as empty text.
  ElementoXML ChildNode(std::string_view nome);
  // ChildNode for several names in one pass over the children: element i is
  // what ChildNode(nomes[i]) gives. The missing ones are added in the order
  // of `nomes`, so a name asked twice gets the same element.
  template <std::size_t N>
  std::array<ElementoXML, N> ChildNodes(const std::array<std::string_view, N>& nomes) {
    std::array<ElementoXML, N> filhos;
    ProcurarVarios(nomes.data(), filhos.data(), N);
    return filhos;
  }
  // Find: the same match, any namespace when this element has none; nothing
  // when there is no such child, and nothing is added.
  ElementoXML Localizar(std::string_view nome) const;
  // Find in a namespace: the first child with that name whose namespace URI
  // equals `uri` without regard to letter case.
  ElementoXML LocalizarNoNamespace(std::string_view nome, std::string_view uri) const;

  // Child nodes: elements, comments, processing instructions, text and CDATA.
  // Whitespace-only text between elements is not kept by the loader.
  int QuantidadeFilhos() const;

  // The attribute's value, or nothing when the element has no such attribute.
  std::optional<std::string> Atributo(std::string_view nome) const;
  // Sets (adding when missing) an attribute; the document is changed in
  // memory only.
  void DefinirAtributo(std::string_view nome, std::string_view valor);

  // The element's text: "" for an element without content, the text of its
  // single text or CDATA child otherwise. Throws Erro when the content is
  // anything else (child elements, several nodes, a comment).
  std::string Texto() const;

 private:
  friend class DocumentoXML;
  ElementoXML(const DocumentoXML* documento, pugi::xml_node_struct* no)
      : documento_(documento), no_(no) {}
  void ProcurarVarios(const std::string_view* nomes, ElementoXML* filhos, std::size_t quantidade);

  const DocumentoXML* documento_ = nullptr;
  pugi::xml_node_struct* no_ = nullptr;
};

class DocumentoXML {
 public:
  DocumentoXML();
  ~DocumentoXML();
  DocumentoXML(const DocumentoXML&) = delete;
  DocumentoXML& operator=(const DocumentoXML&) = delete;

  // Replaces the content with the file at `caminho`. Throws Erro, naming the
  // file, when it cannot be read (missing, a folder, no permission), is
  // empty, has an encoding other than UTF-8 (with or without BOM), UTF-16
  // (with BOM), ISO-8859-1/Latin-1, US-ASCII or Windows-1252, or is not
  // well-formed (the message gives the parser's reason and line and column).
  // After a failed load the document is empty (no root element).
  void CarregarArquivo(const std::string& caminho);
  // The same from text already in memory (UTF-8 unless declared otherwise).
  void CarregarTexto(std::string_view conteudo);

  // Where the content came from, as messages name it ("O arquivo \"x.xml\""
  // or "O texto"); kept after a failed load.
  std::string Origem() const;

  // The root element, or nothing when no document is loaded.
  ElementoXML Raiz() const;

 private:
  friend class ElementoXML;
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

}  // namespace tavolux::xml
