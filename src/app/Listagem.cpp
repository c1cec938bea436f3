/*
 * Turns a chosen path into one flat list of entries in display order: XML documents on disk, XML
 * members of archives, and refusals that hold the place of what could not be read, with their
 * message. Folders are walked depth first. An archive is first read in its own order, with nested
 * archives decompressed in memory and listed on the way, and its items are then sorted by folder
 * and name and added to the list. For each archive on disk with something to read, a group records
 * its sources and, in listing order, the steps that open nested archives and read members. Each
 * entry of the walk has a parallel record pointing at its group and step, so the two vectors must
 * grow together.
 */
#include "app/Listagem.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/ArquivoCompactado.h"
#include "app/EstadoDaListagem.h"
#include "app/ListagemPasta.h"
#include "app/NomesMostrados.h"
#include "comum/CausaDoSistema.h"
#include "comum/Plataforma.h"
#include "comum/TextoUtf8.h"

namespace tavolux {

namespace mensagens_listagem {

// The conversion to XML text is done here, once: callers pass the name as it stands, not one
// already converted.
std::string Citar(const std::string& nome) { return "\"" + ComoTextoXml(nome) + "\""; }

// Uses the largest unit that divides the size exactly, so nothing is rounded: 2147483648 gives "2
// GB", 1610612736 gives "1536 MB", and 1000 gives "1000 bytes". The test for more than zero keeps
// 0 from coming out as "0 GB", since 0 is a multiple of everything.
std::string Tamanho(std::int64_t bytes) {
  constexpr std::int64_t kMega = std::int64_t{1024} * 1024;
  constexpr std::int64_t kGiga = kMega * 1024;
  if (bytes > 0 && bytes % kGiga == 0) return std::to_string(bytes / kGiga) + " GB";
  if (bytes > 0 && bytes % kMega == 0) return std::to_string(bytes / kMega) + " MB";
  return std::to_string(bytes) + " bytes";
}

std::string MembroGrande(const std::string& nome, std::int64_t limite) {
  return Citar(nome) + " passa de " + Tamanho(limite) +
         " depois de descompactado, mais que o aceito para um membro de arquivo compactado, e "
         "não foi lido.";
}

std::string Protegido(const std::string& nome) {
  return Citar(nome) + " está protegido por senha e não foi lido.";
}

std::string MembroIlegivel(const std::string& nome, FalhaCompactado falha, int erro) {
  switch (falha) {
    case FalhaCompactado::NaoSuportado:
      return Citar(nome) + " usa um método de compressão que o programa não lê e não foi lido.";
    case FalhaCompactado::Protegido:
      return Protegido(nome);
    case FalhaCompactado::Sistema:
      return Citar(nome) + " não pôde ser lido do arquivo compactado (" + CausaDoSistema(erro) +
             ").";
    // Whatever has no message of its own above is reported as damage, which also holds for a value
    // added to the enum later.
    default:
      return Citar(nome) + " está danificado dentro do arquivo compactado e não foi lido.";
  }
}

std::string ArquivoInterrompido(const std::string& nome, const std::string& arquivo,
                                FalhaCompactado falha, int erro) {
  // Each cause is the middle of a sentence, without capital or full stop: it is set between the
  // archive's name and the words "a partir dele".
  std::string causa;
  switch (falha) {
    case FalhaCompactado::Sistema:
      causa = "não pôde ser lido (" + CausaDoSistema(erro) + ")";
      break;
    case FalhaCompactado::Protegido:
      causa = "está protegido por senha";
      break;
    case FalhaCompactado::NaoSuportado:
      causa = "usa um formato que o programa não lê";
      break;
    default:
      causa = "está danificado ou incompleto";
      break;
  }
  return Citar(nome) + " não foi lido: o arquivo compactado " + Citar(arquivo) + " " + causa +
         " a partir dele, e o restante do arquivo compactado também não foi lido.";
}

std::string AninhadoDanificado(const std::string& nome, const std::string& aninhado) {
  return Citar(nome) + " não foi lido: o arquivo compactado " + Citar(aninhado) +
         " está danificado, e o restante dele também não foi lido.";
}

std::string ArquivoMudou(const std::string& nome, const std::string& arquivo) {
  return Citar(nome) + " não foi lido: o arquivo compactado " + Citar(arquivo) +
         " mudou depois de listado, e o restante dele também não foi lido.";
}

// `nome` is the member at which the limit was passed. The listing passes the archive on disk as
// `arquivo`, even when the member sits in a nested one, because the limit is counted for the whole
// of it.
std::string LimiteDoArquivo(const std::string& nome, const std::string& arquivo,
                            std::int64_t limite) {
  return Citar(nome) + " não foi lido: o arquivo compactado " + Citar(arquivo) + " passa de " +
         Tamanho(limite) +
         " descompactados, o limite de um arquivo compactado, e o restante dele também não foi "
         "lido.";
}

std::string MembrosDemais(const std::string& arquivo, std::size_t limite) {
  return "O arquivo compactado " + Citar(arquivo) + " tem mais de " + std::to_string(limite) +
         " membros, o limite de um arquivo compactado, e os membros depois desse limite não "
         "foram lidos.";
}

std::string NaoEhArquivoDoCompactado(const std::string& nome) {
  return Citar(nome) +
         " não é um arquivo comum dentro do arquivo compactado (é um link ou outro tipo de "
         "entrada) e não foi lido.";
}

}  // namespace mensagens_listagem

namespace {

namespace msg = mensagens_listagem;

bool EhDocumento(std::string_view nome) { return TerminaEmSemCaixa(nome, ".xml"); }

// The kinds of archive the walk enters; libarchive recognises each by its
// content, not by its name.
bool EhCompactado(std::string_view nome) {
  return TerminaEmSemCaixa(nome, ".zip") || TerminaEmSemCaixa(nome, ".7z") ||
         TerminaEmSemCaixa(nome, ".rar");
}

// For an archive that could not be opened or listed at all, on disk or nested. `erro` counts for a
// Sistema failure alone, where a missing file gets its own sentence instead of the system's cause.
std::string CompactadoIlegivel(const std::string& nome, FalhaCompactado falha, int erro) {
  switch (falha) {
    case FalhaCompactado::Sistema:
      if (erro == ENOENT || erro == ENOTDIR) {
        return "O arquivo compactado " + msg::Citar(nome) + " não existe.";
      }
      return "Não foi possível ler o arquivo compactado " + msg::Citar(nome) + ": " +
             CausaDoSistema(erro) + ".";
    case FalhaCompactado::FormatoDesconhecido:
      return msg::Citar(nome) + " não é um arquivo ZIP, 7z ou RAR que o programa consiga ler.";
    case FalhaCompactado::Protegido:
      return "O arquivo compactado " + msg::Citar(nome) +
             " está protegido por senha e não foi lido.";
    case FalhaCompactado::NaoSuportado:
      return "O arquivo compactado " + msg::Citar(nome) +
             " usa um formato ou método que o programa não lê e não foi lido.";
    default:
      return "O arquivo compactado " + msg::Citar(nome) +
             " está danificado ou incompleto e não foi lido.";
  }
}

std::string NaoEhArquivoComum(const std::string& nome) {
  return msg::Citar(nome) + " não é um arquivo comum e não foi lido.";
}

std::string PastaEmCiclo(const std::string& nome) {
  return "A pasta " + msg::Citar(nome) +
         " leva de volta a uma pasta que a contém (um ciclo de links) e não foi lida.";
}

std::string PastaIlegivel(const std::string& nome, int erro) {
  return "Não foi possível ler a pasta " + msg::Citar(nome) + ": " + CausaDoSistema(erro) + ".";
}

// An entry of a folder whose kind cannot be known (a path past the system's
// limit, a loop of links): it may be a folder of documents.
std::string EntradaIlegivel(const std::string& nome, int erro) {
  return "Não foi possível ler " + msg::Citar(nome) + ": " + CausaDoSistema(erro) +
         "; se for uma pasta, os documentos dela não foram lidos.";
}

// `niveis` is the limit itself, not the depth at which the archive was found.
std::string NivelDemais(const std::string& nome, int niveis) {
  return msg::Citar(nome) + " está dentro de " + std::to_string(niveis) +
         " níveis de arquivos compactados, o limite, e não foi lido.";
}

enum class CaminhoInseguro { Nenhum, Absoluto, LetraDeUnidade, Sobe };

// The last branch takes whatever is left, so call it with a real reason: Nenhum would be described
// as a path with "..".
std::string CaminhoRecusado(const std::string& nome, CaminhoInseguro motivo) {
  const char* porque = motivo == CaminhoInseguro::Absoluto ? "é um caminho absoluto"
                       : motivo == CaminhoInseguro::LetraDeUnidade
                           ? "começa com uma letra de unidade"
                           : "sobe de pasta com \"..\"";
  return msg::Citar(nome) + " " + porque + " dentro do arquivo compactado e não foi lido.";
}

// `ordinal` counts from 0 and the message from 1: ordinal 4 is shown as "nº 5".
std::string NomeIlegivel(const std::string& arquivo, std::size_t ordinal) {
  return "O membro nº " + std::to_string(ordinal + 1) + " do arquivo compactado " +
         msg::Citar(arquivo) + " tem um nome que não é texto válido e não foi lido.";
}

// A member's path split into its folders and name: '/' and '\' both
// separate, empty and "." parts are dropped. Says what makes it unsafe to
// follow: a leading separator, a drive letter ("C:"), or a "..".
CaminhoInseguro Dividir(const std::string& caminho, std::vector<std::string>& partes) {
  partes.clear();
  bool sobe = false;
  std::size_t inicio = 0;
  // Runs one step past the last character so that the end of the text closes the last part as a
  // separator would: "a/b" is cut at 1 and at 3.
  for (std::size_t i = 0; i <= caminho.size(); ++i) {
    if (i < caminho.size() && caminho[i] != '/' && caminho[i] != '\\') continue;
    std::string parte = caminho.substr(inicio, i - inicio);
    inicio = i + 1;
    if (parte.empty() || parte == ".") continue;
    // The ".." stays among the parts, so the caller can still judge the name at the end:
    // "../x.xml" gives "..", "x.xml" and Sobe, and is then refused as a document.
    if (parte == "..") sobe = true;
    partes.push_back(std::move(parte));
  }
  // The checks go from the start of the path inwards and the first one that holds is the reason
  // given: "/../x.xml" is Absoluto, not Sobe.
  if (!caminho.empty() && (caminho[0] == '/' || caminho[0] == '\\')) {
    return CaminhoInseguro::Absoluto;
  }
  if (!partes.empty() && partes[0].size() >= 2 && partes[0][1] == ':' &&
      ((partes[0][0] >= 'A' && partes[0][0] <= 'Z') ||
       (partes[0][0] >= 'a' && partes[0][0] <= 'z'))) {
    return CaminhoInseguro::LetraDeUnidade;
  }
  return sobe ? CaminhoInseguro::Sobe : CaminhoInseguro::Nenhum;
}

// An entry of a nested archive's listing before it takes its place in the
// run's listing: an entry, or the opening of an archive nested in it whose
// entries follow.
struct Pendente {
  EntradaListada Entrada;
  // True for a step that opens a nested archive: it becomes a unit of the group but no entry of
  // the listing, and its Entrada stays unused.
  bool Abertura = false;
  // Index in the group's Fontes of the archive that holds this member or nested archive.
  std::size_t Fonte = 0;
  std::size_t Ordinal = 0;
  // For an opening, the index in Fontes of the archive being opened; kNenhum for an entry.
  std::size_t Aberta = kNenhum;
  std::size_t Marca = 0;
  std::uint64_t Declarado = 0;
};

using Saida = std::function<void(Pendente&&)>;

// A member of interest met while an archive's headers are read.
struct ItemDaFonte {
  enum class Tipo : unsigned char { Documento, Aninhado, Recusado };
  // Its folders and name joined by '/' ("loja 1/x.xml"); a refused path as
  // written, sorted as one name at the archive's first level.
  std::string Caminho;
  std::size_t Ordinal = 0;
  std::size_t Marca = 0;        // of the path as the archive stores it
  std::uint64_t Declarado = 0;  // its size as its header says (0: unknown)
  Tipo Tipo = Tipo::Documento;
  bool Inteiro = false;          // Caminho is one name, not split at '/'
  std::size_t Indice = kNenhum;  // Recusado: into Recusas; Aninhado: into Aninhados
};

// A nested archive listed: its entries in order.
struct AninhadoListado {
  std::size_t Aberta = kNenhum;  // its FonteDaListagem
  std::vector<Pendente> Pendentes;
};

// Refused and nested items keep their contents apart, in Recusas and Aninhados, and find them by
// Indice. Emitir moves those contents out, so a listing can be emitted once.
struct ListagemDaFonte {
  std::vector<ItemDaFonte> Itens;  // in the archive's order
  std::vector<Pendente> Recusas;
  std::vector<AninhadoListado> Aninhados;
  std::size_t Abertos = 0;  // nested archives listed
  bool Demais = false;      // it had more members than the limit
};

// An empty `erro` marks an entry left out without a message of its own, because an earlier one
// already says why.
Pendente Recusa(std::string nome, EntradaListada::Item natureza, std::string erro) {
  Pendente p;
  p.Entrada.Nome = std::move(nome);
  p.Entrada.Leitura = EntradaListada::Tipo::Recusada;
  p.Entrada.Natureza = natureza;
  p.Entrada.Erro = std::move(erro);
  return p;
}

// The separator is added once the text is no longer empty, which relies on the parts not being
// empty, as Dividir ensures: "a" and "b" give "a/b".
std::string Juntar(const std::vector<std::string>& partes, char separador) {
  std::string texto;
  for (const std::string& parte : partes) {
    if (!texto.empty()) texto += separador;
    texto += parte;
  }
  return texto;
}

// Puts the items of an archive in listing order into `saida`: grouped by
// their folders, each level in the order of AntesNaOrdemNTFS, items with
// the same name in the archive's order, a nested archive's entries at its
// place. `fonte` is the archive, `prefixo` how its members' names start.
void Emitir(ListagemDaFonte& listada, std::size_t fonte, const std::string& prefixo,
            const Saida& saida) {
  // Names are views into the Caminho of the items, so Itens must not grow and no Caminho may be
  // moved from while the tree is in use.
  struct No {
    std::string_view Nome;
    std::size_t Item = kNenhum;  // kNenhum: a folder
    std::vector<std::size_t> Filhos;
  };
  // Node 0 is the archive's first level. Nodes refer to each other by index, not by pointer,
  // because the vector may move: the reservation below leaves no room for folders.
  std::vector<No> nos(1);
  nos.reserve(listada.Itens.size() + 1);
  std::unordered_map<std::string_view, std::size_t> pastas;  // "folder/" paths -> node
  for (std::size_t i = 0; i < listada.Itens.size(); ++i) {
    const std::string_view caminho = listada.Itens[i].Caminho;
    std::size_t pai = 0;
    std::size_t inicio = 0;
    // A path kept whole hangs from the first level even when it has '/' in it.
    if (!listada.Itens[i].Inteiro) {
      for (std::size_t barra; (barra = caminho.find('/', inicio)) != std::string_view::npos;
           inicio = barra + 1) {
        // The value stored is the index the new folder will have, so its node must be added before
        // any other. For "loja 1/a/x.xml" the keys are "loja 1/" and "loja 1/a/", and a later path
        // through either finds the same node.
        const auto [it, nova] = pastas.try_emplace(caminho.substr(0, barra + 1), nos.size());
        if (nova) {
          nos[pai].Filhos.push_back(nos.size());
          nos.push_back(No{caminho.substr(inicio, barra - inicio), kNenhum, {}});
        }
        pai = it->second;
      }
    }
    nos[pai].Filhos.push_back(nos.size());
    // What follows the last '/', or the whole path when there is none or it is not to be split.
    nos.push_back(No{caminho.substr(inicio), i, {}});
  }
  // Depth first without recursion: a member path may hold thousands of
  // folders.
  const auto antes = [&nos](std::size_t a, std::size_t b) {
    return AntesNaOrdemNTFS(nos[a].Nome, nos[b].Nome);
  };
  // Stable, so that members with equal names stay in the archive's order. Folders and files of a
  // level are sorted together.
  std::stable_sort(nos[0].Filhos.begin(), nos[0].Filhos.end(), antes);
  std::vector<std::pair<std::size_t, std::size_t>> pilha{{0, 0}};  // node, next child
  while (!pilha.empty()) {
    auto& [no, proximo] = pilha.back();
    if (proximo == nos[no].Filhos.size()) {
      pilha.pop_back();
      continue;
    }
    // The position is advanced before going down a level: the emplace_back below may move the
    // stack, after which `no` and `proximo` no longer refer to anything.
    const std::size_t filho = nos[no].Filhos[proximo++];
    if (nos[filho].Item == kNenhum) {
      // The children of a folder are sorted when the walk enters it, which happens once, as each
      // folder has a single parent.
      std::stable_sort(nos[filho].Filhos.begin(), nos[filho].Filhos.end(), antes);
      pilha.emplace_back(filho, 0);
      continue;
    }
    ItemDaFonte& item = listada.Itens[nos[filho].Item];
    if (item.Tipo == ItemDaFonte::Tipo::Recusado) {
      saida(std::move(listada.Recusas[item.Indice]));
    } else if (item.Tipo == ItemDaFonte::Tipo::Documento) {
      Pendente p;
      p.Entrada.Nome = prefixo + item.Caminho;
      // Only the part after the prefix is changed, as the prefix already has the form in which it
      // is shown.
      if (kSeparadorDePastas != '/') {
        std::replace(p.Entrada.Nome.begin() + static_cast<std::ptrdiff_t>(prefixo.size()),
                     p.Entrada.Nome.end(), '/', kSeparadorDePastas);
      }
      p.Entrada.Leitura = EntradaListada::Tipo::Membro;
      p.Fonte = fonte;
      p.Ordinal = item.Ordinal;
      p.Marca = item.Marca;
      p.Declarado = item.Declarado;
      saida(std::move(p));
    } else {
      AninhadoListado& aninhado = listada.Aninhados[item.Indice];
      // Opened for reading only when an entry is read from it.
      if (std::any_of(aninhado.Pendentes.begin(), aninhado.Pendentes.end(), [](const Pendente& p) {
            return p.Entrada.Leitura == EntradaListada::Tipo::Membro;
          })) {
        // The opening goes out before the entries that depend on it. A nested archive with two
        // documents gives three steps and two entries; one holding nothing but refusals gives no
        // opening.
        Pendente abertura;
        abertura.Abertura = true;
        abertura.Fonte = fonte;
        abertura.Ordinal = item.Ordinal;
        abertura.Aberta = aninhado.Aberta;
        abertura.Marca = item.Marca;
        abertura.Declarado = item.Declarado;
        saida(std::move(abertura));
      }
      // Passed on unchanged, openings of deeper archives included: their names already carry the
      // full prefix and their indices refer to the same group's Fontes.
      for (Pendente& p : aninhado.Pendentes) saida(std::move(p));
      // Frees the memory of the emptied list at once, rather than when the whole listing is
      // dropped.
      std::vector<Pendente>().swap(aninhado.Pendentes);
    }
  }
}

// One walk over one chosen path. It keeps references to the limits, the listing and its state,
// which must outlive it. The folders above the current one are tracked for the whole walk, while
// the count of decompressed bytes starts again with each archive on disk.
class Caminhada {
 public:
  Caminhada(const LimitesDaListagem& limites, Listagem& listagem, EstadoDaListagem& estado)
      : limites_(limites), listagem_(listagem), estado_(estado) {}

