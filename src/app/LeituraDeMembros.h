// The reading of archive members, decompressed in memory, for the run's
// reading threads.
//
// A ZIP read through its directory (ArquivoZip.h) is read member by member
// by whichever thread wants one, in any order, all at once. Any other
// archive (7z, RAR, and a ZIP left to libarchive) has one reader that only
// moves forward: its members are decompressed in the archive's own order,
// one step at a time, by whichever thread has nothing else to do, and kept
// until they are taken. Members wanted later than others that come after
// them in the archive (an archive not stored in the listing's order) are
// kept up to kBytesForaDeOrdem, those the listing wants soonest first; past
// that, they are read again in a later pass from the start, so memory stays
// bounded whatever the order. Every
// byte decompressed counts for the archive's limit, those of members passed
// on the way and of passes read again included, so an archive that would
// cost more than its limit stops there, with a message, without
// decompressing the rest.
//
// What becomes of each member (read, or refused with a message, or skipped
// after an earlier message of its archive) is decided strictly in listing
// order (Decidir), so the outcome never depends on which thread read what.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Listagem.h"

namespace tavolux {

struct EstadoDaListagem;

// The bytes of a listed member, or why there are none.
struct ConteudoDoMembro {
  std::string Bytes;
  // The member could not be read: the message naming it, or, empty, it was
  // skipped without a message of its own (an earlier member's message says
  // why the rest of its archive was not read).
  bool Falhou = false;
  std::string Erro;
};

class LeituraDeMembros {
 public:
  // `listagem` must outlive the reader.
  explicit LeituraDeMembros(const Listagem& listagem);
  ~LeituraDeMembros();
  LeituraDeMembros(const LeituraDeMembros&) = delete;
  LeituraDeMembros& operator=(const LeituraDeMembros&) = delete;

  // --- One entry at a time, whole (tests, tools)

  // The bytes of entry `indice` of the listing, a Membro, with its outcome
  // decided: it waits for, or does, whatever reading comes before. For an
  // entry of another kind: Falhou, with Erro for a refused one. Safe to
  // call from several threads; an entry asked for twice is decompressed
  // again.
  ConteudoDoMembro Ler(std::size_t indice);

  // --- For the run's reading threads (LeituraAntecipada)

  // Called, outside this object's lock, when an entry's bytes become ready
  // to take (its index), or when decompression work may have appeared
  // (kNenhumIndice).
  static constexpr std::size_t kNenhumIndice = static_cast<std::size_t>(-1);
  void AoMudar(std::function<void(std::size_t)> aviso);

  // True when Tomar(indice) will not wait: a member of a ZIP read through
  // its directory (read by the caller), or one already decompressed.
  bool ProntaDesdeOInicio(std::size_t indice) const;
  // The member's size as its header declares it: what its reading will hold
  // in memory, before it is read (0 when the header does not say, or
  // declares more than a member may have: such a member is refused unread).
  std::uint64_t TamanhoDeclarado(std::size_t indice) const;
  // Takes entry `indice`'s bytes, reading them now when its archive can be
  // read in any order; nothing when the member could not be read. Call it
  // once per entry, when it is ready (see above); its outcome comes from
  // Decidir.
  std::optional<std::string> Tomar(std::size_t indice);
  // Does one step of decompression of an archive read in its own order, if
  // one is wanted: those with entries below `janela_fim` first. True when it
  // did one.
  bool Produzir(std::size_t janela_fim);
  // The outcome of entry `indice`: "" when it was read, else its message
  // (Falhou with an empty Erro: skipped without one). Call it for the
  // members in listing order, each after its Tomar.
  ConteudoDoMembro Decidir(std::size_t indice);

  // Bytes of members kept decompressed ahead of earlier ones in the listing
  // (an archive in another order than the listing's) past which members
  // are left for another pass.
  static constexpr std::uint64_t kBytesForaDeOrdem = std::uint64_t{512} * 1024 * 1024;
  // Bytes decompressed and not yet taken past which an archive read in its
  // own order waits for them to be taken, unless a member the run needs
  // next is still to come.
  static constexpr std::uint64_t kBytesGuardados = std::uint64_t{64} * 1024 * 1024;

 private:
  struct Estado;
  std::unique_ptr<Estado> estado_;
};

}  // namespace tavolux
