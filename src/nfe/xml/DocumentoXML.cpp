// The XML document layer over pugixml: strict loading (pugixml accepts more
// than XML allows, so the structure is checked after parsing), namespace
// resolution frozen at load time, the three child lookups, child count,
// attributes and element text.
#include "nfe/xml/DocumentoXML.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <pugixml.hpp>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "comum/CausaDoSistema.h"
#include "comum/Erro.h"
#include "comum/Plataforma.h"
#include "comum/TextoUtf8.h"
#include "nfe/xml/Codificacao.h"

namespace tavolux::xml {

namespace {

// Comments, processing instructions and CDATA are kept; text made only of
// whitespace is dropped (no parse_ws_pcdata). parse_fragment keeps text found
// outside the root element as nodes, so that it can be refused below instead
// of being skipped silently. parse_embed_pcdata keeps the text that opens an
// element's content in the element itself instead of a child node of its
// own: most elements hold just that, and the tree has about half the nodes
// to build and to walk. Counting children and reading text take it back as
// the first child it is (TextoEmbutido).
constexpr unsigned int kOpcoes = pugi::parse_default | pugi::parse_comments | pugi::parse_pi |
                                 pugi::parse_declaration | pugi::parse_doctype |
                                 pugi::parse_fragment | pugi::parse_embed_pcdata;

constexpr std::string_view kNamespaceXml = "http://www.w3.org/XML/1998/namespace";

// The largest file read as a document. Real NF-e documents are at most a few
// megabytes; a larger file is refused before it is read, so a huge or sparse
// file never fills memory.
constexpr std::int64_t kTamanhoMaximo = 100 * 1024 * 1024;

// The deepest nesting of elements accepted. An NF-e nests about ten levels;
// far beyond that a document is refused instead of being read.
constexpr int kProfundidadeMaxima = 1000;

std::string_view Prefixo(const char* nome) {
  const char* dois = std::strchr(nome, ':');
  return dois ? std::string_view(nome, static_cast<std::size_t>(dois - nome)) : std::string_view();
}

std::string_view NomeLocalDe(const char* nome) {
  const char* dois = std::strchr(nome, ':');
  return dois ? std::string_view(dois + 1) : std::string_view(nome);
}

// Whether the NUL-terminated `s` is exactly `nome`.
bool Igual(const char* s, std::string_view nome) {
  std::size_t i = 0;
  while (i < nome.size() && s[i] == nome[i]) ++i;
  return i == nome.size() && s[i] == '\0';
}

// Whether an element named `nome_do_no` answers to `nome`: its qualified name or
// its local name (after its first ':').
bool MesmoNome(const char* nome_do_no, std::string_view nome) {
  if (Igual(nome_do_no, nome)) return true;
  const char* dois = std::strchr(nome_do_no, ':');
  return dois != nullptr && Igual(dois + 1, nome);
}

// Whether the attribute named `nome_atributo` declares `prefixo` ("" being the
// default namespace).
bool Declara(const char* nome_atributo, std::string_view prefixo) {
  if (std::strncmp(nome_atributo, "xmlns", 5) != 0) return false;
  if (prefixo.empty()) return nome_atributo[5] == '\0';
  return nome_atributo[5] == ':' && prefixo == nome_atributo + 6;
}

std::string DescricaoDoParser(pugi::xml_parse_status status) {
  switch (status) {
    case pugi::status_unrecognized_tag:
      return "marcação não reconhecida";
    case pugi::status_bad_pi:
      return "instrução de processamento ou declaração XML malformada";
    case pugi::status_bad_comment:
      return "comentário malformado";
    case pugi::status_bad_cdata:
      return "seção CDATA malformada";
    case pugi::status_bad_doctype:
      return "declaração de tipo de documento (DOCTYPE) malformada";
    case pugi::status_bad_pcdata:
      return "texto malformado";
    case pugi::status_bad_start_element:
      return "marca de abertura de elemento malformada";
    case pugi::status_bad_attribute:
      return "atributo malformado";
    case pugi::status_bad_end_element:
      return "marca de fechamento de elemento malformada";
    case pugi::status_end_element_mismatch:
      return "marca de fechamento não corresponde à marca de abertura";
    case pugi::status_no_document_element:
      return "o documento não tem elemento raiz";
    case pugi::status_out_of_memory:
      return "memória insuficiente";
    default:
      return "erro interno do leitor de XML";
  }
}

// What the '&' at some offset of a text starts.
enum class Referencia {
  Valida,
  // A bare '&', a reference without its ';', or a name XML does not
  // predefine (in a document without DOCTYPE).
  Malformada,
  // A well-formed character reference to a code point that is no character
  // XML allows: a control, a surrogate, U+FFFE, U+FFFF, or past U+10FFFF.
  CaractereProibido,
};

// The value of the digits of a character reference from `i` on (hex or
// decimal), with `i` left after them; past U+10FFFF, however many digits
// follow, it stays 0x110000.
std::uint32_t ValorDaReferencia(std::string_view texto, std::size_t& i, bool hex) {
  constexpr std::uint32_t kAlem = 0x110000;
  std::uint32_t valor = 0;
  for (; i < texto.size(); ++i) {
    const char c = texto[i];
    std::uint32_t d = 0;
    if (c >= '0' && c <= '9') {
      d = static_cast<std::uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<std::uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    valor = std::min(valor * (hex ? 16 : 10) + d, kAlem);
  }
  return valor;
}

// What the '&' at `pos` starts: a character reference to a character XML
// allows or a reference to an entity XML predefines (any entity name when
// the document has a DOCTYPE, whose internal subset may declare more) are
// valid. `tem_doctype()` is asked only for a name XML does not predefine.
template <typename TemDoctype>
Referencia TipoDaReferencia(std::string_view texto, std::size_t pos, TemDoctype tem_doctype) {
  std::size_t i = pos + 1;
  if (i < texto.size() && texto[i] == '#') {
    ++i;
    const bool hex = i < texto.size() && texto[i] == 'x';
    if (hex) ++i;
    const std::size_t inicio = i;
    const std::uint32_t valor = ValorDaReferencia(texto, i, hex);
    if (i == inicio || i >= texto.size() || texto[i] != ';') return Referencia::Malformada;
    return EhCaractereXml(valor) ? Referencia::Valida : Referencia::CaractereProibido;
  }
  const std::size_t inicio = i;
  while (i < texto.size()) {
    const char c = texto[i];
    const bool de_nome = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == ':' ||
                         static_cast<unsigned char>(c) >= 0x80;
    if (!de_nome) break;
    ++i;
  }
  if (i == inicio || i >= texto.size() || texto[i] != ';') return Referencia::Malformada;
  const std::string_view nome = texto.substr(inicio, i - inicio);
  const bool valida = nome == "lt" || nome == "gt" || nome == "amp" || nome == "apos" ||
                      nome == "quot" || tem_doctype();
  return valida ? Referencia::Valida : Referencia::Malformada;
}

// Why the character reference at `pos` (Referencia::CaractereProibido) is
// refused, quoting it (its start alone when it is long).
std::string MotivoDaReferencia(std::string_view texto, std::size_t pos) {
  std::size_t i = pos + 2;
  const bool hex = texto[i] == 'x';
  if (hex) ++i;
  const std::uint32_t valor = ValorDaReferencia(texto, i, hex);
  constexpr std::size_t kMaisLonga = 32;
  const std::size_t tamanho = i + 1 - pos;
  const std::string citada =
      "\"" +
      (tamanho <= kMaisLonga ? std::string(texto.substr(pos, tamanho))
                             : std::string(texto.substr(pos, kMaisLonga - 4)) + "…;") +
      "\"";
  if (valor > 0x10FFFF) {
    return "a referência " + citada + " passa de U+10FFFF, o último caractere Unicode";
  }
  char codigo[16];
  std::snprintf(codigo, sizeof codigo, "U+%04X", static_cast<unsigned>(valor));
  return "a referência " + citada + " representa o caractere " + codigo +
         ", que não é permitido em XML";
}

// The offset of the first '&' that does not start a valid reference, outside
// comments, CDATA sections and processing instructions (where '&' is an
// ordinary character), and in `tipo` what it starts; npos when there is
// none. One pass over the text.
std::size_t PrimeiraReferenciaInvalida(std::string_view texto, Referencia& tipo) {
  struct Trecho {
    std::string_view abre, fecha;
  };
  static constexpr Trecho kTrechos[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
  constexpr std::size_t npos = std::string_view::npos;
  const auto achar = [texto](char c, std::size_t de) {
    if (de >= texto.size()) return npos;
    const void* p = std::memchr(texto.data() + de, c, texto.size() - de);
    return p == nullptr ? npos
                        : static_cast<std::size_t>(static_cast<const char*>(p) - texto.data());
  };
  // Looked for once, and only when a reference names an entity of its own.
  int doctype = -1;
  const auto tem_doctype = [&] {
    if (doctype < 0) doctype = texto.find("<!DOCTYPE") != npos ? 1 : 0;
    return doctype == 1;
  };
  // Sections open with "<!" or "<?", and '<' is in every tag: the scan
  // follows the next '&' and the next '!' and '?' (each found with memchr and
  // kept until passed), and stops after the last '&', so a document without
  // one costs a single memchr.
  std::size_t e_comercial = achar('&', 0);
  if (e_comercial == npos) return npos;
  std::size_t de = 0;  // where the scan stands: everything before is settled
  std::size_t exclamacao = achar('!', 1), interrogacao = achar('?', 1);
  for (;;) {
    if (e_comercial != npos && e_comercial < de) e_comercial = achar('&', de);
    if (e_comercial == npos) return npos;
    // A '!' or '?' at de itself follows a character already settled.
    if (exclamacao != npos && exclamacao <= de) exclamacao = achar('!', de + 1);
    if (interrogacao != npos && interrogacao <= de) interrogacao = achar('?', de + 1);
    const std::size_t marca = std::min(exclamacao, interrogacao);
    if (e_comercial < marca) {
      tipo = TipoDaReferencia(texto, e_comercial, tem_doctype);
      if (tipo != Referencia::Valida) return e_comercial;
      de = e_comercial + 1;
      continue;
    }
    const std::size_t i = marca - 1;  // a section's '<'
    de = marca;
    if (texto[i] != '<') continue;
    for (const Trecho& t : kTrechos) {
      if (texto.compare(i, t.abre.size(), t.abre) != 0) continue;
      const std::size_t fim = texto.find(t.fecha, i + t.abre.size());
      // An unclosed section runs to the end; the parser reports it.
      if (fim == npos) return npos;
      de = fim + t.fecha.size();
      break;
    }
  }
}

// The characters the parser takes into a name: ASCII letters and digits,
// '_', ':', '-', '.' and every byte of a longer UTF-8 sequence.
constexpr auto kCaracteresDeNome = [] {
  std::array<bool, 256> tabela{};
  for (int c = 0; c < 256; ++c) {
    tabela[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                          (c >= '0' && c <= '9') || c == '_' || c == ':' ||
                                          c == '-' || c == '.' || c >= 0x80;
  }
  return tabela;
}();

bool CaractereDeNome(char c) { return kCaracteresDeNome[static_cast<unsigned char>(c)]; }

// Whether some element name in `texto`, not yet parsed, may hold a ':': a
// ':' whose run of name characters comes right after a '<'. Never false when
// one does, since an element name begins right after its '<'; a ':' in text,
// in attribute values or in attribute names has something else before its
// run. A document has few ':' (dates, URIs), each found with memchr.
bool TalvezNomeComDoisPontos(std::string_view texto) {
  std::size_t de = 0;
  while (const void* p =
             de < texto.size() ? std::memchr(texto.data() + de, ':', texto.size() - de) : nullptr) {
    const auto dois = static_cast<std::size_t>(static_cast<const char*>(p) - texto.data());
    std::size_t inicio = dois;
    // A ':' earlier in the same run has had its answer already.
    while (inicio > 0 && CaractereDeNome(texto[inicio - 1]) && texto[inicio - 1] != ':') --inicio;
    if (inicio > 0 && texto[inicio - 1] == '<') return true;
    de = dois + 1;
  }
  return false;
}

// Why a DOCTYPE is refused. NF-e documents have none; refusing it keeps
// entity declarations (expansion bombs, entities that name other files) from
// being taken in at all.
std::string MotivoDoDoctype(std::string_view declaracao) {
  const std::size_t entidade = declaracao.find("<!ENTITY");
  if (entidade == std::string_view::npos) {
    return "o documento tem uma declaração DOCTYPE (DTD), que não é aceita";
  }
  if (declaracao.find("SYSTEM", entidade) != std::string_view::npos ||
      declaracao.find("PUBLIC", entidade) != std::string_view::npos) {
    return "o documento declara uma entidade externa (DTD), que não é lida";
  }
  return "o documento declara entidades (DTD), que não são expandidas";
}

// Moves `no` to the first element among itself and its following siblings;
// false when there is none. type() is node_null for an empty node, so one
// call per node tells both.
bool IrAoElemento(pugi::xml_node& no) {
  for (;;) {
    const pugi::xml_node_type tipo = no.type();
    if (tipo == pugi::node_element) return true;
    if (tipo == pugi::node_null) return false;
    no = no.next_sibling();
  }
}

// The prefixes in scope while the elements are checked after parsing: for
// each prefix the URIs declared by the open elements, innermost last, so that
// resolving a prefix costs the same at any depth. Each declaration remembers
// the depth of its element, so leaving an element that declares nothing (most
// do) costs one comparison.
class EscopoDeNamespaces {
 public:
  // An "xmlns:p" attribute of the element at `profundidade`.
  void Declarar(std::string_view prefixo, std::string_view uri, int profundidade) {
    uris_[prefixo].push_back(uri);
    declarados_.push_back({prefixo, profundidade});
  }
  // Leaves the element at `profundidade`: its declarations go out of scope.
  void Sair(int profundidade) {
    while (!declarados_.empty() && declarados_.back().profundidade == profundidade) {
      uris_.find(declarados_.back().prefixo)->second.pop_back();
      declarados_.pop_back();
    }
  }
  // The URI bound to `prefixo` (not empty); "" when unbound.
  std::string_view Resolver(std::string_view prefixo) const {
    if (!declarados_.empty()) {
      const auto it = uris_.find(prefixo);
      if (it != uris_.end() && !it->second.empty()) return it->second.back();
    }
    return prefixo == "xml" ? kNamespaceXml : std::string_view();
  }

 private:
  struct Declarado {
    std::string_view prefixo;
    int profundidade;
  };
  std::unordered_map<std::string_view, std::vector<std::string_view>> uris_;
  std::vector<Declarado> declarados_;
};

// A path as names are shown (comum/TextoUtf8.h): the same as the listing
// shows the entry.
std::string Citar(const std::string& caminho) { return "\"" + ComoTextoXml(caminho) + "\""; }

[[noreturn]] void FalharAbertura(int erro, const std::string& aspas) {
  if (erro == ENOENT || erro == ENOTDIR) throw Erro("O arquivo " + aspas + " não existe.");
  if (erro == EACCES || erro == EPERM)
    throw Erro("Sem permissão para ler o arquivo " + aspas + ".");
  throw Erro("Não foi possível abrir o arquivo " + aspas + ": " + CausaDoSistema(erro) + ".");
}

// Refuses a document of `tamanho` bytes above the limit, named `aspas`.
void VerificarTamanho(std::int64_t tamanho, const std::string& aspas) {
  if (tamanho > kTamanhoMaximo) {
    constexpr std::int64_t kMega = 1024 * 1024;
    throw Erro("O arquivo " + aspas + " tem " + std::to_string((tamanho + kMega - 1) / kMega) +
               " MB, mais que os " + std::to_string(kTamanhoMaximo / kMega) +
               " MB aceitos para um documento, e não foi lido.");
  }
}

// Refuses what is not a regular file of an acceptable size: a folder, a FIFO
// (reading one would wait for a writer for ever), a socket, a device, a file
// too large to be a document.
void VerificarTipoETamanho(const InfoDeArquivo& info, const std::string& aspas) {
  if (info.Tipo == TipoDeArquivo::Pasta) throw Erro(aspas + " é uma pasta, não um arquivo XML.");
  if (info.Tipo != TipoDeArquivo::Comum) {
    const char* tipo = info.Tipo == TipoDeArquivo::Fifo          ? "um pipe nomeado (FIFO)"
                       : info.Tipo == TipoDeArquivo::Socket      ? "um socket"
                       : info.Tipo == TipoDeArquivo::Dispositivo ? "um dispositivo"
                                                                 : "um arquivo especial";
    throw Erro(aspas + " não é um arquivo comum: é " + tipo + ".");
  }
  VerificarTamanho(info.Tamanho, aspas);
}

// Reads the file at `caminho`, quoted in messages as `aspas`, into `destino`;
// `aviso`, when set, hears its size before it is read.
void LerArquivo(const std::string& caminho, const std::string& aspas, std::string& destino,
                const std::function<void(std::size_t)>& aviso) {
  // Looked at before it is opened, so that a FIFO or a device is never
  // opened; the open file is looked at again, as the name may have changed
  // in between. The open does not wait on a FIFO either.
  InfoDeArquivo info;
  if (const int erro = ConsultarCaminho(caminho, info); erro != 0) FalharAbertura(erro, aspas);
  VerificarTipoETamanho(info, aspas);
  ArquivoParaLer arquivo;
  if (const int erro = arquivo.Abrir(caminho); erro != 0) FalharAbertura(erro, aspas);
  if (const int erro = arquivo.Consultar(info); erro != 0) {
    throw Erro("Não foi possível ler o arquivo " + aspas + ": " + CausaDoSistema(erro) + ".");
  }
  VerificarTipoETamanho(info, aspas);
  // A regular file after all: reads may wait for the disk again (a network
  // or FUSE file system may honour O_NONBLOCK and answer EAGAIN).
  arquivo.LeiturasComEspera();
  if (aviso) aviso(static_cast<std::size_t>(info.Tamanho));

  destino.resize(static_cast<std::size_t>(info.Tamanho));
  std::size_t lido = 0;
  for (;;) {
    // Past the size reported when opened, read in chunks: the file may have
    // grown, though never past the limit.
    char extra[4096];
    const bool no_tamanho = lido < destino.size();
    char* alvo = no_tamanho ? destino.data() + lido : extra;
    const std::size_t espaco = no_tamanho ? destino.size() - lido : sizeof extra;
    const long long n = arquivo.Ler(alvo, espaco);
    if (n < 0) {
      throw Erro("Não foi possível ler o arquivo " + aspas + ": " + CausaDoSistema(errno) + ".");
    }
    if (n == 0) break;
    if (no_tamanho) {
      lido += static_cast<std::size_t>(n);
    } else {
      destino.append(extra, static_cast<std::size_t>(n));
      lido = destino.size();
      if (lido > static_cast<std::size_t>(kTamanhoMaximo)) {
        info.Tamanho = static_cast<std::int64_t>(lido);
        VerificarTipoETamanho(info, aspas);
      }
    }
  }
  destino.resize(lido);
}

}  // namespace

struct DocumentoXML::Estado {
  pugi::xml_document documento;
  // The bytes as read, untouched, and the UTF-8 text pugixml parses in place
  // (its nodes point into it). Both keep their capacity from file to file.
  std::string bruto;
  std::string texto;
  std::function<void(std::size_t)> aviso_de_tamanho;
  // Where the content came from, for messages: "O arquivo \"...\"" or
  // "O texto".
  std::string origem;
  // The last elements whose namespace was resolved, found or asked: the
  // reader goes down from what it has just found, so the parent of one lookup
  // is often the child found by the one before, and resolving it again would
  // walk up to the root. Any change to the tree empties it (the URIs point
  // into attribute values).
  static constexpr std::size_t kUrisLembradas = 16;
  mutable std::array<pugi::xml_node_struct*, kUrisLembradas> nos_lembrados{};
  mutable std::array<std::string_view, kUrisLembradas> uris_lembradas{};
  mutable std::size_t proxima_lembrada = 0;

  void EsquecerUris() const { nos_lembrados.fill(nullptr); }

  void LembrarUri(pugi::xml_node_struct* no, std::string_view uri) const {
    nos_lembrados[proxima_lembrada] = no;
    uris_lembradas[proxima_lembrada] = uri;
    proxima_lembrada = (proxima_lembrada + 1) % kUrisLembradas;
  }

  // Whether some element name may hold a ':' (told from the text at load,
  // ): without one, a name is matched by its qualified name
  // alone.
  bool nome_com_dois_pontos = false;

  // Scratch list of ProcurarFilhos, kept from one lookup to the next.
  mutable std::vector<std::size_t> seguintes;

  void Limpar() {
    EsquecerUris();
    nome_com_dois_pontos = false;
    documento.reset();
  }

  // The text that opens the content of `el`, which the parser keeps in the
  // element itself (parse_embed_pcdata), or null when its content does not
  // open with text. The parser points that value into `texto`; an element
  // without one has no value at all.
  const char* TextoEmbutido(pugi::xml_node el) const {
    const char* valor = el.value();
    return valor >= texto.data() && valor < texto.data() + texto.size() ? valor : nullptr;
  }

  // The prefix of an element's name; no name has one in most documents.
  std::string_view PrefixoDoElemento(pugi::xml_node el) const {
    return nome_com_dois_pontos ? Prefixo(el.name()) : std::string_view();
  }

  // The URI `el` itself declares for `prefixo` as of load time, if any.
  std::optional<std::string_view> DeclaracaoNoElemento(pugi::xml_node el,
                                                       std::string_view prefixo) const {
    for (pugi::xml_attribute a = el.first_attribute(); a; a = a.next_attribute()) {
      if (Declara(a.name(), prefixo)) return std::string_view(a.value());
    }
    return std::nullopt;
  }

  // The URI bound to `prefixo` in the scope of `el`; "" when unbound.
  std::string_view Resolver(pugi::xml_node el, std::string_view prefixo) const {
    for (pugi::xml_node n = el; n.type() == pugi::node_element; n = n.parent()) {
      if (auto uri = DeclaracaoNoElemento(n, prefixo)) return *uri;
    }
    return prefixo == "xml" ? kNamespaceXml : std::string_view();
  }

  std::string_view UriDe(pugi::xml_node el) const {
    pugi::xml_node_struct* const no = el.internal_object();
    for (std::size_t i = 0; i < kUrisLembradas; ++i) {
      if (nos_lembrados[i] == no) return uris_lembradas[i];
    }
    const std::string_view uri = Resolver(el, PrefixoDoElemento(el));
    LembrarUri(no, uri);
    return uri;
  }

  // The URI of a child whose parent's prefix and URI are known: the common case
  // (same prefix, nothing declared on the child) costs no walk up the tree.
  // Without prefixes, a child without attributes is in its parent's
  // namespace: two calls into pugixml tell.
  std::string_view UriDoFilho(pugi::xml_node filho, pugi::xml_node pai,
                              std::string_view prefixo_pai, std::string_view uri_pai) const {
    if (!nome_com_dois_pontos && !filho.first_attribute()) {
      return uri_pai;
    }
    return UriDeclaradaDoFilho(filho, pai, prefixo_pai, uri_pai);
  }

  std::string_view UriDeclaradaDoFilho(pugi::xml_node filho, pugi::xml_node pai,
                                       std::string_view prefixo_pai,
                                       std::string_view uri_pai) const {
    const std::string_view prefixo = PrefixoDoElemento(filho);
    if (auto uri = DeclaracaoNoElemento(filho, prefixo)) return *uri;
    if (prefixo == prefixo_pai) return uri_pai;
    return Resolver(pai, prefixo);
  }

  // For each of the `quantidade` names, the first child element answering to
  // it whose namespace URI `aceita`, stored through `achado(i)` (which starts
  // null). One pass over the children, ended once every name is found;
  // namespaces are resolved only once a name matches.
  template <typename Criterio, typename Achado>
  void ProcurarFilhos(pugi::xml_node pai, const std::string_view* nomes, std::size_t quantidade,
                      Criterio aceita, Achado achado) const {
    std::string_view prefixo_pai, uri_pai;
    bool resolvido = false;
    // Whether the child `f`, whose name matches, is in a namespace `aceita`;
    // the parent's namespace is resolved the first time.
    const auto aceito = [&](pugi::xml_node f) {
      if (!resolvido) {
        prefixo_pai = PrefixoDoElemento(pai);
        uri_pai = UriDe(pai);
        resolvido = true;
      }
      return aceita(uri_pai, [&] {
        const std::string_view uri = UriDoFilho(f, pai, prefixo_pai, uri_pai);
        LembrarUri(f.internal_object(), uri);
        return uri;
      });
    };
    // A child may answer to several names ("p:x" and "x", or one name asked
    // twice): every name still missing is tried. Without a ':' in any name
    // only the qualified name counts, so names of another length are passed
    // over at once; many names are listed by length (the last list holds
    // every longer one), and a child is compared only with those of its own.
    constexpr std::size_t kComprimentos = 16, kFim = static_cast<std::size_t>(-1);
    const bool por_comprimento = !nome_com_dois_pontos && quantidade > 4;
    std::array<std::size_t, kComprimentos> primeiro;
    if (por_comprimento) {
      primeiro.fill(kFim);
      seguintes.resize(quantidade);
      for (std::size_t i = quantidade; i-- > 0;) {
        const std::size_t comprimento = std::min(nomes[i].size(), kComprimentos - 1);
        seguintes[i] = primeiro[comprimento];
        primeiro[comprimento] = i;
      }
    }
    std::size_t faltam = quantidade;
    for (pugi::xml_node f = pai.first_child(); faltam > 0; f = f.next_sibling()) {
      // type() is node_null past the last child.
      const pugi::xml_node_type tipo = f.type();
      if (tipo == pugi::node_null) return;
      if (tipo != pugi::node_element) continue;
      const char* nome_filho = f.name();
      const std::size_t tamanho = nome_com_dois_pontos ? 0 : std::strlen(nome_filho);
      const auto tentar = [&](std::size_t i) {
        if (achado(i) != nullptr) return;
        const bool mesmo_nome = nome_com_dois_pontos
                                    ? MesmoNome(nome_filho, nomes[i])
                                    : nomes[i].size() == tamanho && Igual(nome_filho, nomes[i]);
        if (mesmo_nome && aceito(f)) {
          achado(i) = f.internal_object();
          --faltam;
        }
      };
      if (por_comprimento) {
        for (std::size_t i = primeiro[std::min(tamanho, kComprimentos - 1)]; i != kFim;
             i = seguintes[i]) {
          tentar(i);
        }
      } else {
        for (std::size_t i = 0; i < quantidade; ++i) tentar(i);
      }
    }
  }

  // The first child element answering to `nome` whose namespace URI `aceita`.
  template <typename Criterio>
  pugi::xml_node ProcurarFilho(pugi::xml_node pai, std::string_view nome, Criterio aceita) const {
    pugi::xml_node_struct* achado = nullptr;
    ProcurarFilhos(pai, &nome, 1, aceita,
                   [&achado](std::size_t) -> pugi::xml_node_struct*& { return achado; });
    return pugi::xml_node(achado);
  }

  // The named child's rule: the parent's namespace, any when it has none.
  static bool NoNamespaceDoPai(std::string_view uri_pai, auto uri_filho) {
    if (uri_pai.empty()) return true;
    const std::string_view uri = uri_filho();
    // A child without a declaration of its own resolves to the very text of
    // its parent's URI.
    return uri.size() == uri_pai.size() && (uri.data() == uri_pai.data() || uri == uri_pai);
  }

  pugi::xml_node ProcurarFilho(pugi::xml_node pai, std::string_view nome) const {
    return ProcurarFilho(pai, nome, [](std::string_view uri_pai, auto uri_filho) {
      return NoNamespaceDoPai(uri_pai, uri_filho);
    });
  }

  // The first element after `depois` among the children of `pai` (from the
  // first child when `depois` is null) that answers to `nome` (any name when
  // `nome` is empty) and is in the parent's namespace (any when it has none).
  pugi::xml_node ProximoFilho(pugi::xml_node pai, pugi::xml_node depois,
                              std::string_view nome) const {
    const std::string_view prefixo_pai = PrefixoDoElemento(pai);
    const std::string_view uri_pai = UriDe(pai);
    for (pugi::xml_node f = depois ? depois.next_sibling() : pai.first_child(); f;
         f = f.next_sibling()) {
      if (f.type() != pugi::node_element) continue;
      if (!nome.empty() && !MesmoNome(f.name(), nome)) continue;
      const bool aceito = NoNamespaceDoPai(uri_pai, [&] {
        const std::string_view uri = UriDoFilho(f, pai, prefixo_pai, uri_pai);
        LembrarUri(f.internal_object(), uri);
        return uri;
      });
      if (aceito) return f;
    }
    return {};
  }

  [[noreturn]] void Falhar(const std::string& origem, const std::string& motivo,
                           std::size_t posicao) {
    std::string mensagem = origem + " não é um XML válido: " + motivo;
    if (posicao != FalhaCodificacao::kSemPosicao) {
      // The parser has written over `texto`; convert the untouched bytes again
      // to tell the line and column.
      std::string original;
      FalhaCodificacao ignorada;
      ConverterParaUtf8(bruto, original, ignorada);
      const Posicao p = PosicaoNoTexto(original, posicao);
      mensagem +=
          " (linha " + std::to_string(p.linha) + ", coluna " + std::to_string(p.coluna) + ")";
    }
    Limpar();
    throw Erro(mensagem + ".");
  }

  std::size_t Deslocamento(pugi::xml_node no, std::ptrdiff_t ajuste) const {
    const std::ptrdiff_t d = no.offset_debug();
    return d < 0 ? FalhaCodificacao::kSemPosicao : static_cast<std::size_t>(d + ajuste);
  }

  std::size_t Deslocamento(pugi::xml_attribute a, pugi::xml_node dono) const {
    const char* nome = a.name();
    if (nome >= texto.data() && nome < texto.data() + texto.size()) {
      return static_cast<std::size_t>(nome - texto.data());
    }
    return Deslocamento(dono, -1);
  }

  void Analisar(const std::string& origem);
  void VerificarNivelDoDocumento(const std::string& origem);
  void VerificarElementos(const std::string& origem);
  void VerificarElemento(pugi::xml_node el, const char* nome, const char* dois,
                         pugi::xml_attribute primeiro, int profundidade, EscopoDeNamespaces& escopo,
                         const std::string& origem);
  void VerificarAtributos(pugi::xml_node el, pugi::xml_attribute primeiro,
                          const EscopoDeNamespaces& escopo, const std::string& origem);
};

void DocumentoXML::Estado::Analisar(const std::string& origem) {
  FalhaCodificacao falha;
  if (!ConverterParaUtf8(bruto, texto, falha)) Falhar(origem, falha.motivo, falha.posicao);

  // pugixml leaves an unknown reference or a bare '&' as text, and decodes a
  // character reference to any number (&#0; cuts the text, &#1; is a
  // control); XML allows neither. With a DOCTYPE any entity name passes
  // here: the DOCTYPE itself is refused after parsing, with its own reason.
  Referencia tipo = Referencia::Valida;
  const std::size_t referencia = PrimeiraReferenciaInvalida(texto, tipo);
  if (referencia != std::string::npos) {
    Falhar(origem,
           tipo == Referencia::CaractereProibido
               ? MotivoDaReferencia(texto, referencia)
               : std::string("'&' sem escape ou referência a entidade desconhecida"),
           referencia);
  }
  // Told from the text before the parser writes over it: without a ':' in
  // any element name, the checks and the lookups pass over prefixes.
  nome_com_dois_pontos = TalvezNomeComDoisPontos(texto);

  const pugi::xml_parse_result r =
      documento.load_buffer_inplace(texto.data(), texto.size(), kOpcoes, pugi::encoding_utf8);
  if (!r) {
    // Not the document's fault: said as memory that ran out, which a caller
    // may try again with more memory free.
    if (r.status == pugi::status_out_of_memory) {
      documento.reset();
      throw std::bad_alloc();
    }
    const auto posicao = static_cast<std::size_t>(r.offset);
    // An element left open at the end is reported on the last character; a
    // real mismatch points at a closing tag's name, never that far.
    if (r.status == pugi::status_end_element_mismatch && posicao + 1 >= texto.size()) {
      Falhar(origem, "o documento termina antes de fechar seus elementos", texto.size());
    }
    Falhar(origem, DescricaoDoParser(r.status), posicao);
  }

  VerificarNivelDoDocumento(origem);
  VerificarElementos(origem);
}

// Every element in document order, without recursion (a document may nest
// deeply), with the prefixes in scope kept as it goes.
void DocumentoXML::Estado::VerificarElementos(const std::string& origem) {
  EscopoDeNamespaces escopo;
  int profundidade = 0;
  pugi::xml_node el = documento.document_element();
  for (;;) {
    if (++profundidade > kProfundidadeMaxima) {
      Falhar(origem,
             "os elementos estão aninhados em mais de " + std::to_string(kProfundidadeMaxima) +
                 " níveis",
             Deslocamento(el, -1));
    }
    // Most elements have neither attributes nor a prefix: two calls into
    // pugixml tell, and the name is looked at only when some name of the
    // document may hold a ':'.
    const char* nome = nome_com_dois_pontos ? el.name() : nullptr;
    const char* dois = nome != nullptr ? std::strchr(nome, ':') : nullptr;
    if (const pugi::xml_attribute primeiro = el.first_attribute(); primeiro || dois != nullptr) {
      VerificarElemento(el, nome, dois, primeiro, profundidade, escopo, origem);
    }
    if (pugi::xml_node filho = el.first_child(); IrAoElemento(filho)) {
      el = filho;
      continue;
    }
    for (;;) {
      escopo.Sair(profundidade);
      if (--profundidade == 0) return;  // the root element is left
      if (pugi::xml_node irmao = el.next_sibling(); IrAoElemento(irmao)) {
        el = irmao;
        break;
      }
      el = el.parent();
    }
  }
}

// Outside the root element XML allows only the declaration (first thing in the
// file), one DOCTYPE before the root, comments, processing instructions and
// whitespace.
void DocumentoXML::Estado::VerificarNivelDoDocumento(const std::string& origem) {
  int elementos = 0;
  for (pugi::xml_node n = documento.first_child(); n; n = n.next_sibling()) {
    switch (n.type()) {
      case pugi::node_declaration:
        // The name "xml" sits two characters after "<?".
        if (n != documento.first_child() || n.offset_debug() != 2) {
          Falhar(origem, "a declaração XML só pode aparecer no início do arquivo",
                 Deslocamento(n, -2));
        }
        if (std::strcmp(n.first_attribute().name(), "version") != 0) {
          Falhar(origem, "a declaração XML não começa pela versão", Deslocamento(n, -2));
        }
        break;
      case pugi::node_doctype:
        if (elementos > 0) Falhar(origem, "declaração DOCTYPE fora de lugar", Deslocamento(n, 0));
        Falhar(origem, MotivoDoDoctype(n.value()), Deslocamento(n, 0));
      case pugi::node_element:
        if (++elementos > 1) Falhar(origem, "há mais de um elemento raiz", Deslocamento(n, -1));
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        Falhar(origem, "há texto fora do elemento raiz", Deslocamento(n, 0));
      default:
        break;
    }
  }
  if (elementos == 0) Falhar(origem, "o documento não tem elemento raiz", texto.size());
}

// An element with attributes or a ':' in its name (`dois`, the first one,
// set only with `nome`):
// attribute names unique in the element; every prefix used by the element or
// its attributes declared in scope. The element's own declarations count,
// wherever they stand among its attributes.
void DocumentoXML::Estado::VerificarElemento(pugi::xml_node el, const char* nome, const char* dois,
                                             pugi::xml_attribute primeiro, int profundidade,
                                             EscopoDeNamespaces& escopo,
                                             const std::string& origem) {
  for (pugi::xml_attribute a = primeiro; a; a = a.next_attribute()) {
    const char* nome_atributo = a.name();
    if (std::strncmp(nome_atributo, "xmlns:", 6) == 0) {
      escopo.Declarar(nome_atributo + 6, a.value(), profundidade);
    }
  }
  if (dois != nullptr && dois != nome) {
    const std::string_view prefixo(nome, static_cast<std::size_t>(dois - nome));
    if (prefixo != "xml" && (prefixo == "xmlns" || escopo.Resolver(prefixo).empty())) {
      Falhar(
          origem,
          "o prefixo \"" + std::string(prefixo) + "\" do elemento <" + nome + "> não foi declarado",
          Deslocamento(el, -1));
    }
  }
  if (primeiro) VerificarAtributos(el, primeiro, escopo, origem);
}

void DocumentoXML::Estado::VerificarAtributos(pugi::xml_node el, pugi::xml_attribute primeiro,
                                              const EscopoDeNamespaces& escopo,
                                              const std::string& origem) {
  // A few attributes are compared pairwise; many go through a set, so an
  // element with thousands of them costs no more than their number.
  constexpr int kPoucos = 16;
  int quantidade = 0;
  std::unordered_set<std::string_view> vistos;
  for (pugi::xml_attribute a = primeiro; a; a = a.next_attribute()) {
    const char* nome_atributo = a.name();
    bool repetido = false;
    if (++quantidade <= kPoucos) {
      for (pugi::xml_attribute antes = primeiro; antes != a && !repetido;
           antes = antes.next_attribute()) {
        repetido = std::strcmp(antes.name(), nome_atributo) == 0;
      }
    } else {
      if (vistos.empty()) {
        for (pugi::xml_attribute antes = primeiro; antes != a; antes = antes.next_attribute()) {
          vistos.insert(antes.name());
        }
      }
      repetido = !vistos.insert(nome_atributo).second;
    }
    if (repetido) {
      Falhar(origem,
             "o atributo \"" + std::string(nome_atributo) +
                 "\" aparece mais de uma vez no elemento <" + el.name() + ">",
             Deslocamento(a, el));
    }
    const std::string_view p = Prefixo(nome_atributo);
    if (p == "xmlns") {
      if (*a.value() == '\0') {
        Falhar(origem, "a declaração \"" + std::string(nome_atributo) + "\" está vazia",
               Deslocamento(a, el));
      }
    } else if (!p.empty() && p != "xml" && escopo.Resolver(p).empty()) {
      Falhar(origem,
             "o prefixo \"" + std::string(p) + "\" do atributo \"" + nome_atributo +
                 "\" não foi declarado",
             Deslocamento(a, el));
    }
  }
}

DocumentoXML::DocumentoXML() : estado_(std::make_unique<Estado>()) {}
DocumentoXML::~DocumentoXML() = default;

void DocumentoXML::CarregarArquivo(const std::string& caminho) {
  Estado& e = *estado_;
  e.Limpar();
  const std::string aspas = Citar(caminho);
  try {
    LerArquivo(caminho, aspas, e.bruto, e.aviso_de_tamanho);
  } catch (...) {
    e.bruto.clear();
    throw;
  }
  e.origem = "O arquivo " + aspas;
  if (e.bruto.empty()) throw Erro(e.origem + " está vazio.");
  e.Analisar(e.origem);
}

void DocumentoXML::CarregarTexto(std::string_view conteudo, const std::string& nome) {
  Estado& e = *estado_;
  e.Limpar();
  if (!nome.empty()) VerificarTamanho(static_cast<std::int64_t>(conteudo.size()), Citar(nome));
  if (e.aviso_de_tamanho) e.aviso_de_tamanho(conteudo.size());
  e.bruto.assign(conteudo);
  e.origem = nome.empty() ? "O texto" : "O arquivo " + Citar(nome);
  if (e.bruto.empty())
    throw Erro(nome.empty() ? "O texto XML está vazio." : e.origem + " está vazio.");
  e.Analisar(e.origem);
}

std::string DocumentoXML::Origem() const { return estado_->origem; }

void DocumentoXML::AoConhecerTamanho(std::function<void(std::size_t)> aviso) {
  estado_->aviso_de_tamanho = std::move(aviso);
}

void DocumentoXML::Esvaziar() {
  Estado& e = *estado_;
  e.Limpar();
  std::string().swap(e.bruto);
  std::string().swap(e.texto);
}

ElementoXML DocumentoXML::Raiz() const {
  return ElementoXML(this, estado_->documento.document_element().internal_object());
}

std::string ElementoXML::Nome() const { return no_ ? pugi::xml_node(no_).name() : ""; }

std::string ElementoXML::NomeLocal() const {
  return no_ ? std::string(NomeLocalDe(pugi::xml_node(no_).name())) : "";
}

bool ElementoXML::Chamado(std::string_view nome) const {
  return no_ != nullptr && MesmoNome(pugi::xml_node(no_).name(), nome);
}

std::string ElementoXML::Namespace() const {
  return no_ ? std::string(documento_->estado_->UriDe(pugi::xml_node(no_))) : "";
}

void ElementoXML::ProcurarVarios(const std::string_view* nomes, ElementoXML* filhos,
                                 std::size_t quantidade) const {
  for (std::size_t i = 0; i < quantidade; ++i) filhos[i] = ElementoXML(documento_, nullptr);
  if (!no_) return;
  documento_->estado_->ProcurarFilhos(
      pugi::xml_node(no_), nomes, quantidade,
      [](std::string_view uri_pai, auto uri_filho) {
        return DocumentoXML::Estado::NoNamespaceDoPai(uri_pai, uri_filho);
      },
      [filhos](std::size_t i) -> pugi::xml_node_struct*& { return filhos[i].no_; });
}

ElementoXML ElementoXML::Proximo(const ElementoXML& anterior, std::string_view nome) const {
  if (!no_) return {};
  return ElementoXML(
      documento_,
      documento_->estado_->ProximoFilho(pugi::xml_node(no_), pugi::xml_node(anterior.no_), nome)
          .internal_object());
}

ElementoXML ElementoXML::PrimeiroFilho() const { return Proximo(ElementoXML(), ""); }

ElementoXML ElementoXML::Localizar(std::string_view nome) const {
  if (!no_) return {};
  return ElementoXML(
      documento_, documento_->estado_->ProcurarFilho(pugi::xml_node(no_), nome).internal_object());
}

ElementoXML ElementoXML::LocalizarNoNamespace(std::string_view nome, std::string_view uri) const {
  if (!no_) return {};
  const pugi::xml_node achado = documento_->estado_->ProcurarFilho(
      pugi::xml_node(no_), nome,
      [uri](std::string_view, auto uri_filho) { return IguaisSemCaixa(uri_filho(), uri); });
  return ElementoXML(documento_, achado.internal_object());
}

int ElementoXML::QuantidadeFilhos() const {
  if (!no_) return 0;
  int quantidade = documento_->estado_->TextoEmbutido(pugi::xml_node(no_)) ? 1 : 0;
  for (pugi::xml_node f = pugi::xml_node(no_).first_child(); f; f = f.next_sibling()) {
    switch (f.type()) {
      case pugi::node_element:
      case pugi::node_pcdata:
      case pugi::node_cdata:
      case pugi::node_comment:
      case pugi::node_pi:
        ++quantidade;
        break;
      default:
        break;
    }
  }
  return quantidade;
}

std::optional<std::string> ElementoXML::Atributo(std::string_view nome) const {
  if (!no_) return std::nullopt;
  for (pugi::xml_attribute a = pugi::xml_node(no_).first_attribute(); a; a = a.next_attribute()) {
    if (nome == a.name()) return std::string(a.value());
  }
  return std::nullopt;
}

std::string ElementoXML::Texto() const {
  if (!no_) return "";
  const pugi::xml_node el(no_);
  const pugi::xml_node filho = el.first_child();
  if (const char* embutido = documento_->estado_->TextoEmbutido(el)) {
    if (!filho) return embutido;
  } else {
    if (!filho) return "";
    if (!filho.next_sibling() &&
        (filho.type() == pugi::node_pcdata || filho.type() == pugi::node_cdata)) {
      return filho.value();
    }
  }
  throw Erro(documento_->Origem() + " tem um elemento <" + std::string(el.name()) +
             "> que não contém apenas texto.");
}

}  // namespace tavolux::xml