  // `raiz` starts every name shown ("" or the chosen folder with its
  // separator).
  void PastaEscolhida(const std::string& pasta, const std::string& raiz) {
    IdentidadeDeArquivo identidade;
    int erro = IdentificarArquivo(pasta, identidade);
    std::vector<std::string> nomes;
    if (erro == 0) nomes = ListarPasta(pasta, &erro);
    // Without the chosen folder there is nothing to walk, and the listing stays empty.
    if (erro != 0) return;
    // Not taken out again: the chosen folder is above everything walked, so a link back to it at
    // any depth is a cycle.
    ancestrais_.push_back(identidade);
    Pasta(pasta, raiz, std::move(nomes));
  }

  // The archive is shown by its path when `completo`, else by its name, and
  // its members under it (by their paths alone when not `completo`).
  void CompactadoEscolhido(const std::string& caminho, bool completo) {
    if (completo) {
      CompactadoNoDisco(caminho, caminho, PastaComSeparador(caminho));
    } else {
      CompactadoNoDisco(caminho, TextoDoCaminho(CaminhoDoSistema(caminho).filename()), "");
    }
  }

 private:
  // The walk adds its entries through here, which keeps LocalDaEntrada[i] matched to Entradas[i].
  // The indices stay kNenhum for whatever is not read from an archive: files on disk and refusals.
  void Acrescentar(EntradaListada entrada, std::size_t grupo = kNenhum,
                   std::size_t unidade = kNenhum) {
    listagem_.Entradas.push_back(std::move(entrada));
    estado_.LocalDaEntrada.push_back({grupo, unidade});
  }

