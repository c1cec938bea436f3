// A ZIP archive read through its central directory, without libarchive: the
// list of members comes at once, and any member's bytes can be read at any
// time, by any thread, in any order, with no reader to move along the file
// and nothing to start again. This is what lets several threads share one
// ZIP, whatever the order of its members.
//
// Only what fiscal archives hold is taken: members stored or deflated, on
// one disk. An archive with a file member of another method (bzip2, LZMA…),
// spread over several disks, encrypted as a whole, or whose directory does
// not add up (a truncated copy) is left to libarchive (ArquivoCompactado),
// which reads it member after member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ArquivoCompactado.h"
#include "comum/Plataforma.h"

namespace tavolux {

// Where a ZIP's bytes are: a file on disk, or bytes in memory (an archive
// inside another). Safe to read from several threads at once.
class OrigemZip {
 public:
  virtual ~OrigemZip() = default;
  // Reads up to `n` bytes from `posicao` into `destino`: the count read (0
  // at or past the end), or -1 with `erro` set to the errno number.
  virtual long long LerEm(char* destino, std::size_t n, std::int64_t posicao, int& erro) const = 0;
  // The size in bytes when opened.
  virtual std::int64_t Tamanho() const = 0;

  // The file at `caminho` opened for reading, or nothing with `erro` set.
  static std::unique_ptr<OrigemZip> DoDisco(const std::string& caminho, int& erro);
  // The bytes `bytes`, kept alive by the origin.
  static std::unique_ptr<OrigemZip> DaMemoria(std::shared_ptr<const std::string> bytes);
};

// How reading one member ended.
struct LeituraDoMembroZip {
  PassoCompactado Passo = PassoCompactado::Ok;
  FalhaCompactado Falha = FalhaCompactado::Nenhuma;
  int Erro = 0;
  // The member's local header is not the one listed: the archive was
  // replaced or changed since.
  bool Mudou = false;
};

class DiretorioZip {
 public:
  // What reading a member needs of it.
  struct Membro {
    std::uint64_t Local = 0;       // where its local header starts
    std::uint64_t Comprimido = 0;  // bytes of its data in the archive
    std::uint64_t Tamanho = 0;     // bytes once decompressed, as declared
    std::uint32_t Crc = 0;
    std::uint16_t Metodo = 0;  // 0 stored, 8 deflate
    std::uint16_t TamanhoDoNome = 0;
    std::size_t Marca = 0;  // a hash of the name's bytes as stored
  };

  // The directory of the archive `origem` holds, its members in the order of
  // their data in the file (the order libarchive gives them in too; members
  // sharing one local header are all kept). Nothing when this reader does
  // not take the archive (see the top of this file). At most `maximo` + 1
  // members are kept: a listing that counts more stops there anyway.
  static std::optional<DiretorioZip> Ler(const OrigemZip& origem, std::size_t maximo);

  std::size_t Quantos() const { return membros_.size(); }
  const Membro& Dados(std::size_t i) const { return membros_[i]; }
  // Member `i` as the listing sees it: path in UTF-8 (names without the
  // UTF-8 flag read as CP850, the code page of Brazilian Windows, unless an
  // Info-ZIP Unicode path names them), kind, encryption, Marca. Valid until
  // EsquecerNomes.
  const MembroCompactado& Descricao(std::size_t i) const { return descricoes_[i]; }
  // Lets go of the members' names once they are listed.
  void EsquecerNomes();

  // Member `i`'s bytes into `destino` (replacing its content), read from
  // `origem`, stopping once they pass `limite`: a result larger than
  // `limite` means the member is larger (nothing past limite + 1 bytes is
  // decompressed, and a member declared larger is not decompressed at all).
  // Damaged data, a checksum or size that does not match, a local header
  // that is not the member's, give FalhaDoMembro; data cut short (the
  // archive ends inside it) or a file replaced by one of another size since
  // it was listed (Mudou), FalhaDoArquivo.
  LeituraDoMembroZip LerMembro(const OrigemZip& origem, std::size_t i, std::string& destino,
                               std::size_t limite) const;

 private:
  std::vector<Membro> membros_;
  std::vector<MembroCompactado> descricoes_;
  std::int64_t tamanho_listado_ = 0;  // the archive's size when its directory was read
};

}  // namespace tavolux
