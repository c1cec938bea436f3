// What this file relies on from libarchive beyond its documented interface,
// tried on 3.6.2 (Debian 12, and the Windows build from Debian's source):
// - the option "hdrcharset" of the "zip" and "rar" readers names the code
//   page of names stored without the UTF-8 flag (RAR: without Unicode);
//   names with the flag are UTF-8 whatever the option says;
// - names are converted to the C library's multibyte text of the calling
//   thread (POSIX), so the reader works under CaracteresEmUtf8; on Windows
//   they are converted to UTF-16 through the system's code pages, and the
//   reader takes them as wide characters there too;
// - a name that cannot be converted gives a header with ARCHIVE_WARN and no
//   path (archive_entry_pathname_w returns null);
// - the seekable ZIP reader (chosen when the source can seek) lists the
//   members in the order of their data in the file, from the central
//   directory;
// - archive_read_has_encrypted_entries is 1 after a failure caused by
//   encrypted names (7z with encrypted headers, ZIP with an encrypted
//   central directory);
// - a compression method or format variant it does not read is reported
//   with an error text holding "nsupported".
// - after a name it could not convert, libarchive looks at errno and ends
//   the whole process (exit 1, "No memory") when it says ENOMEM, even when
//   the ENOMEM was left by an earlier, unrelated failure (an allocation an
//   earlier header of a hostile archive asked for): errno is cleared before
//   every call that may convert a name (SemErroAnterior).
// The build refuses a libarchive of another major version.
#include "app/ArquivoCompactado.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "app/ArquivoZip.h"
#include "comum/Plataforma.h"
#include "comum/TextoUtf8.h"

static_assert(ARCHIVE_VERSION_NUMBER >= 3006000 && ARCHIVE_VERSION_NUMBER < 4000000,
              "ArquivoCompactado.cpp was written against libarchive 3.6");

namespace tavolux {

namespace {

constexpr std::size_t kBloco = 1 << 16;

// Clears errno before a libarchive call that may convert a name, so that a
// stale ENOMEM is not taken for this call's own (see the top of this file).
void SemErroAnterior() { errno = 0; }

// The archive file on disk, read through the platform's file (UTF-8 paths
// on every system).
struct ArquivoEmDisco {
  ArquivoParaLer arquivo;
  std::unique_ptr<char[]> bloco = std::make_unique_for_overwrite<char[]>(kBloco);
  int erro = 0;
};

la_ssize_t LerDoDisco(archive* a, void* dados, const void** bloco) {
  auto* disco = static_cast<ArquivoEmDisco*>(dados);
  const long long n = disco->arquivo.Ler(disco->bloco.get(), kBloco);
  if (n < 0) {
    disco->erro = errno;
    archive_set_error(a, disco->erro, "read");
    return -1;
  }
  *bloco = disco->bloco.get();
  return static_cast<la_ssize_t>(n);
}

la_int64_t PosicionarNoDisco(archive* a, void* dados, la_int64_t deslocamento, int origem) {
  auto* disco = static_cast<ArquivoEmDisco*>(dados);
  const long long posicao = disco->arquivo.Posicionar(deslocamento, origem);
  if (posicao < 0) {
    disco->erro = errno;
    archive_set_error(a, disco->erro, "seek");
    return ARCHIVE_FATAL;
  }
  return posicao;
}

la_int64_t PularNoDisco(archive*, void* dados, la_int64_t quantos) {
  // Moving past the end is allowed; the next read then finds the end, which
  // libarchive reports as a truncated archive.
  auto* disco = static_cast<ArquivoEmDisco*>(dados);
  return disco->arquivo.Posicionar(quantos, SEEK_CUR) < 0 ? 0 : quantos;
}

// UTF-8 of a wide text: UTF-16 where wchar_t has 16 bits (Windows), UTF-32
// elsewhere. False for an unpaired surrogate or a value past U+10FFFF.
bool Utf8DoLargo(const wchar_t* largo, std::string& saida) {
  saida.clear();
  for (const wchar_t* p = largo; *p != 0; ++p) {
    auto cp = static_cast<char32_t>(*p);
    if constexpr (sizeof(wchar_t) == 2) {
      cp &= 0xFFFF;
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        const auto baixo = static_cast<char32_t>(p[1]) & 0xFFFF;
        if (baixo < 0xDC00 || baixo > 0xDFFF) return false;
        cp = 0x10000 + ((cp - 0xD800) << 10) + (baixo - 0xDC00);
        ++p;
      }
    }
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    AcrescentarUtf8(saida, cp);
  }
  return true;
}

}  // namespace