  void Pasta(const std::string& pasta, const std::string& prefixo, std::vector<std::string> nomes) {
    // Sorted here unless the system's own listing is relied on for the order.
    if (!kListagemNaOrdemDoSistema) std::sort(nomes.begin(), nomes.end(), AntesNaOrdemNTFS);
    const std::string base = PastaComSeparador(pasta);
    for (const std::string& nome : nomes) {
      const std::string caminho = base + nome;
      const std::string mostrado = prefixo + nome;
      InfoDeArquivo info;
      const int erro = ConsultarCaminho(caminho, info);
      // Asked before the name is looked at, so a folder called "notas.zip" or "x.xml" is walked as
      // a folder.
      if (erro == 0 && info.Tipo == TipoDeArquivo::Pasta) {
        SubPasta(caminho, mostrado);
      } else if (erro != 0 && erro != ENOENT && !EhDocumento(nome) && !EhCompactado(nome)) {
        // Nothing says what it is; gone since it was listed (ENOENT) is
        // nothing lost.
        Acrescentar(
            Recusa(mostrado, EntradaListada::Item::Pasta, EntradaIlegivel(mostrado, erro)).Entrada);
      } else if (EhDocumento(nome)) {
        // Whatever it is (a FIFO, a dangling link), the loader says so.
        EntradaListada entrada;
        entrada.Nome = mostrado;
        entrada.Caminho = caminho;
        Acrescentar(std::move(entrada));
      } else if (EhCompactado(nome)) {
        // Unlike an entry of unknown kind, an archive that has vanished since the folder was
        // listed is reported, as one that does not exist.
        if (erro != 0) {
          Acrescentar(Recusa(mostrado, EntradaListada::Item::ArquivoCompactado,
                             CompactadoIlegivel(mostrado, FalhaCompactado::Sistema, erro))
                          .Entrada);
        } else if (info.Tipo != TipoDeArquivo::Comum) {
          // Never opened: a FIFO would wait for a writer for ever.
          Acrescentar(
              Recusa(mostrado, EntradaListada::Item::ArquivoCompactado, NaoEhArquivoComum(mostrado))
                  .Entrada);
        } else {
          CompactadoNoDisco(caminho, mostrado, mostrado + kSeparadorDePastas);
        }
      }
    }
  }

