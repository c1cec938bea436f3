/*
 * Builds archives in memory and returns their bytes as a std::string. The ZIP and both RAR layouts
 * are written by hand from little-endian helpers, so a header can state things its data does not
 * bear out, such as a method number or an encrypted flag. MontarZip and ZipDeZeros fill MembroZip
 * records and share EscreverZip for the layout. The 7z and password-protected ZIP go through
 * libarchive, where options come first, then Abrir, one Acrescentar per member, and Fechar, which
 * yields the bytes.
 */
#include "support/CompactadosDeTeste.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <stdexcept>

#include "comum/Plataforma.h"

namespace tavolux::testes {

namespace {

// Writes the low byte first and drops anything above 16 bits: 0x1234 becomes 34 12. U32 and U64
// build on it, low half first.
void U16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

void U32(std::string& s, std::uint32_t v) {
  U16(s, v & 0xFFFF);
  U16(s, v >> 16);
}

void U64(std::string& s, std::uint64_t v) {
  U32(s, static_cast<std::uint32_t>(v));
  U32(s, static_cast<std::uint32_t>(v >> 32));
}

std::uint32_t Crc(const std::string& dados) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(dados.data()), static_cast<uInt>(dados.size())));
}

// Raw deflate (no zlib header), as ZIP stores it.
std::string Deflate(const std::string& dados) {
  // The negative window size (-15) is what makes zlib leave out its header and trailer.
  z_stream z{};
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can take all the
  // input and end the stream.
  std::string saida(deflateBound(&z, static_cast<uLong>(dados.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int r = deflate(&z, Z_FINISH);
  saida.resize(z.total_out);
  // Release zlib's state before checking the result, so that the throw does not leak it.
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw std::runtime_error("deflate");
  return saida;
}

// One ZIP member ready to be written. Tamanho and Crc describe the uncompressed content, while the
// compressed size is taken from Dados.size().
struct MembroZip {
  std::string Nome;
  std::string Dados;  // as stored (compressed or not)
  std::uint64_t Tamanho = 0;
  std::uint32_t Crc = 0;
  unsigned Metodo = 0;  // 0 stored, 8 deflate
  bool Utf8 = false;
};

// Appends each member to `zip` and builds its central directory record alongside in `diretorio`,
// which goes after the last member.
std::string EscreverZip(const std::vector<MembroZip>& membros) {
  std::string zip, diretorio;
  for (const MembroZip& m : membros) {
    // 0xFFFFFFFF in a 32-bit size field means "look in the ZIP64 extra field", so a size of
    // exactly that value needs ZIP64 too.
    const bool zip64 = m.Tamanho >= 0xFFFFFFFFu || m.Dados.size() >= 0xFFFFFFFFu;
    // Taken before the local header is written, because the directory must point at that header's
    // first byte.
    const std::uint32_t deslocamento = static_cast<std::uint32_t>(zip.size());
    const unsigned versao = zip64 ? 45 : 20;
    const unsigned bandeiras = m.Utf8 ? 0x0800 : 0;
    std::string extra;
    if (zip64) {
      U16(extra, 0x0001);
      // 16 bytes follow: two 64-bit sizes, uncompressed first. The ordinary header fields below
      // hold them the other way round, compressed first.
      U16(extra, 16);
      U64(extra, m.Tamanho);
      U64(extra, m.Dados.size());
    }
    // The run of fields that the local header and the directory record have in common; writing
    // both from here keeps them in agreement.
    const auto comum = [&](std::string& s) {
      U16(s, bandeiras);
      U16(s, m.Metodo);
      U16(s, 0);       // time
      U16(s, 0x0021);  // 1980-01-01
      U32(s, m.Crc);
      U32(s, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(m.Dados.size()));
      U32(s, zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(m.Tamanho));
      U16(s, static_cast<unsigned>(m.Nome.size()));
      U16(s, static_cast<unsigned>(extra.size()));
    };
    U32(zip, 0x04034b50);
    U16(zip, versao);
    comum(zip);
    zip += m.Nome;
    zip += extra;
    zip += m.Dados;

    U32(diretorio, 0x02014b50);
    U16(diretorio, versao);  // made by MS-DOS
    U16(diretorio, versao);
    comum(diretorio);
    U16(diretorio, 0);  // comment
    U16(diretorio, 0);  // disk
    U16(diretorio, 0);  // internal attributes
    U32(diretorio, 0);  // external attributes: a plain file
    U32(diretorio, deslocamento);
    diretorio += m.Nome;
    diretorio += extra;
  }
  // Must be read before the directory is appended, since the end record gives the position where
  // the directory starts.
  const auto inicio = static_cast<std::uint32_t>(zip.size());
  zip += diretorio;
  U32(zip, 0x06054b50);
  U16(zip, 0);
  U16(zip, 0);
  // The count appears twice: entries on this disk, then entries in the whole archive.
  U16(zip, static_cast<unsigned>(membros.size()));
  U16(zip, static_cast<unsigned>(membros.size()));
  U32(zip, static_cast<std::uint32_t>(diretorio.size()));
  U32(zip, inicio);
  U16(zip, 0);
  return zip;
}

// The wide-character form of the UTF-8 text `texto`: UTF-16 where wchar_t
// has 16 bits (Windows), UTF-32 elsewhere.
std::wstring Largo(const std::string& texto) {
  std::wstring largo;
  for (std::size_t i = 0; i < texto.size();) {
    const auto c = static_cast<unsigned char>(texto[i]);
    // The lead byte gives the sequence length, and 0x7F >> n keeps its payload bits. For C3 A9, n
    // is 2, C3 & 1F is 3, and (3 << 6) | 29 gives E9. The inner loop stops at the end of the text
    // if a sequence is cut short.
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (std::size_t k = 1; k < n && i + k < texto.size(); ++k) {
      cp = (cp << 6) | (static_cast<unsigned char>(texto[i + k]) & 0x3F);
    }
    i += n;
    // Above U+FFFF a 16-bit wchar_t needs a surrogate pair: U+1F600 leaves F600 after the
    // subtraction, giving D83D DE00.
    if (sizeof(wchar_t) == 2 && cp >= 0x10000) {
      largo += static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
      largo += static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      largo += static_cast<wchar_t>(cp);
    }
  }
  return largo;
}

// libarchive's writer into a string.
class EscritorLibarchive {
 public:
  explicit EscritorLibarchive(int (*formato)(archive*)) : a_(archive_write_new()) { formato(a_); }
  ~EscritorLibarchive() { archive_write_free(a_); }
  archive* A() { return a_; }
  // Set format options before this call. libarchive keeps the address of saida_ from here on, so
  // the object must not move until it is closed.
  void Abrir() {
    // A last block of 1 byte keeps libarchive from padding the output up to its full block size.
    archive_write_set_bytes_in_last_block(a_, 1);
    if (archive_write_open2(a_, &saida_, nullptr, Escrever, nullptr, nullptr) != ARCHIVE_OK) {
      throw std::runtime_error(archive_error_string(a_));
    }
  }
  void Acrescentar(const MembroDeTeste& m) {
    archive_entry* e = archive_entry_new();
    // As wide characters: libarchive's writer turns them into the archive's
    // UTF-16 or UTF-8 on every system (its own reading of a UTF-8 text
    // depends on the locale, and garbles accents on Windows).
    const std::wstring largo = Largo(m.Nome);
    archive_entry_copy_pathname_w(e, largo.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    // The size goes into the header, so it must be set before archive_write_header.
    archive_entry_set_size(e, static_cast<la_int64_t>(m.Conteudo.size()));
    if (archive_write_header(a_, e) != ARCHIVE_OK ||
        archive_write_data(a_, m.Conteudo.data(), m.Conteudo.size()) !=
            static_cast<la_ssize_t>(m.Conteudo.size())) {
      archive_entry_free(e);
      throw std::runtime_error(archive_error_string(a_));
    }
    archive_entry_free(e);
  }
  // Closing writes out what libarchive still holds, including the archive's trailing structures,
  // so saida_ is complete only after it.
  std::string Fechar() {
    if (archive_write_close(a_) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a_));
    return saida_;
  }

 private:
  static la_ssize_t Escrever(archive*, void* dados, const void* bloco, size_t n) {
    static_cast<std::string*>(dados)->append(static_cast<const char*>(bloco), n);
    return static_cast<la_ssize_t>(n);
  }
  archive* a_;
  std::string saida_;
};

}  // namespace

std::string MontarZip(const std::vector<MembroDeTeste>& membros) {
  std::vector<MembroZip> zip;
  for (const MembroDeTeste& m : membros) {
    MembroZip z;
    z.Nome = m.Nome;
    z.Tamanho = m.Conteudo.size();
    z.Crc = Crc(m.Conteudo);
    // A Metodo of zero or more overrides Comprimir: the content is stored as given and merely
    // labelled with that method number. Only a negative Metodo lets Comprimir choose between 8 and
    // 0.
    const bool deflate = m.Comprimir && m.Metodo < 0;
    z.Metodo = m.Metodo >= 0 ? static_cast<unsigned>(m.Metodo) : deflate ? 8 : 0;
    z.Dados = deflate ? Deflate(m.Conteudo) : m.Conteudo;
    z.Utf8 = m.Utf8;
    zip.push_back(std::move(z));
  }
  return EscreverZip(zip);
}

// Makes a ZIP member of `zeros` zero bytes while holding only one 1 MiB block and the compressed
// output. With 3 MiB, the first two blocks are compressed and the third is a copy of the second's
// output.
std::string ZipDeZeros(const std::string& nome, std::uint64_t zeros) {
  constexpr std::uint64_t kBloco = 1 << 20;
  const std::string bloco(kBloco, '\0');
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  const auto comprimir = [&z](const char* dados, std::size_t n, int modo) {
    // The extra 64 bytes leave room for the marker that a full flush adds.
    std::string saida(deflateBound(&z, static_cast<uLong>(n)) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados));
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    deflate(&z, modo);
    // Uses avail_out because total_out would count the output of earlier calls as well.
    saida.resize(saida.size() - z.avail_out);
    return saida;
  };
  // After a full flush the compressor starts over, so every further block
  // of zeros compresses to the same bytes as the second one.
  MembroZip m;
  m.Nome = nome;
  m.Tamanho = zeros;
  m.Metodo = 8;
  std::uint64_t feitos = 0;
  std::string repetido;
  uLong crc = crc32(0, nullptr, 0);
  const uLong crc_bloco = crc32(0, reinterpret_cast<const Bytef*>(bloco.data()), kBloco);
  while (feitos < zeros) {
    const std::uint64_t n = std::min(kBloco, zeros - feitos);
    if (n == kBloco && feitos >= 2 * kBloco) {
      m.Dados += repetido;
      // Joins the two checksums from their values and the block's length, without reading the
      // zeros again.
      crc = crc32_combine(crc, crc_bloco, static_cast<z_off_t>(kBloco));
    } else {
      std::string parte = comprimir(bloco.data(), n, Z_FULL_FLUSH);
      // If this second block is a partial one the loop ends here, so `repetido` is only ever
      // reused from a full block.
      if (feitos == kBloco) repetido = parte;
      m.Dados += parte;
      crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(bloco.data()), n),
                          static_cast<z_off_t>(n));
    }
    feitos += n;
  }
  // No new input, just the final block that ends the deflate stream. With zero bytes requested,
  // this is the whole stream.
  m.Dados += comprimir(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  m.Crc = static_cast<std::uint32_t>(crc);
  return EscreverZip({m});
}

