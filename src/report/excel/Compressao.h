// Raw deflate, the compression of a zip member, of bytes given in pieces,
// with their CRC-32 and sizes. A member may be made of several such streams
// laid one after the other: each but the last ends on a byte boundary without
// the final-block mark (what a decompressor reads straight through), and
// CombinarCrc joins their CRCs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct z_stream_s;

namespace tavolux::excel {

class Compressao {
 public:
  // Throws Erro when there is no memory for the compressor. `rapida`: the
  // fastest level instead of zlib's default (larger output, a fraction of
  // the time), for sheets of very many rows.
  explicit Compressao(bool rapida = false);
  ~Compressao();
  Compressao(const Compressao&) = delete;
  Compressao& operator=(const Compressao&) = delete;

  // Compresses `dados`; the result gathers in Saida().
  void Acrescentar(std::string_view dados);
  // Ends the stream: with the final-block mark when `fim_do_membro`, else
  // on a byte boundary for another stream to follow.
  void Terminar(bool fim_do_membro);
  // The compressed bytes not yet taken by the caller, who may empty it.
  std::string& Saida() { return saida_; }

  std::uint32_t Crc() const { return crc_; }
  std::uint64_t Tamanho() const { return tamanho_; }
  std::uint64_t TamanhoComprimido() const { return comprimido_; }

 private:
  void Comprimir(std::string_view dados, int modo);

  z_stream_s* z_ = nullptr;
  std::vector<char> bloco_;
  std::string saida_;
  std::uint32_t crc_ = 0;
  std::uint64_t tamanho_ = 0;
  std::uint64_t comprimido_ = 0;
};

// The CRC-32 of A followed by B, from the CRC of each and B's size.
std::uint32_t CombinarCrc(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t tamanho_b);

// `dados` compressed whole as one stream (see Compressao::Terminar).
struct TrechoComprimido {
  std::string bytes;
  std::uint32_t crc = 0;
  std::uint64_t tamanho = 0;
};
TrechoComprimido Comprimir(std::string_view dados, bool fim_do_membro);

}  // namespace tavolux::excel
