// What the listing hands to the reading of members (private to Listagem.cpp
// and LeituraDeMembros.cpp): each archive named in a folder with the
// archives nested in it, and the steps of its reading in listing order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ArquivoCompactado.h"
#include "app/ArquivoZip.h"
#include "app/Listagem.h"

namespace tavolux {

inline constexpr std::size_t kNenhum = static_cast<std::size_t>(-1);

// One archive: on disk (named in a folder, or chosen), or nested, a member
// of another archive of its group.
struct FonteDaListagem {
  std::size_t Pai = kNenhum;     // the archive holding it; kNenhum: on disk
  std::size_t OrdinalNoPai = 0;  // its header's position among the parent's
  std::string Caminho;           // on disk: the path to open
  std::string Nome;              // as messages show it
  std::size_t Cabecalhos = 0;    // headers read when it was listed
  // A ZIP read through its directory: its members are read in any order, by
  // any thread. Null: read in its own order by one reader.
  std::shared_ptr<const DiretorioZip> Zip;
};

// One step of a group's reading: a listed member's bytes, or the bytes of a
// nested archive whose members come next.
struct UnidadeDaListagem {
  std::size_t Fonte = 0;          // the archive holding the member
  std::size_t Ordinal = 0;        // the member's header position in it
  std::size_t Entrada = kNenhum;  // the listing's entry; kNenhum: a nested archive
  std::size_t Aberta = kNenhum;   // a nested archive: the FonteDaListagem it is
  // MembroCompactado::Marca of the member when listed, to find an archive
  // changed since.
  std::size_t Marca = 0;
  // Its size as its header declares it (0 when unknown).
  std::uint64_t Declarado = 0;
};

// An archive named in a folder (or chosen) with every archive nested in it:
// Fontes[0] is the one on disk. Units are in listing order.
struct GrupoDaListagem {
  std::vector<FonteDaListagem> Fontes;
  std::vector<UnidadeDaListagem> Unidades;
};

struct EstadoDaListagem {
  LimitesDaListagem Limites;
  std::vector<GrupoDaListagem> Grupos;
  // For each entry of the listing: its group and unit, or kNenhum for an
  // entry that is no member.
  struct Local {
    std::size_t Grupo = kNenhum;
    std::size_t Unidade = kNenhum;
  };
  std::vector<Local> LocalDaEntrada;
};

// The messages of the listing and of the reading of members, each naming
// the entry as the listing shows it.
namespace mensagens_listagem {

// "\"notas/a.zip/x.xml\"": a name between quotes, as valid UTF-8.
std::string Citar(const std::string& nome);
// "100 MB", "4 GB", or bytes for a limit of another size.
std::string Tamanho(std::int64_t bytes);

std::string MembroGrande(const std::string& nome, std::int64_t limite);
// A member that could not be decompressed (damaged, a method not read…).
std::string MembroIlegivel(const std::string& nome, FalhaCompactado falha, int erro);
std::string Protegido(const std::string& nome);
// The archive `arquivo` cannot be read from the member `nome` on; the rest of
// it is skipped.
std::string ArquivoInterrompido(const std::string& nome, const std::string& arquivo,
                                FalhaCompactado falha, int erro);
// The nested archive `aninhado` is damaged inside its parent: `nome`, its
// first entry, and the rest of it are not read.
std::string AninhadoDanificado(const std::string& nome, const std::string& aninhado);
std::string ArquivoMudou(const std::string& nome, const std::string& arquivo);
std::string LimiteDoArquivo(const std::string& nome, const std::string& arquivo,
                            std::int64_t limite);
// The archive `arquivo` has more than `limite` members: those past it are not
// listed.
std::string MembrosDemais(const std::string& arquivo, std::size_t limite);
// A member named as a document or an archive that is a link or a device.
std::string NaoEhArquivoDoCompactado(const std::string& nome);

}  // namespace mensagens_listagem

}  // namespace tavolux