std::string MontarRar(const std::vector<MembroDeTeste>& membros) {
  // Each header starts with the low 16 bits of the CRC-32 of the rest of it.
  const auto bloco = [](std::string corpo) {
    std::string h;
    U16(h, Crc(corpo) & 0xFFFF);
    return h + corpo;
  };
  // The explicit length keeps the signature's final NUL, at which a plain literal would be cut
  // off.
  std::string rar("Rar!\x1A\x07\x00", 7);
  std::string principal;
  principal += '\x73';
  U16(principal, 0);   // flags
  // Counts the whole header, CRC included: 2 + 1 + 2 + 2 for the common part, then the 6 bytes
  // below.
  U16(principal, 13);  // header size
  U16(principal, 0);
  U32(principal, 0);
  rar += bloco(principal);
  for (const MembroDeTeste& m : membros) {
    std::string cabecalho;
    cabecalho += '\x74';
    // 0x8000: data follows the header; 0x0200: the name is Unicode (UTF-8
    // when it holds no NUL); 0x0004: encrypted.
    U16(cabecalho, 0x8000 | (m.Utf8 ? 0x0200 : 0) | (m.Protegido ? 0x0004 : 0));
    // 32 is the size of the fixed fields, from the CRC to the attributes; the name follows them.
    U16(cabecalho, static_cast<unsigned>(32 + m.Nome.size()));
    U32(cabecalho, static_cast<std::uint32_t>(m.Conteudo.size()));  // packed
    U32(cabecalho, static_cast<std::uint32_t>(m.Conteudo.size()));  // unpacked
    cabecalho += '\x02';                                            // Windows
    U32(cabecalho, Crc(m.Conteudo));
    U32(cabecalho, 0x00210000);  // 1980-01-01
    cabecalho += '\x14';         // version 2.0 to unpack
    cabecalho += '\x30';         // stored
    U16(cabecalho, static_cast<unsigned>(m.Nome.size()));
    U32(cabecalho, 0x20);  // archive attribute: a file
    cabecalho += m.Nome;
    rar += bloco(cabecalho);
    rar += m.Conteudo;
  }
  std::string fim;
  fim += '\x7B';
  U16(fim, 0x4000);
  U16(fim, 7);
  rar += bloco(fim);
  return rar;
}