struct LeitorCompactado::Estado {
  archive* a = nullptr;
  std::string caminho;  // on disk, or
  std::unique_ptr<ArquivoEmDisco> disco;
  std::shared_ptr<const std::string> bytes;  // in memory
  std::unique_ptr<char[]> bloco = std::make_unique_for_overwrite<char[]>(kBloco);
  std::int64_t declarado = -1;  // the current member's size as its header says; -1: unknown
  // Bytes of the file read when the last header was, to tell a header that
  // fails again in the same place.
  std::int64_t posicao_do_cabecalho = -1;
  bool aberto = false;  // libarchive recognised the format
  bool acabou = false;  // a failure of the whole archive was met
  // A header read ahead (after a member's damaged data), for the next
  // Proximo.
  bool adiantado = false;
  PassoCompactado passo_adiantado = PassoCompactado::Ok;
  MembroCompactado membro_adiantado;
  // A ZIP read through its directory instead of libarchive.
  std::shared_ptr<DiretorioZip> zip;
  std::unique_ptr<OrigemZip> origem_zip;

  ~Estado() { Fechar(); }
  void Fechar() {
    if (a != nullptr) archive_read_free(a);
    a = nullptr;
    zip.reset();
    origem_zip.reset();
    disco.reset();
    aberto = false;
    acabou = false;
    adiantado = false;
    posicao_do_cabecalho = -1;
  }
};

LeitorCompactado::LeitorCompactado() : estado_(std::make_unique<Estado>()) {}

LeitorCompactado::~LeitorCompactado() = default;

PassoCompactado LeitorCompactado::Falhar(int resultado) {
  archive* a = estado_->a;
  if (resultado == ARCHIVE_FATAL) estado_->acabou = true;
  const int sistema = estado_->disco ? estado_->disco->erro : 0;
  if (sistema != 0) {
    falha_ = FalhaCompactado::Sistema;
    erro_ = sistema;
  } else if (estado_->aberto && resultado == ARCHIVE_FATAL &&
             archive_read_has_encrypted_entries(a) == 1) {
    // (Asked only once a format was recognised: before, libarchive has no
    // format to ask and crashes.)
    falha_ = FalhaCompactado::Protegido;
  } else if (const char* texto = a != nullptr ? archive_error_string(a) : nullptr;
             texto != nullptr && std::strstr(texto, "nsupported") != nullptr) {
    // libarchive's words for a method or variant it does not read ("Unsupported
    // ZIP compression method", "LZMA codec is unsupported").
    falha_ = FalhaCompactado::NaoSuportado;
  } else {
    falha_ = FalhaCompactado::Danificado;
  }
  return estado_->acabou ? PassoCompactado::FalhaDoArquivo : PassoCompactado::FalhaDoMembro;
}

PassoCompactado LeitorCompactado::Abrir() {
  const CaracteresEmUtf8 utf8;
  archive* a = archive_read_new();
  estado_->a = a;
  if (a == nullptr) {
    estado_->acabou = true;
    falha_ = FalhaCompactado::Sistema;
    erro_ = ENOMEM;
    return PassoCompactado::FalhaDoArquivo;
  }
  archive_read_support_format_zip(a);
  archive_read_support_format_7zip(a);
  archive_read_support_format_rar(a);
  archive_read_support_format_rar5(a);
  archive_read_set_options(a, "zip:hdrcharset=CP850,rar:hdrcharset=CP850");
  int resultado = ARCHIVE_OK;
  if (estado_->disco) {
    archive_read_set_callback_data(a, estado_->disco.get());
    archive_read_set_read_callback(a, LerDoDisco);
    archive_read_set_seek_callback(a, PosicionarNoDisco);
    archive_read_set_skip_callback(a, PularNoDisco);
    SemErroAnterior();
    resultado = archive_read_open1(a);
  } else {
    SemErroAnterior();
    resultado = archive_read_open_memory(a, estado_->bytes->data(), estado_->bytes->size());
  }
  if (resultado != ARCHIVE_OK) {
    Falhar(ARCHIVE_FATAL);
    // What libarchive could not even recognise is no archive of a kind it
    // reads (or an empty file).
    if (falha_ == FalhaCompactado::Danificado) falha_ = FalhaCompactado::FormatoDesconhecido;
    return PassoCompactado::FalhaDoArquivo;
  }
  estado_->aberto = true;
  return PassoCompactado::Ok;
}