  // The folder is compared with those on the way down to it, not with all those seen. Two links to
  // the same folder from different places therefore list it twice, and only a path that leads back
  // into itself is refused.
  void SubPasta(const std::string& caminho, const std::string& mostrado) {
    IdentidadeDeArquivo identidade;
    int erro = IdentificarArquivo(caminho, identidade);
    if (erro == 0 &&
        std::find(ancestrais_.begin(), ancestrais_.end(), identidade) != ancestrais_.end()) {
      Acrescentar(Recusa(mostrado, EntradaListada::Item::Pasta, PastaEmCiclo(mostrado)).Entrada);
      return;
    }
    std::vector<std::string> nomes;
    // A failure to identify the folder skips the reading and ends in the same message as a failure
    // to read it.
    if (erro == 0) nomes = ListarPasta(caminho, &erro);
    if (erro != 0) {
      Acrescentar(
          Recusa(mostrado, EntradaListada::Item::Pasta, PastaIlegivel(mostrado, erro)).Entrada);
      return;
    }
    ancestrais_.push_back(identidade);
    Pasta(caminho, mostrado + kSeparadorDePastas, std::move(nomes));
    // Must match the push above, on the way out of the folder: left in place, it would make a
    // later link to this folder, from outside it, look like a cycle.
    ancestrais_.pop_back();
  }