// RAR 5 numbers are variable-length: 7 bits a byte, the high bit set on
// every byte but the last.
void Vint(std::string& s, std::uint64_t v) {
  // 300 becomes AC 02: the low seven bits (2C) with the high bit set, then 2. Zero still writes
  // one byte.
  while (v >= 0x80) {
    s += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  s += static_cast<char>(v);
}

std::string MontarRar5(const std::vector<MembroDeTeste>& membros) {
  // Each header is the CRC-32 of what follows it, its size, then its body.
  const auto bloco = [](const std::string& corpo) {
    std::string com_tamanho;
    // The size counts the body alone, neither itself nor the CRC, while the CRC covers both size
    // and body.
    Vint(com_tamanho, corpo.size());
    com_tamanho += corpo;
    std::string h;
    U32(h, Crc(com_tamanho));
    return h + com_tamanho;
  };
  std::string rar("Rar!\x1A\x07\x01\x00", 8);
  std::string principal;
  Vint(principal, 1);  // main archive header
  Vint(principal, 0);  // header flags
  Vint(principal, 0);  // archive flags
  rar += bloco(principal);
  for (const MembroDeTeste& m : membros) {
    std::string cabecalho;
    Vint(cabecalho, 2);       // file header
    Vint(cabecalho, 0x0002);  // header flags: a data area follows
    // Length of the data area, which a reader uses to find the next header. The same number below
    // is the unpacked size, equal because the data is stored.
    Vint(cabecalho, m.Conteudo.size());
    Vint(cabecalho, 0x0004);  // file flags: the data's CRC-32 is given
    Vint(cabecalho, m.Conteudo.size());
    Vint(cabecalho, 0x20);  // attributes: archive
    U32(cabecalho, Crc(m.Conteudo));
    Vint(cabecalho, 0);  // version 0, stored, the smallest dictionary
    Vint(cabecalho, 0);  // written on Windows
    Vint(cabecalho, m.Nome.size());
    cabecalho += m.Nome;
    rar += bloco(cabecalho);
    rar += m.Conteudo;
  }
  std::string fim;
  Vint(fim, 5);  // end of archive
  Vint(fim, 0);
  Vint(fim, 0);
  rar += bloco(fim);
  return rar;
}

std::string Montar7z(const std::vector<MembroDeTeste>& membros, const std::string& compressao) {
  // Declared before the writer, so it is destroyed after it and stays in place for the whole of
  // the writing.
  const CaracteresEmUtf8 utf8;
  EscritorLibarchive escritor(archive_write_set_format_7zip);
  // `compressao` is passed on as libarchive's own name for the method; one it rejects ends in an
  // exception before anything is written.
  if (archive_write_set_options(escritor.A(), ("7zip:compression=" + compressao).c_str()) !=
      ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(escritor.A()));
  }
  escritor.Abrir();
  for (const MembroDeTeste& m : membros) escritor.Acrescentar(m);
  return escritor.Fechar();
}

std::string ZipProtegido(const std::vector<MembroDeTeste>& membros, const std::string& senha) {
  const CaracteresEmUtf8 utf8;
  EscritorLibarchive escritor(archive_write_set_format_zip);
  // Both the encryption and the passphrase must be in place before Abrir and the first member's
  // header.
  if (archive_write_set_options(escritor.A(), "zip:encryption=zipcrypt") != ARCHIVE_OK ||
      archive_write_set_passphrase(escritor.A(), senha.c_str()) != ARCHIVE_OK) {
    throw std::runtime_error(archive_error_string(escritor.A()));
  }
  escritor.Abrir();
  for (const MembroDeTeste& m : membros) escritor.Acrescentar(m);
  return escritor.Fechar();
}

}  // namespace tavolux::testes
