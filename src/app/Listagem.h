// The listing of a run: the documents of the chosen folder, and with
// sub-folders on, the walk of its sub-folders and archives (ZIP, 7z, RAR) as
// folders, nested archives included; and the reading of archive members,
// decompressed in memory, for the run's reading threads.
//
// The walk is depth first. At each level every entry (file, folder,
// archive, link) is ordered as the flat listing orders names (the NTFS
// rule of AntesNaOrdemNTFS), and a sub-folder or an archive is entered at
// its place, so "notas/…" comes before "notas.xml". Inside an archive the
// members are grouped by their path ('/' and '\' both separate; empty and
// "." parts dropped; a folder exists whether or not it has an entry of its
// own) and walked level by level the same way; members with the same path
// are all listed, in the archive's order; a Mac's "__MACOSX" folder is
// skipped. Only ".xml" entries are documents; ".zip", ".7z" and ".rar" in
// any letter case are archives; a folder is a folder whatever its name.
// Links are followed; a folder that leads back to one being walked is a
// loop and is not entered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tavolux {

// The limits of the walk. The defaults are the program's; tests lower them.
struct LimitesDaListagem {
  // Bytes of one member, measured while it is decompressed (a document, or
  // an archive inside an archive).
  std::int64_t PorMembro = std::int64_t{100} * 1024 * 1024;
  // Bytes decompressed from one archive named in a folder (or chosen),
  // nested archives included.
  std::int64_t PorArquivo = std::int64_t{4} * 1024 * 1024 * 1024;
  // Levels of archives: those named in a folder are level 1.
  int Niveis = 3;
};

// One listed entry.
struct EntradaListada {
  enum class Tipo {
    Arquivo,   // a file on disk: read it from Caminho
    Membro,    // an archive member: read it with LeituraDeMembros
    Recusada,  // refused by a limit: Erro says why (or, empty, that the
               // entry was skipped after an earlier message)
  };
  enum class Item { Documento, Pasta, ArquivoCompactado };

  // The entry as messages and the "Arquivos" sheet show it: its path under
  // the chosen folder with the system's separator, an archive shown as a
  // folder ("notas/janeiro.zip/loja 1/x.xml").
  std::string Nome;
  // Arquivo: the full path on disk, left empty when it is Nome itself (a
  // listing of a million files keeps each path once). Otherwise empty.
  std::string Caminho;
  Tipo Leitura = Tipo::Arquivo;
  // What the entry is: a document, or a folder or an archive refused as a
  // whole (a loop, an unreadable folder, a damaged archive, a fourth level).
  Item Natureza = Item::Documento;
  std::string Erro;  // Recusada: the message naming the entry

  // Arquivo: where to read it.
  const std::string& CaminhoNoDisco() const { return Caminho.empty() ? Nome : Caminho; }
};

struct EstadoDaListagem;

// The listing: entries in order, and what the reading of members needs.
struct Listagem {
  std::vector<EntradaListada> Entradas;
  // Archives whose members were listed (nested ones included).
  std::size_t ArquivosAbertos = 0;
  // Where each member is found in its archives; empty without archives.
  std::shared_ptr<const EstadoDaListagem> Estado;
  // The names shown otherwise than they are (NomesMostrados.h), each with
  // the entry the run is at when it tells it, in listing order.
  std::vector<std::pair<std::size_t, std::string>> NomesTrocados;
};

// Lists `escolhido`: a folder, or an archive file (then its members are the
// folder, and sub-folders are implied). Without `subpastas` (and a folder)
// the listing is the flat one of ListarXML: the "*.xml" entries directly in
// the folder, a sub-folder named "x.xml" included (it fails when loaded),
// archives ignored. A chosen folder or archive that cannot be read, or that
// is neither, gives no entries. With `nomes_completos` every Nome (and so
// every message) starts with the chosen path and a separator, as the run's
// messages name files: "/home/ana/notas/janeiro.zip/x.xml"; without, it is
// the path under the chosen folder or archive. Names that hold characters
// the workbook cannot carry are shown replaced (MostrarNomesComoTextoXml).
Listagem ListarDocumentos(const std::string& escolhido, bool subpastas,
                          const LimitesDaListagem& limites = {}, bool nomes_completos = false);

// The bytes of a listed member, or why there are none.
struct ConteudoDoMembro {
  std::string Bytes;
  // The member could not be read: the message naming it, or, empty, it was
  // skipped without a message of its own (an earlier member's message says
  // why the rest of its archive was not read).
  bool Falhou = false;
  std::string Erro;
};

// Reads the members of a listing, decompressed in memory, for several
// threads at once, which share the decompression: each thread asking for a
// member decompresses the next ones not yet taken, in listing order, and
// keeps them for the threads that will ask. ZIP members are decompressed
// by several threads at once; a solid archive (7z, RAR) by one at a time.
// An archive whose members lie in the listing's order (the usual case:
// tools add files sorted by name) is read in one pass; one in another order
// is read again from its start where needed, with up to kJanela members
// kept decompressed ahead, so memory stays bounded either way. The outcome
// of each member is decided in listing order, whatever the threads do.
// Limits while reading: a member above LimitesDaListagem::PorMembro is
// refused (measured while it inflates); past PorArquivo bytes from one
// archive named in a folder, the member that passes it gets the message
// and the rest of that archive is skipped; a failure of the archive itself
// (truncated data) gives one message on the member where it was met and
// skips the rest of that archive.
class LeituraDeMembros {
 public:
  // `listagem` must outlive the reader.
  explicit LeituraDeMembros(const Listagem& listagem);
  ~LeituraDeMembros();
  LeituraDeMembros(const LeituraDeMembros&) = delete;
  LeituraDeMembros& operator=(const LeituraDeMembros&) = delete;

  // The bytes of entry `indice` of the listing, a Membro. For an entry of
  // another kind: Falhou, with Erro for a refused one. Safe to call from
  // several threads; each entry is best asked for once (a second request
  // decompresses it again).
  ConteudoDoMembro Ler(std::size_t indice);

  // Members kept decompressed ahead of the earliest one not yet decided,
  // when a reader passes them on its way.
  static constexpr std::size_t kJanela = 256;
  // Bytes kept decompressed and not yet decided past which no more are
  // kept that way.
  static constexpr std::size_t kBytesGuardados = std::size_t{64} * 1024 * 1024;

 private:
  struct Grupo;
  const Listagem& listagem_;
  std::shared_ptr<const EstadoDaListagem> estado_;
  std::vector<std::unique_ptr<Grupo>> grupos_;
};

}  // namespace tavolux
