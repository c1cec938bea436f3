// One pass over the members of an archive (ZIP, 7z or RAR) with libarchive,
// from a file on disk or from bytes in memory: member after member, each
// one's path and kind, and its bytes decompressed in memory on request.
// Nothing is ever unpacked to disk. This file and its .cpp are the only
// ones that know libarchive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace tavolux {

class DiretorioZip;

// How a step over an archive ended.
enum class PassoCompactado {
  Ok,
  Fim,             // no member after the last one
  FalhaDoMembro,   // this member cannot be read; the next ones can
  FalhaDoArquivo,  // nothing more can be read from this archive
};

// Why an archive or a member could not be read, for the message.
enum class FalhaCompactado {
  Nenhuma,
  Sistema,              // the file could not be opened or read (Erro() has errno)
  FormatoDesconhecido,  // the file is no ZIP, 7z or RAR
  Danificado,           // damaged or truncated data
  Protegido,            // encrypted (names or data)
  NaoSuportado,         // a compression method or format variant libarchive does not read
};

enum class TipoDeMembro { Arquivo, Pasta, Outro };  // Outro: a link, a device…

// A member as its header describes it.
struct MembroCompactado {
  // The member's path as the archive writes it, in UTF-8: ZIP names without
  // the UTF-8 flag (and RAR names without Unicode) read as CP850, the code
  // page of Brazilian Windows. Empty when NomeLegivel is false.
  std::string Caminho;
  // False when the name could not be turned into valid UTF-8 text.
  bool NomeLegivel = true;
  TipoDeMembro Tipo = TipoDeMembro::Arquivo;
  bool Protegido = false;  // the data is encrypted
  // A hash of the name as the archive gives it: the same for the same member
  // on every pass over the same archive, however the name reads.
  std::size_t Marca = 0;
};

class LeitorCompactado {
 public:
  LeitorCompactado();
  ~LeitorCompactado();
  LeitorCompactado(const LeitorCompactado&) = delete;
  LeitorCompactado& operator=(const LeitorCompactado&) = delete;

  // Opens the archive at the path `caminho` on disk (UTF-8). Returns Ok or
  // FalhaDoArquivo (Falha() says why). One Abrir per object. A ZIP whose
  // directory reads whole is read through it (ArquivoZip.h), keeping at
  // most `maximo` + 1 members of it; any other archive through libarchive.
  PassoCompactado AbrirArquivo(const std::string& caminho,
                               std::size_t maximo = static_cast<std::size_t>(-1));
  // Opens the archive held by `bytes`, which the reader keeps alive.
  PassoCompactado AbrirBytes(std::shared_ptr<const std::string> bytes,
                             std::size_t maximo = static_cast<std::size_t>(-1));

  // The ZIP's directory when the archive is read through it, so its
  // members can be read in any order by any thread; null for an archive
  // read through libarchive. Known after Abrir.
  std::shared_ptr<DiretorioZip> Diretorio() const;

  // The next member's header. After a FalhaDoArquivo the archive is done:
  // every later call gives FalhaDoArquivo again. Without `com_caminho`,
  // Caminho and NomeLegivel are left as they were (a pass that only needs
  // Marca spares the conversion).
  PassoCompactado Proximo(MembroCompactado& membro, bool com_caminho = true);
  // How many headers Proximo has read: the ordinal of the current member is
  // Lidos() - 1.
  std::size_t Lidos() const { return lidos_; }

  // The current member's bytes into `destino` (replacing its content),
  // stopping as soon as it holds more than `limite` bytes: a result larger
  // than `limite` means the member is larger, whatever its header claims,
  // and nothing past limite + 1 bytes was decompressed. Damaged data gives
  // FalhaDoMembro. When libarchive can go no further after it (a ZIP
  // member's broken deflate data), the archive is opened again and read up
  // to the next member's header, so the next members can still be reached;
  // when that fails too (a truncated archive, a solid block that cannot be
  // decompressed past it), FalhaDoArquivo.
  PassoCompactado Ler(std::string& destino, std::size_t limite);

  // The current member's size as its header declares it; -1 when the
  // header does not say.
  std::int64_t TamanhoDeclarado() const;

  // Why the last step failed, and for Sistema the errno number.
  FalhaCompactado Falha() const { return falha_; }
  int Erro() const { return erro_; }

 private:
  struct Estado;
  PassoCompactado Abrir();
  PassoCompactado Falhar(int resultado);
  PassoCompactado LerCabecalho(MembroCompactado& membro, bool com_caminho);
  // Opens the same archive again and reads headers up to where this reader
  // stood.
  bool Reabrir();

  std::unique_ptr<Estado> estado_;
  std::size_t lidos_ = 0;
  FalhaCompactado falha_ = FalhaCompactado::Nenhuma;
  int erro_ = 0;
};

}  // namespace tavolux