PassoCompactado LeitorCompactado::AbrirArquivo(const std::string& caminho, std::size_t maximo) {
  estado_->caminho = caminho;
  {
    int erro = 0;
    std::unique_ptr<OrigemZip> origem = OrigemZip::DoDisco(caminho, erro);
    if (origem) {
      if (std::optional<DiretorioZip> zip = DiretorioZip::Ler(*origem, maximo)) {
        estado_->zip = std::make_shared<DiretorioZip>(std::move(*zip));
        estado_->origem_zip = std::move(origem);
        return PassoCompactado::Ok;
      }
    }
  }
  estado_->disco = std::make_unique<ArquivoEmDisco>();
  if (const int erro = estado_->disco->arquivo.Abrir(caminho); erro != 0) {
    estado_->acabou = true;
    falha_ = FalhaCompactado::Sistema;
    erro_ = erro;
    return PassoCompactado::FalhaDoArquivo;
  }
  // The caller has checked that it is a regular file; reads may wait for the
  // disk.
  estado_->disco->arquivo.LeiturasComEspera();
  return Abrir();
}

PassoCompactado LeitorCompactado::AbrirBytes(std::shared_ptr<const std::string> bytes,
                                             std::size_t maximo) {
  estado_->bytes = std::move(bytes);
  std::unique_ptr<OrigemZip> origem = OrigemZip::DaMemoria(estado_->bytes);
  if (std::optional<DiretorioZip> zip = DiretorioZip::Ler(*origem, maximo)) {
    estado_->zip = std::make_shared<DiretorioZip>(std::move(*zip));
    estado_->origem_zip = std::move(origem);
    return PassoCompactado::Ok;
  }
  return Abrir();
}

std::shared_ptr<DiretorioZip> LeitorCompactado::Diretorio() const { return estado_->zip; }

std::int64_t LeitorCompactado::TamanhoDeclarado() const { return estado_->declarado; }

PassoCompactado LeitorCompactado::Proximo(MembroCompactado& membro, bool com_caminho) {
  if (estado_->adiantado) {
    estado_->adiantado = false;
    if (estado_->passo_adiantado == PassoCompactado::Ok) {
      membro = std::move(estado_->membro_adiantado);
      ++lidos_;
    }
    return estado_->passo_adiantado;
  }
  return LerCabecalho(membro, com_caminho);
}

PassoCompactado LeitorCompactado::LerCabecalho(MembroCompactado& membro, bool com_caminho) {
  if (estado_->zip) {
    if (lidos_ >= estado_->zip->Quantos()) return PassoCompactado::Fim;
    const MembroCompactado& descricao = estado_->zip->Descricao(lidos_);
    if (com_caminho) {
      membro = descricao;
    } else {
      membro.Marca = descricao.Marca;
      membro.Tipo = descricao.Tipo;
      membro.Protegido = descricao.Protegido;
    }
    estado_->declarado = static_cast<std::int64_t>(estado_->zip->Dados(lidos_).Tamanho);
    ++lidos_;
    falha_ = FalhaCompactado::Nenhuma;
    return PassoCompactado::Ok;
  }
  if (estado_->acabou || estado_->a == nullptr) return PassoCompactado::FalhaDoArquivo;
  const CaracteresEmUtf8 utf8;
  archive_entry* entrada = nullptr;
  SemErroAnterior();
  const int resultado = archive_read_next_header(estado_->a, &entrada);
  if (resultado == ARCHIVE_EOF) return PassoCompactado::Fim;
  if (resultado < ARCHIVE_FAILED || entrada == nullptr) return Falhar(ARCHIVE_FATAL);
  // A header that failed without the reader moving on in the file is the
  // same failure again: a damaged archive can give it for ever (libarchive's
  // RAR5 reader on a bad window size in a multi-volume file).
  const la_int64_t posicao = archive_filter_bytes(estado_->a, -1);
  if (resultado == ARCHIVE_FAILED && posicao == estado_->posicao_do_cabecalho) {
    return Falhar(ARCHIVE_FATAL);
  }
  estado_->posicao_do_cabecalho = posicao;
  ++lidos_;
  // ARCHIVE_WARN (a name that could not be converted) and ARCHIVE_FAILED
  // (this member's data cannot be read) still describe the member.
  SemErroAnterior();
  const char* bruto = archive_entry_pathname(entrada);
  membro.Marca = std::hash<std::string_view>{}(bruto != nullptr ? bruto : "");
  if (com_caminho) {
    SemErroAnterior();
    const wchar_t* largo = archive_entry_pathname_w(entrada);
    membro.NomeLegivel = largo != nullptr && Utf8DoLargo(largo, membro.Caminho);
    if (!membro.NomeLegivel) membro.Caminho.clear();
  }
  switch (archive_entry_filetype(entrada)) {
    case AE_IFREG:
    case 0:
      membro.Tipo = TipoDeMembro::Arquivo;
      break;
    case AE_IFDIR:
      membro.Tipo = TipoDeMembro::Pasta;
      break;
    default:
      membro.Tipo = TipoDeMembro::Outro;
      break;
  }
  membro.Protegido = archive_entry_is_data_encrypted(entrada) == 1;
  estado_->declarado = archive_entry_size_is_set(entrada) ? archive_entry_size(entrada) : -1;
  falha_ = FalhaCompactado::Nenhuma;
  return PassoCompactado::Ok;
}

