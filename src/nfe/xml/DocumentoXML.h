// The XML document layer the reader works on, over pugixml: load a file with
// strict well-formedness, the child lookups (by name, in the parent's
// namespace or in a given one, and the range of children of one name), the
// child count, attributes and element text. Namespace URIs are resolved from
// the xmlns / xmlns:p declarations. A loaded document is only read: no
// lookup changes it. Texts go in and out as UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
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
  // The same element (or both nothing).
  friend bool operator==(const ElementoXML& a, const ElementoXML& b) { return a.no_ == b.no_; }

  // The qualified name as written ("nfe:NFe" or "NFe").
  std::string Nome() const;
  // The name without its prefix ("NFe").
  std::string NomeLocal() const;
  // Whether the element's qualified or local name is `nome`, as the lookups
  // match names (nothing is called nothing).
  bool Chamado(std::string_view nome) const;
  // The element's namespace URI, "" when it has none.
  std::string Namespace() const;

  // The first child element whose qualified or local name is `nome` (letter
  // case counts) and whose namespace is this element's own (any namespace
  // when this element has none); nothing when there is none. Nothing reads
  // as empty text and finds nothing below it, so a missing element reads as
  // "" wherever it was looked for. Lookups never change the document.
  ElementoXML Localizar(std::string_view nome) const;
  // Localizar for several names in one pass over the children: element i is
  // what Localizar(nomes[i]) gives.
  template <std::size_t N>
  std::array<ElementoXML, N> LocalizarVarios(const std::array<std::string_view, N>& nomes) const {
    std::array<ElementoXML, N> filhos;
    ProcurarVarios(nomes.data(), filhos.data(), N);
    return filhos;
  }
  // The same for `quantidade` names given at run time.
  void LocalizarVarios(const std::string_view* nomes, ElementoXML* filhos,
                       std::size_t quantidade) const {
    ProcurarVarios(nomes, filhos, quantidade);
  }
  // The first child element in this element's namespace (any when it has
  // none), whatever its name.
  ElementoXML PrimeiroFilho() const;
  // Every child element Localizar(nome) would consider, in document order:
  //   for (ElementoXML det : info.FilhosChamados("det")) ...
  class Filhos;
  Filhos FilhosChamados(std::string_view nome) const;
  // Find in a namespace: the first child with that name whose namespace URI
  // equals `uri` without regard to letter case.
  ElementoXML LocalizarNoNamespace(std::string_view nome, std::string_view uri) const;

  // Child nodes: elements, comments, processing instructions, text and CDATA.
  // Whitespace-only text between elements is not kept by the loader.
  int QuantidadeFilhos() const;

  // The attribute's value, or nothing when the element has no such attribute.
  std::optional<std::string> Atributo(std::string_view nome) const;
  // The element's text: "" for an element without content, the text of its
  // single text or CDATA child otherwise. Throws Erro when the content is
  // anything else (child elements, several nodes, a comment).
  std::string Texto() const;

 private:
  friend class DocumentoXML;
  ElementoXML(const DocumentoXML* documento, pugi::xml_node_struct* no)
      : documento_(documento), no_(no) {}
  void ProcurarVarios(const std::string_view* nomes, ElementoXML* filhos,
                      std::size_t quantidade) const;
  // The first child after `anterior` (the first of all when `anterior` is
  // nothing) that Localizar(nome) would consider; any name when `nome` is "".
  ElementoXML Proximo(const ElementoXML& anterior, std::string_view nome) const;

  const DocumentoXML* documento_ = nullptr;
  pugi::xml_node_struct* no_ = nullptr;
};

// The children of one element with one name, as a range.
class ElementoXML::Filhos {
 public:
  class Iterador {
   public:
    Iterador(const ElementoXML* pai, ElementoXML atual, std::string_view nome)
        : pai_(pai), atual_(atual), nome_(nome) {}
    ElementoXML operator*() const { return atual_; }
    Iterador& operator++() {
      atual_ = pai_->Proximo(atual_, nome_);
      return *this;
    }
    bool operator!=(const Iterador& outro) const { return atual_.no_ != outro.atual_.no_; }

   private:
    const ElementoXML* pai_;
    ElementoXML atual_;
    std::string_view nome_;
  };

  Filhos(ElementoXML pai, std::string_view nome) : pai_(pai), nome_(nome) {}
  Iterador begin() const { return Iterador(&pai_, pai_.Proximo(ElementoXML(), nome_), nome_); }
  Iterador end() const { return Iterador(&pai_, ElementoXML(), nome_); }

 private:
  ElementoXML pai_;
  std::string_view nome_;
};

inline ElementoXML::Filhos ElementoXML::FilhosChamados(std::string_view nome) const {
  return Filhos(*this, nome);
}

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
  // well-formed (the message gives the parser's reason and line and column):
  // a character XML does not allow (a control other than tab, line feed and
  // carriage return, U+FFFE, U+FFFF), written as itself or as a character
  // reference, is refused so too. The file is named as names are shown
  // (ComoTextoXml).
  // After a failed load the document is empty (no root element).
  void CarregarArquivo(const std::string& caminho);
  // The same from bytes already in memory (UTF-8 unless declared otherwise).
  // `nome`, when given, names them in messages as a file ("O arquivo
  // \"notas.zip/x.xml\""), and they are held to a file's size limit.
  void CarregarTexto(std::string_view conteudo, const std::string& nome = "");

  // `aviso` is called with a document's size in bytes once it is known and
  // before it is read and parsed (a file's size from the system, bytes'
  // length), so a caller that runs many loads at once can hold back one that
  // would take too much memory. Nothing by default.
  void AoConhecerTamanho(std::function<void(std::size_t)> aviso);
  // Lets go of the loaded document and of the memory kept for the next
  // load: after a very large document, so it does not stay held.
  void Esvaziar();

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