  // Lists one archive on disk as one group. Its headers, and those of nested archives, are read to
  // the end first, as the order of the entries is not known before; then Emitir hands them over in
  // listing order and they become units and entries. When the archive cannot be opened or listed,
  // a single refusal stands for it and the group is dropped.
  void CompactadoNoDisco(const std::string& caminho, const std::string& mostrado,
                         const std::string& prefixo) {
    GrupoDaListagem grupo;
    FonteDaListagem fonte;
    fonte.Caminho = caminho;
    fonte.Nome = mostrado;
    grupo.Fontes.push_back(std::move(fonte));
    // The limit on decompressed bytes is for each archive on disk with all it nests, so both start
    // afresh here and are left alone in the recursion.
    descompactados_ = 0;
    cortado_ = false;
    LeitorCompactado leitor;
    std::optional<ListagemDaFonte> listada;
    if (leitor.AbrirArquivo(caminho, limites_.MembrosPorArquivo) == PassoCompactado::Ok) {
      listada = ListarFonte(grupo, 0, leitor, 1, prefixo);
    }
    if (!listada) {
      Acrescentar(Recusa(mostrado, EntradaListada::Item::ArquivoCompactado,
                         CompactadoIlegivel(mostrado, leitor.Falha(), leitor.Erro()))
                      .Entrada);
      return;
    }
    listagem_.ArquivosAbertos += 1 + listada->Abertos;
    // The index the group will have once added at the end. It holds because nothing else adds a
    // group in between, and a member that uses it has a unit, so the group is not empty.
    const std::size_t g = estado_.Grupos.size();
    // Enough room for units and entries alike. Three documents and a nested archive with two give
    // 4 items plus 2 documents and 1 opening, that is 7 reserved, for 6 units and 5 entries.
    std::size_t quantas = listada->Itens.size();
    for (const AninhadoListado& aninhado : listada->Aninhados) quantas += aninhado.Pendentes.size();
    listagem_.Entradas.reserve(listagem_.Entradas.size() + quantas);
    estado_.LocalDaEntrada.reserve(estado_.LocalDaEntrada.size() + quantas);
    grupo.Unidades.reserve(quantas);
    Emitir(*listada, 0, prefixo, [&](Pendente&& p) {
      // Taken before the entry is moved away below, as it is needed afterwards.
      const bool membro = p.Entrada.Leitura == EntradaListada::Tipo::Membro;
      if (p.Abertura || membro) {
        UnidadeDaListagem unidade;
        unidade.Fonte = p.Fonte;
        unidade.Ordinal = p.Ordinal;
        unidade.Aberta = p.Aberta;
        unidade.Marca = p.Marca;
        unidade.Declarado = p.Declarado;
        // The index of the entry about to be added, so this must come before Acrescentar.
        if (membro) unidade.Entrada = listagem_.Entradas.size();
        grupo.Unidades.push_back(unidade);
      }
      if (!p.Abertura) {
        Acrescentar(std::move(p.Entrada), membro ? g : kNenhum,
                    membro ? grupo.Unidades.size() - 1 : kNenhum);
      }
    });
    // Entries found before the limit are kept, and this refusal follows them under the archive's
    // own name.
    if (listada->Demais) {
      Acrescentar(Recusa(mostrado, EntradaListada::Item::ArquivoCompactado,
                         msg::MembrosDemais(mostrado, limites_.MembrosPorArquivo))
                      .Entrada);
    }
    // With refusals alone there is nothing to read later, and no entry refers to the group.
    if (!grupo.Unidades.empty()) estado_.Grupos.push_back(std::move(grupo));
  }