bool LeitorCompactado::Reabrir() {
  const std::size_t lidos = lidos_;
  estado_->Fechar();
  lidos_ = 0;
  const PassoCompactado aberto =
      estado_->bytes ? AbrirBytes(estado_->bytes) : AbrirArquivo(std::string(estado_->caminho));
  if (aberto != PassoCompactado::Ok) return false;
  MembroCompactado membro;
  while (lidos_ < lidos) {
    if (LerCabecalho(membro, false) != PassoCompactado::Ok) {
      estado_->acabou = true;
      return false;
    }
  }
  return true;
}

PassoCompactado LeitorCompactado::Ler(std::string& destino, std::size_t limite) {
  destino.clear();
  if (estado_->zip) {
    if (lidos_ == 0) return PassoCompactado::FalhaDoArquivo;
    const LeituraDoMembroZip lido =
        estado_->zip->LerMembro(*estado_->origem_zip, lidos_ - 1, destino, limite);
    falha_ = lido.Falha;
    erro_ = lido.Erro;
    return lido.Passo;
  }
  if (estado_->acabou || estado_->a == nullptr) return PassoCompactado::FalhaDoArquivo;
  // The header's size saves copies as the text grows; a header may lie, so
  // it is never trusted past the limit, and room it left unused is given
  // back.
  if (estado_->declarado > 0) {
    destino.reserve(static_cast<std::size_t>(
        std::min<std::int64_t>(estado_->declarado, static_cast<std::int64_t>(limite) + 1)));
  }
  const auto devolver_sobra = [&destino] {
    if (destino.capacity() > 2 * destino.size() + kBloco) destino.shrink_to_fit();
  };
  char* bloco = estado_->bloco.get();
  for (;;) {
    const std::size_t falta = limite + 1 - destino.size();
    SemErroAnterior();
    const la_ssize_t n = archive_read_data(estado_->a, bloco, falta < kBloco ? falta : kBloco);
    if (n < 0) {
      std::string().swap(destino);
      const PassoCompactado passo = Falhar(static_cast<int>(n));
      if (passo != PassoCompactado::FalhaDoArquivo || falha_ == FalhaCompactado::Sistema) {
        return passo;
      }
      // The failure may be this member's alone (libarchive gives up on the
      // whole archive after broken deflate data): the next member's header
      // is reached from the start again. The reason stays the first one.
      const FalhaCompactado falha = falha_;
      const int erro = erro_;
      bool alcancou = Reabrir();
      if (alcancou) {
        estado_->passo_adiantado = LerCabecalho(estado_->membro_adiantado, true);
        alcancou = estado_->passo_adiantado != PassoCompactado::FalhaDoArquivo;
      }
      falha_ = falha;
      erro_ = erro;
      if (!alcancou) return PassoCompactado::FalhaDoArquivo;
      if (estado_->passo_adiantado == PassoCompactado::Ok) --lidos_;
      estado_->adiantado = true;
      return PassoCompactado::FalhaDoMembro;
    }
    if (n > 0) destino.append(bloco, static_cast<std::size_t>(n));
    if (n == 0 || destino.size() > limite) {
      devolver_sobra();
      return PassoCompactado::Ok;
    }
  }
}

}  // namespace tavolux
