// Archives made at test time, byte by byte, so every test builds the exact
// case it needs: ZIP (names with or without the UTF-8 flag, stored or
// deflated, ZIP64 sizes, a member of billions of zeros made without writing
// them), RAR 4 and 5 (stored: libarchive cannot write RAR, and Debian main has no
// RAR writer; the format is public), and 7z and encrypted ZIP through
// libarchive's writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tavolux::testes {

struct MembroDeTeste {
  std::string Nome;  // the bytes of the name as stored
  std::string Conteudo;
  // ZIP: the UTF-8 flag (bit 11); RAR: the Unicode flag, with the name in
  // UTF-8. Off: the name's bytes are in the code page of the system that
  // wrote it (CP850 on Brazilian Windows).
  bool Utf8 = true;
  bool Comprimir = true;   // ZIP: deflate; otherwise stored
  bool Protegido = false;  // RAR: the "encrypted" flag (the data is not encrypted)
  // ZIP: the compression method written in the headers, the content stored
  // as given (a method no reader knows); -1: deflate or stored as above.
  int Metodo = -1;
};

// A ZIP of `membros`, in that order, as Windows tools write it (DOS
// attributes, names as given).
std::string MontarZip(const std::vector<MembroDeTeste>& membros);

// A ZIP whose one member `nome` holds `zeros` zero bytes, deflated: the
// compressed form of one block of zeros is repeated, so it costs about a
// thousandth of `zeros` in time and size (10 GB: 10 MB). ZIP64 sizes.
std::string ZipDeZeros(const std::string& nome, std::uint64_t zeros);

// A RAR 4 archive of `membros`, stored (not compressed).
std::string MontarRar(const std::vector<MembroDeTeste>& membros);

// A RAR 5 archive of `membros`, stored; names are UTF-8 in RAR 5 (Utf8 is
// not used), written as given.
std::string MontarRar5(const std::vector<MembroDeTeste>& membros);

// A 7z of `membros` (names in UTF-8) written by libarchive in one solid
// block, compressed with `compressao` as libarchive names it ("deflate",
// "lzma2": 7-Zip's own).
std::string Montar7z(const std::vector<MembroDeTeste>& membros,
                     const std::string& compressao = "deflate");

// A ZIP of `membros` (names in UTF-8) written by libarchive, every member
// encrypted with `senha` (traditional PKWARE encryption).
std::string ZipProtegido(const std::vector<MembroDeTeste>& membros, const std::string& senha);

}  // namespace tavolux::testes