  // The members of interest of the archive `fonte` of `grupo`, open in
  // `leitor`, nested archives listed; nothing when its listing failed
  // (leitor says why). `nivel` is its level, `prefixo` how its members'
  // names start.
  std::optional<ListagemDaFonte> ListarFonte(GrupoDaListagem& grupo, std::size_t fonte,
                                             LeitorCompactado& leitor, int nivel,
                                             const std::string& prefixo) {
    ListagemDaFonte listada;
    MembroCompactado membro;
    std::vector<std::string> partes;
    // Takes over both the item and its refusal, so the caller must be done with them. Indice is
    // set before the push, when the size is still the index to come.
    const auto recusar = [&listada](ItemDaFonte& item, Pendente recusa) {
      item.Tipo = ItemDaFonte::Tipo::Recusado;
      item.Indice = listada.Recusas.size();
      listada.Recusas.push_back(std::move(recusa));
      listada.Itens.push_back(std::move(item));
    };
    for (;;) {
      const PassoCompactado passo = leitor.Proximo(membro);
      if (passo == PassoCompactado::Fim) break;
      // Headers that cannot be read to the end discard the members already found: the caller puts
      // one refusal in place of the whole archive.
      if (passo == PassoCompactado::FalhaDoArquivo) return std::nullopt;
      // Tested after the end of the archive is ruled out, so exactly the limit is accepted. With a
      // limit of 1000, it is the member numbered 1001 that sets Demais.
      if (leitor.Lidos() > limites_.MembrosPorArquivo) {
        listada.Demais = true;
        break;
      }
      if (membro.Tipo == TipoDeMembro::Pasta) continue;
      ItemDaFonte item;
      // Proximo has already counted this member, so the first one gets 0.
      item.Ordinal = leitor.Lidos() - 1;
      item.Declarado =
          static_cast<std::uint64_t>(std::max<std::int64_t>(leitor.TamanhoDeclarado(), 0));
      if (!membro.NomeLegivel) {
        // Nothing tells whether it is a document: it is reported.
        item.Caminho = "<membro nº " + std::to_string(item.Ordinal + 1) + ">";
        item.Inteiro = true;
        recusar(item, Recusa(prefixo + item.Caminho, EntradaListada::Item::Documento,
                             NomeIlegivel(grupo.Fontes[fonte].Nome, item.Ordinal)));
        continue;
      }
      const CaminhoInseguro inseguro = Dividir(membro.Caminho, partes);
      // Nothing is left of a path such as "/" or "./": it names no document.
      if (partes.empty()) continue;
      const bool documento = EhDocumento(partes.back());
      // Members of other kinds are passed over in silence, and before the path is judged:
      // "../foto.png" leaves no trace, while "../x.xml" is refused with a message.
      if (!documento && !EhCompactado(partes.back())) continue;
      const auto natureza =
          documento ? EntradaListada::Item::Documento : EntradaListada::Item::ArquivoCompactado;
      if (inseguro != CaminhoInseguro::Nenhum) {
        // Shown as written, at the archive's first level.
        item.Caminho = membro.Caminho;
        item.Inteiro = true;
        std::string nome = prefixo + membro.Caminho;
        // Built in its own statement: `nome` is moved into the same call below, and the order in
        // which arguments are evaluated is not fixed.
        std::string erro = CaminhoRecusado(nome, inseguro);
        recusar(item, Recusa(std::move(nome), natureza, std::move(erro)));
        continue;
      }
      // macOS puts its companion files in this folder, under names that end like those of the real
      // documents. It is skipped at the first level alone: "loja/__MACOSX/x.xml" is still listed.
      if (partes.front() == "__MACOSX") continue;
      item.Caminho = Juntar(partes, '/');
      item.Marca = membro.Marca;
      if (membro.Tipo != TipoDeMembro::Arquivo) {
        // A link or a device named as a document: not read, and said so.
        std::string nome = prefixo + Juntar(partes, kSeparadorDePastas);
        std::string erro = msg::NaoEhArquivoDoCompactado(nome);
        recusar(item, Recusa(std::move(nome), natureza, std::move(erro)));
      } else if (membro.Protegido) {
        std::string nome = prefixo + Juntar(partes, kSeparadorDePastas);
        std::string erro = msg::Protegido(nome);
        recusar(item, Recusa(std::move(nome), natureza, std::move(erro)));
      } else if (documento) {
        listada.Itens.push_back(std::move(item));
      } else {
        std::string nome = prefixo + Juntar(partes, kSeparadorDePastas);
        std::optional<Pendente> recusa;
        // Must run while the nested archive is the reader's current member, before the next
        // Proximo. False means this archive itself can be read no further, and its listing fails
        // with it.
        if (!Aninhado(grupo, fonte, leitor, nivel, item.Ordinal, nome, listada, recusa)) {
          return std::nullopt;
        }
        if (recusa) {
          recusar(item, std::move(*recusa));
        } else {
          item.Tipo = ItemDaFonte::Tipo::Aninhado;
          // A success adds exactly one record to this archive's Aninhados; deeper ones go into
          // their own listing. The last record is therefore the one for this item.
          item.Indice = listada.Aninhados.size() - 1;
          listada.Itens.push_back(std::move(item));
        }
      }
    }
    // Looked up by index again, not held by reference from the start: listing nested archives adds
    // to Fontes and may move its elements. When the limit cut the listing short, the count
    // includes the member that passed it.
    grupo.Fontes[fonte].Cabecalhos = leitor.Lidos();
    if (const std::shared_ptr<DiretorioZip> zip = leitor.Diretorio()) {
      // The names wanted are already copied into the items, and the directory is kept in the
      // source after this.
      zip->EsquecerNomes();
      grupo.Fontes[fonte].Zip = zip;
    }
    return listada;
  }

