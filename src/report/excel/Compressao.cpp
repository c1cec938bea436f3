#include "report/excel/Compressao.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "comum/Erro.h"

namespace tavolux::excel {

namespace {

constexpr std::size_t kBloco = 1 << 17;

// zlib counts a piece in unsigned int.
constexpr std::size_t kMaiorPedaco = 1u << 30;

}  // namespace

Compressao::Compressao(bool rapida) : z_(new z_stream{}), bloco_(kBloco) {
  // The level, window and memory spreadsheets use for their members
  // (zlib's defaults); no zlib header: the zip holds the raw blocks.
  const int nivel = rapida ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION;
  if (deflateInit2(z_, nivel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    delete z_;
    throw Erro("Memória insuficiente para salvar a planilha.");
  }
  crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
}

Compressao::~Compressao() {
  deflateEnd(z_);
  delete z_;
}

void Compressao::Comprimir(std::string_view dados, int modo) {
  do {
    const std::size_t pedaco = std::min(dados.size(), kMaiorPedaco);
    z_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    z_->avail_in = static_cast<uInt>(pedaco);
    const int modo_do_pedaco = pedaco == dados.size() ? modo : Z_NO_FLUSH;
    int rc = Z_OK;
    do {
      z_->next_out = reinterpret_cast<Bytef*>(bloco_.data());
      z_->avail_out = static_cast<uInt>(bloco_.size());
      rc = deflate(z_, modo_do_pedaco);
      const std::size_t produzidos = bloco_.size() - z_->avail_out;
      saida_.append(bloco_.data(), produzidos);
      comprimido_ += produzidos;
    } while (z_->avail_out == 0 || (modo_do_pedaco == Z_FINISH && rc != Z_STREAM_END));
    dados.remove_prefix(pedaco);
  } while (!dados.empty());
}

void Compressao::Acrescentar(std::string_view dados) {
  if (dados.empty()) return;
  for (std::string_view resto = dados; !resto.empty();) {
    const std::size_t pedaco = std::min(resto.size(), kMaiorPedaco);
    crc_ = static_cast<std::uint32_t>(
        crc32(crc_, reinterpret_cast<const Bytef*>(resto.data()), static_cast<uInt>(pedaco)));
    resto.remove_prefix(pedaco);
  }
  tamanho_ += dados.size();
  Comprimir(dados, Z_NO_FLUSH);
}

void Compressao::Terminar(bool fim_do_membro) {
  // Z_SYNC_FLUSH ends the blocks on a byte boundary, after an empty stored
  // block, and sets no final mark.
  Comprimir(std::string_view(), fim_do_membro ? Z_FINISH : Z_SYNC_FLUSH);
}

std::uint32_t CombinarCrc(std::uint32_t crc_a, std::uint32_t crc_b, std::uint64_t tamanho_b) {
  // zlib takes the size as z_off_t, 32 bits on Windows.
  if (tamanho_b > static_cast<std::uint64_t>(std::numeric_limits<z_off_t>::max())) {
    throw Erro("A planilha ficou grande demais para um arquivo .xlsx.");
  }
  return static_cast<std::uint32_t>(crc32_combine(crc_a, crc_b, static_cast<z_off_t>(tamanho_b)));
}

TrechoComprimido Comprimir(std::string_view dados, bool fim_do_membro) {
  Compressao c;
  c.Acrescentar(dados);
  c.Terminar(fim_do_membro);
  return {std::move(c.Saida()), c.Crc(), c.Tamanho()};
}

}  // namespace tavolux::excel
