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
// loop and is not entered. The members are read by LeituraDeMembros.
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
  // Members (headers of any kind) of one archive: past it the rest is not
  // listed (a damaged archive can give headers for ever).
  std::size_t MembrosPorArquivo = 2'000'000;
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

}  // namespace tavolux