  // Lists the nested archive `nome` that is the current member of `leitor`
  // into a new entry of listada.Aninhados, or gives the `recusa` that stands
  // for it. False when the archive holding it can be read no further.
  bool Aninhado(GrupoDaListagem& grupo, std::size_t fonte, LeitorCompactado& leitor, int nivel,
                std::size_t ordinal, const std::string& nome, ListagemDaFonte& listada,
                std::optional<Pendente>& recusa) {
    const auto natureza = EntradaListada::Item::ArquivoCompactado;
    // `nivel` is that of the archive holding this one, 1 for the archive on disk. With a limit of
    // 2, an archive inside it is opened and listed at level 2, and one inside that is refused.
    if (nivel >= limites_.Niveis) {
      recusa = Recusa(nome, natureza, NivelDemais(nome, limites_.Niveis));
      return true;
    }
    if (cortado_) {
      // The message went with the archive that passed the limit.
      recusa = Recusa(nome, natureza, "");
      return true;
    }
    auto bytes = std::make_shared<std::string>();
    const auto limite = static_cast<std::size_t>(limites_.PorMembro);
    const PassoCompactado passo = leitor.Ler(*bytes, limite);
    if (passo == PassoCompactado::FalhaDoArquivo) return false;
    if (passo == PassoCompactado::FalhaDoMembro) {
      recusa = Recusa(nome, natureza, msg::MembroIlegivel(nome, leitor.Falha(), leitor.Erro()));
      return true;
    }
    // Counted before the member's own size is judged, so the bytes of one refused as too large
    // count as well.
    descompactados_ += static_cast<std::int64_t>(bytes->size());
    // Comes before the limit per member, so a member that passes both gets the archive's message.
    // With a limit of 100, nested archives of 60 and 50 bytes reach 110: the second is refused
    // with the message and later ones are refused without being decompressed.
    if (descompactados_ > limites_.PorArquivo) {
      cortado_ = true;
      recusa = Recusa(nome, natureza,
                      msg::LimiteDoArquivo(nome, grupo.Fontes[0].Nome, limites_.PorArquivo));
      return true;
    }
    // Ler can succeed with more than `limite` bytes, which is how a member that is too large shows
    // itself.
    if (bytes->size() > limite) {
      recusa = Recusa(nome, natureza, msg::MembroGrande(nome, limites_.PorMembro));
      return true;
    }
    const std::size_t aberta = grupo.Fontes.size();
    FonteDaListagem dados;
    // It has no path on disk: the archive holding it and its position there are what locate it.
    dados.Pai = fonte;
    dados.OrdinalNoPai = ordinal;
    dados.Nome = nome;
    // Stays in Fontes even if the opening below fails. The indices of other sources do not shift,
    // and no unit refers to it.
    grupo.Fontes.push_back(std::move(dados));
    LeitorCompactado sub;
    std::optional<ListagemDaFonte> sublistada;
    if (sub.AbrirBytes(std::move(bytes), limites_.MembrosPorArquivo) == PassoCompactado::Ok) {
      // The recursion uses the same group, so sources at any depth share one numbering.
      sublistada = ListarFonte(grupo, aberta, sub, nivel + 1, nome + kSeparadorDePastas);
    }
    if (!sublistada) {
      // The failure is that of the nested reader, and costs this archive alone: the one holding it
      // goes on being listed.
      recusa = Recusa(nome, natureza, CompactadoIlegivel(nome, sub.Falha(), sub.Erro()));
      return true;
    }
    listada.Abertos += 1 + sublistada->Abertos;
    AninhadoListado aninhado;
    aninhado.Aberta = aberta;
    // Ordered here, on its own, with full names. The archive holding it later places the whole
    // block where the nested archive's name falls.
    Emitir(*sublistada, aberta, nome + kSeparadorDePastas,
           [&aninhado](Pendente&& p) { aninhado.Pendentes.push_back(std::move(p)); });
    if (sublistada->Demais) {
      // Added after the ordering, so the message closes the nested archive's entries.
      aninhado.Pendentes.push_back(
          Recusa(nome, natureza, msg::MembrosDemais(nome, limites_.MembrosPorArquivo)));
    }
    listada.Aninhados.push_back(std::move(aninhado));
    return true;
  }

  const LimitesDaListagem& limites_;
  Listagem& listagem_;
  EstadoDaListagem& estado_;
  std::vector<IdentidadeDeArquivo> ancestrais_;  // the folders being walked
  std::int64_t descompactados_ = 0;  // nested archives' bytes, in the archive being listed
  bool cortado_ = false;             // that archive passed its limit
};

}  // namespace

// Without `subpastas`, a folder gives its own XML files alone, and neither subfolders nor archives
// are entered. Otherwise a folder is walked, and a regular file with an archive's ending is
// opened; any other choice gives an empty listing. `nomes_completos` makes the names shown start
// with the chosen path.
Listagem ListarDocumentos(const std::string& escolhido, bool subpastas,
                          const LimitesDaListagem& limites, bool nomes_completos) {
  Listagem listagem;
  InfoDeArquivo info;
  const bool eh_pasta = ConsultarCaminho(escolhido, info) == 0 && info.Tipo == TipoDeArquivo::Pasta;
  const std::string raiz = nomes_completos ? PastaComSeparador(escolhido) : std::string();
  if (eh_pasta && !subpastas) {
    const std::string pasta = PastaComSeparador(escolhido);
    std::vector<std::string> nomes = ListarXML(pasta);
    listagem.Entradas.reserve(nomes.size());
    for (std::string& nome : nomes) {
      EntradaListada entrada;
      entrada.Nome = raiz + nome;
      // Caminho is stored when the name shown is not already the path; for a file on disk, empty
      // means that the two are the same.
      if (raiz != pasta) entrada.Caminho = pasta + nome;
      listagem.Entradas.push_back(std::move(entrada));
    }
    MostrarNomesComoTextoXml(listagem);
    return listagem;
  }
  auto estado = std::make_shared<EstadoDaListagem>();
  estado->Limites = limites;
  Caminhada caminhada(limites, listagem, *estado);
  if (eh_pasta) {
    caminhada.PastaEscolhida(escolhido, raiz);
  } else if (info.Tipo == TipoDeArquivo::Comum && EhCompactado(escolhido)) {
    caminhada.CompactadoEscolhido(escolhido, nomes_completos);
  }
  // The state goes with the listing only when some member is to be read from an archive; a listing
  // of plain files carries none.
  if (!estado->Grupos.empty()) listagem.Estado = std::move(estado);
  for (EntradaListada& entrada : listagem.Entradas) {
    // Drops the copy of a path equal to the name, and frees its memory. Done before
    // MostrarNomesComoTextoXml receives the names, while both are still as the walk built them.
    if (entrada.Caminho == entrada.Nome) std::string().swap(entrada.Caminho);
  }
  MostrarNomesComoTextoXml(listagem);
  return listagem;
}

}  // namespace tavolux
