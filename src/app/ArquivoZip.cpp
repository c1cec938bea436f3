// The ZIP layout read here (PKWARE's APPNOTE): the end record in the last
// 64 KiB (its ZIP64 twin when a count, size or offset overflows), the
// central directory it points at (shifted as a whole when data was put
// before the archive: a self-extracting program), one entry per member with
// its ZIP64 sizes and Info-ZIP Unicode path in the extra fields; each
// member's local header, then its data. The kinds, names and their code
// page follow libarchive's reading of the same fields, so a ZIP lists the
// same whichever of the two reads it.
#include "app/ArquivoZip.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

#include "comum/FormatoZip.h"
#include "comum/TextoUtf8.h"

namespace tavolux {

namespace {

using namespace zip;

constexpr std::size_t kTamanhoLocal = 30;
constexpr std::size_t kTamanhoCentral = 46;
constexpr std::size_t kTamanhoFim = 22;
constexpr std::size_t kTamanhoFim64 = 56;
constexpr std::size_t kTamanhoLocalizador = 20;

// General purpose flags.
constexpr std::uint16_t kCriptografado = 1u << 0;
constexpr std::uint16_t kCriptografiaForte = 1u << 6;
constexpr std::uint16_t kNomeUtf8 = 1u << 11;
constexpr std::uint16_t kDiretorioCifrado = 1u << 13;

class NoDisco final : public OrigemZip {
 public:
  int Abrir(const std::string& caminho) {
    if (const int erro = arquivo_.Abrir(caminho); erro != 0) return erro;
    InfoDeArquivo info;
    if (const int erro = arquivo_.Consultar(info); erro != 0) return erro;
    // The caller has checked that it is a regular file; reads may wait for
    // the disk.
    arquivo_.LeiturasComEspera();
    tamanho_ = info.Tamanho;
    return 0;
  }
  long long LerEm(char* destino, std::size_t n, std::int64_t posicao, int& erro) const override {
    const long long lidos = arquivo_.LerEm(destino, n, posicao);
    if (lidos < 0) erro = errno;
    return lidos;
  }
  std::int64_t Tamanho() const override { return tamanho_; }

 private:
  ArquivoParaLer arquivo_;
  std::int64_t tamanho_ = 0;
};

class NaMemoria final : public OrigemZip {
 public:
  explicit NaMemoria(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  long long LerEm(char* destino, std::size_t n, std::int64_t posicao, int&) const override {
    if (posicao < 0 || static_cast<std::uint64_t>(posicao) >= bytes_->size()) return 0;
    const std::size_t de = static_cast<std::size_t>(posicao);
    const std::size_t quantos = std::min(n, bytes_->size() - de);
    std::memcpy(destino, bytes_->data() + de, quantos);
    return static_cast<long long>(quantos);
  }
  std::int64_t Tamanho() const override { return static_cast<std::int64_t>(bytes_->size()); }

 private:
  std::shared_ptr<const std::string> bytes_;
};

// Reads `n` bytes from `posicao`, fewer only at the end of the origin: the
// count, or -1 with `erro` set.
long long LerTudo(const OrigemZip& origem, char* destino, std::size_t n, std::uint64_t posicao,
                  int& erro) {
  if (posicao > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return 0;
  std::size_t lidos = 0;
  while (lidos < n) {
    const long long parte =
        origem.LerEm(destino + lidos, n - lidos, static_cast<std::int64_t>(posicao + lidos), erro);
    if (parte < 0) return -1;
    if (parte == 0) break;
    lidos += static_cast<std::size_t>(parte);
  }
  return static_cast<long long>(lidos);
}

// CP850 from 0x80 on, as the Unicode consortium's table (and glibc's iconv)
// maps it; below 0x80 it is ASCII.
constexpr char16_t kCp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

std::string DeCp850(std::string_view bruto) {
  std::string texto;
  texto.reserve(bruto.size());
  for (const char c : bruto) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      texto += c;
    } else {
      AcrescentarUtf8(texto, kCp850[b - 0x80]);
    }
  }
  return texto;
}

// The member's kind from its header, as libarchive decides it: the Unix
// mode when a Unix system wrote it, the MS-DOS folder bit when MS-DOS (or
// Windows) did; a name ending in '/' is a folder whatever they say; no kind
// at all is a file.
TipoDeMembro TipoDoMembro(unsigned sistema, std::uint32_t atributos, std::string_view nome) {
  if (!nome.empty() && nome.back() == '/') return TipoDeMembro::Pasta;
  if (sistema == 0) return (atributos & 0x10) != 0 ? TipoDeMembro::Pasta : TipoDeMembro::Arquivo;
  if (sistema != 3) return TipoDeMembro::Arquivo;
  switch ((atributos >> 16) & 0170000) {
    case 0:
    case 0100000:
    case 0010000:  // a FIFO: Info-ZIP stores a pipe it was given as one
      return TipoDeMembro::Arquivo;
    case 0040000:
      return TipoDeMembro::Pasta;
    default:
      return TipoDeMembro::Outro;
  }
}

// Fields of one central directory entry that its extra data may widen.
struct Tamanhos {
  std::uint64_t Comprimido;
  std::uint64_t Tamanho;
  std::uint64_t Local;
};

// Reads the extra fields `extra` of an entry whose 32-bit fields are in
// `t`: the ZIP64 field widens those that overflowed, in its fixed order;
// the Info-ZIP Unicode path field (0x7075) gives `unicode` when its
// checksum is that of the stored name `nome`. False when a field runs past
// the end or a ZIP64 value that is needed is missing.
bool LerExtras(std::string_view extra, std::string_view nome, Tamanhos& t,
               std::optional<std::string_view>& unicode) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  std::size_t i = 0;
  bool precisa64 =
      t.Tamanho == 0xFFFFFFFFu || t.Comprimido == 0xFFFFFFFFu || t.Local == 0xFFFFFFFFu;
  while (i + 4 <= extra.size()) {
    const std::uint16_t id = Le16(p + i);
    const std::size_t tamanho = Le16(p + i + 2);
    i += 4;
    if (i + tamanho > extra.size()) return false;
    const unsigned char* d = p + i;
    if (id == 0x0001) {
      std::size_t j = 0;
      for (std::uint64_t* campo : {&t.Tamanho, &t.Comprimido, &t.Local}) {
        if (*campo != 0xFFFFFFFFu) continue;
        if (j + 8 > tamanho) return false;
        *campo = Le64(d + j);
        j += 8;
      }
      precisa64 = false;
    } else if (id == 0x7075 && tamanho >= 5) {
      const auto crc = static_cast<std::uint32_t>(
          crc32(0, reinterpret_cast<const Bytef*>(nome.data()), static_cast<uInt>(nome.size())));
      if (Le32(d + 1) == crc) unicode = extra.substr(i + 5, tamanho - 5);
    }
    i += tamanho;
  }
  return !precisa64;
}

}  // namespace

std::unique_ptr<OrigemZip> OrigemZip::DoDisco(const std::string& caminho, int& erro) {
  auto origem = std::make_unique<NoDisco>();
  erro = origem->Abrir(caminho);
  if (erro != 0) return nullptr;
  return origem;
}

std::unique_ptr<OrigemZip> OrigemZip::DaMemoria(std::shared_ptr<const std::string> bytes) {
  return std::make_unique<NaMemoria>(std::move(bytes));
}

std::optional<DiretorioZip> DiretorioZip::Ler(const OrigemZip& origem, std::size_t maximo) {
  const std::int64_t total = origem.Tamanho();
  if (total < static_cast<std::int64_t>(kTamanhoFim)) return std::nullopt;
  const auto tamanho_total = static_cast<std::uint64_t>(total);
  int erro = 0;

  // The end record: the last one in the final 64 KiB whose comment fits.
  const std::uint64_t cauda = std::min<std::uint64_t>(tamanho_total, 65535 + kTamanhoFim);
  std::string fim(static_cast<std::size_t>(cauda), '\0');
  const std::uint64_t inicio_cauda = tamanho_total - cauda;
  if (LerTudo(origem, fim.data(), fim.size(), inicio_cauda, erro) !=
      static_cast<long long>(fim.size())) {
    return std::nullopt;
  }
  const auto* f = reinterpret_cast<const unsigned char*>(fim.data());
  std::optional<std::size_t> achado;
  for (std::size_t i = fim.size() - kTamanhoFim + 1; i-- > 0;) {
    if (Le32(f + i) == kAssinaturaFim && i + kTamanhoFim + Le16(f + i + 20) <= fim.size()) {
      achado = i;
      break;
    }
  }
  if (!achado) return std::nullopt;
  const unsigned char* e = f + *achado;
  const std::uint64_t posicao_fim = inicio_cauda + *achado;
  if (Le16(e + 4) != 0 || Le16(e + 6) != 0) return std::nullopt;  // several disks
  std::uint64_t tamanho_diretorio = Le32(e + 12);
  std::uint64_t inicio_declarado = Le32(e + 16);
  // Where the directory must end: at the end record, or at the ZIP64 record
  // that stands before its locator.
  std::uint64_t fim_do_diretorio = posicao_fim;
  if (posicao_fim >= kTamanhoLocalizador) {
    unsigned char localizador[kTamanhoLocalizador];
    if (LerTudo(origem, reinterpret_cast<char*>(localizador), sizeof localizador,
                posicao_fim - kTamanhoLocalizador,
                erro) == static_cast<long long>(sizeof localizador) &&
        Le32(localizador) == kAssinaturaLocalizador64) {
      if (Le32(localizador + 4) != 0 || Le32(localizador + 16) > 1) return std::nullopt;
      const std::uint64_t declarado = Le64(localizador + 8);
      unsigned char registro[kTamanhoFim64];
      std::uint64_t onde = 0;
      bool ok = false;
      // Where the locator says, or (data put before the archive) right
      // before the locator.
      for (const std::uint64_t tentativa :
           {declarado, posicao_fim - kTamanhoLocalizador - kTamanhoFim64}) {
        if (tentativa + kTamanhoFim64 > tamanho_total) continue;
        if (LerTudo(origem, reinterpret_cast<char*>(registro), sizeof registro, tentativa, erro) ==
                static_cast<long long>(sizeof registro) &&
            Le32(registro) == kAssinaturaFim64) {
          onde = tentativa;
          ok = true;
          break;
        }
      }
      if (!ok) return std::nullopt;
      if (Le32(registro + 16) != 0 || Le32(registro + 20) != 0) return std::nullopt;
      tamanho_diretorio = Le64(registro + 40);
      inicio_declarado = Le64(registro + 48);
      fim_do_diretorio = onde;
    }
  }
  if (tamanho_diretorio > fim_do_diretorio) return std::nullopt;
  const std::uint64_t inicio = fim_do_diretorio - tamanho_diretorio;
  if (inicio < inicio_declarado) return std::nullopt;
  // Data before the archive shifts every offset it declares by as much.
  const std::uint64_t correcao = inicio - inicio_declarado;
  if (tamanho_diretorio > static_cast<std::uint64_t>(std::numeric_limits<std::size_t>::max() / 2)) {
    return std::nullopt;
  }
  std::string diretorio(static_cast<std::size_t>(tamanho_diretorio), '\0');
  if (LerTudo(origem, diretorio.data(), diretorio.size(), inicio, erro) !=
      static_cast<long long>(diretorio.size())) {
    return std::nullopt;
  }

  DiretorioZip lido;
  const auto* d = reinterpret_cast<const unsigned char*>(diretorio.data());
  std::size_t i = 0;
  while (i < diretorio.size() && lido.membros_.size() <= maximo) {
    if (i + kTamanhoCentral > diretorio.size() || Le32(d + i) != kAssinaturaCentral)
      return std::nullopt;
    const unsigned char* c = d + i;
    const unsigned sistema = c[5];
    const std::uint16_t flags = Le16(c + 8);
    const std::uint16_t metodo = Le16(c + 10);
    const std::size_t tamanho_nome = Le16(c + 28);
    const std::size_t tamanho_extra = Le16(c + 30);
    const std::size_t tamanho_comentario = Le16(c + 32);
    const std::uint32_t atributos = Le32(c + 38);
    const std::size_t proximo =
        i + kTamanhoCentral + tamanho_nome + tamanho_extra + tamanho_comentario;
    if (proximo > diretorio.size()) return std::nullopt;
    if ((flags & kDiretorioCifrado) != 0) return std::nullopt;
    const std::string_view nome(diretorio.data() + i + kTamanhoCentral, tamanho_nome);
    const std::string_view extra(nome.data() + tamanho_nome, tamanho_extra);
    Tamanhos t{Le32(c + 20), Le32(c + 24), Le32(c + 42)};
    std::optional<std::string_view> unicode;
    if (!LerExtras(extra, nome, t, unicode)) return std::nullopt;
    if (t.Local > std::numeric_limits<std::uint64_t>::max() - correcao) return std::nullopt;

    MembroCompactado descricao;
    descricao.Marca = std::hash<std::string_view>{}(nome);
    descricao.Protegido = (flags & (kCriptografado | kCriptografiaForte)) != 0;
    if (unicode && EhUtf8Valido(*unicode)) {
      descricao.Caminho = std::string(*unicode);
    } else if ((flags & kNomeUtf8) != 0) {
      descricao.NomeLegivel = EhUtf8Valido(nome);
      if (descricao.NomeLegivel) descricao.Caminho = std::string(nome);
    } else {
      descricao.Caminho = DeCp850(nome);
    }
    // Windows tools that separate folders with '\' alone.
    if (sistema == 0 && descricao.Caminho.find('/') == std::string::npos) {
      std::replace(descricao.Caminho.begin(), descricao.Caminho.end(), '\\', '/');
    }
    descricao.Tipo = TipoDoMembro(sistema, atributos, descricao.Caminho);
    if (descricao.Tipo == TipoDeMembro::Arquivo && !descricao.Protegido && metodo != 0 &&
        metodo != 8) {
      // bzip2, LZMA, zstd…: libarchive reads them.
      return std::nullopt;
    }

    Membro membro;
    membro.Local = t.Local + correcao;
    membro.Comprimido = t.Comprimido;
    membro.Tamanho = t.Tamanho;
    membro.Crc = Le32(c + 16);
    membro.Metodo = metodo;
    membro.TamanhoDoNome = static_cast<std::uint16_t>(tamanho_nome);
    membro.Marca = descricao.Marca;
    lido.membros_.push_back(membro);
    lido.descricoes_.push_back(std::move(descricao));
    i = proximo;
  }

  // In the order of their data, as libarchive lists a ZIP it can seek in;
  // members that share a local header keep the directory's order.
  std::vector<std::size_t> ordem(lido.membros_.size());
  std::iota(ordem.begin(), ordem.end(), std::size_t{0});
  std::stable_sort(ordem.begin(), ordem.end(), [&lido](std::size_t a, std::size_t b) {
    return lido.membros_[a].Local < lido.membros_[b].Local;
  });
  DiretorioZip ordenado;
  ordenado.tamanho_listado_ = total;
  ordenado.membros_.reserve(ordem.size());
  ordenado.descricoes_.reserve(ordem.size());
  for (const std::size_t k : ordem) {
    ordenado.membros_.push_back(lido.membros_[k]);
    ordenado.descricoes_.push_back(std::move(lido.descricoes_[k]));
  }
  return ordenado;
}

void DiretorioZip::EsquecerNomes() { std::vector<MembroCompactado>().swap(descricoes_); }

LeituraDoMembroZip DiretorioZip::LerMembro(const OrigemZip& origem, std::size_t i,
                                           std::string& destino, std::size_t limite) const {
  destino.clear();
  LeituraDoMembroZip r;
  const Membro& m = membros_[i];
  const auto falhar = [&r](PassoCompactado passo, FalhaCompactado falha, int erro = 0) {
    r.Passo = passo;
    r.Falha = falha;
    r.Erro = erro;
    return r;
  };
  const auto tamanho_total = static_cast<std::uint64_t>(origem.Tamanho());
  // The local header, its name and, for a small member, its data at once:
  // one read of the file per member.
  constexpr std::size_t kExtraProvavel = 64;
  constexpr std::size_t kLeituraUnica = 256 * 1024;
  const std::size_t cabeca = kTamanhoLocal + m.TamanhoDoNome;
  std::size_t pedido = cabeca + kExtraProvavel;
  if (m.Comprimido <= kLeituraUnica) pedido += static_cast<std::size_t>(m.Comprimido);
  std::string bloco(pedido, '\0');
  int erro = 0;
  const long long n = LerTudo(origem, bloco.data(), bloco.size(), m.Local, erro);
  if (n < 0) return falhar(PassoCompactado::FalhaDoArquivo, FalhaCompactado::Sistema, erro);
  bloco.resize(static_cast<std::size_t>(n));
  const auto* p = reinterpret_cast<const unsigned char*>(bloco.data());
  if (bloco.size() < cabeca) {
    // The archive ends before the member: cut short since it was listed.
    return falhar(PassoCompactado::FalhaDoArquivo, FalhaCompactado::Danificado);
  }
  if (Le32(p) != kAssinaturaLocal || Le16(p + 26) != m.TamanhoDoNome ||
      std::hash<std::string_view>{}(
          std::string_view(bloco).substr(kTamanhoLocal, m.TamanhoDoNome)) != m.Marca) {
    // Not the member listed. A file of another size was replaced since; in
    // the same file, the directory points at a header that is not this
    // member's (damaged, or made to deceive): this member alone is lost.
    if (static_cast<std::int64_t>(tamanho_total) != tamanho_listado_) {
      r.Mudou = true;
      return falhar(PassoCompactado::FalhaDoArquivo, FalhaCompactado::Danificado);
    }
    return falhar(PassoCompactado::FalhaDoMembro, FalhaCompactado::Danificado);
  }
  const std::uint64_t dados = m.Local + cabeca + Le16(p + 28);
  if (dados > tamanho_total || m.Comprimido > tamanho_total - dados) {
    // The archive ends inside the member's data.
    return falhar(PassoCompactado::FalhaDoArquivo, FalhaCompactado::Danificado);
  }
  if (m.Tamanho > limite) {
    // Declared larger than the limit: refused without decompressing it.
    destino.assign(limite + 1, '\0');
    return r;
  }
  const auto tamanho = static_cast<std::size_t>(m.Tamanho);
  // The compressed bytes: in the block read, or read in parts from the file.
  const std::uint64_t no_bloco = dados - m.Local;
  std::string_view comprimido;
  std::string parte;
  const bool inteiro = no_bloco + m.Comprimido <= bloco.size();
  if (inteiro)
    comprimido = std::string_view(bloco).substr(static_cast<std::size_t>(no_bloco),
                                                static_cast<std::size_t>(m.Comprimido));
  const auto danificado = [&] {
    std::string().swap(destino);
    return falhar(PassoCompactado::FalhaDoMembro, FalhaCompactado::Danificado);
  };
  if (m.Metodo == 0) {
    destino.resize(tamanho);
    if (m.Comprimido != m.Tamanho) return danificado();
    if (inteiro) {
      std::memcpy(destino.data(), comprimido.data(), tamanho);
    } else {
      const long long lidos = LerTudo(origem, destino.data(), tamanho, dados, erro);
      if (lidos < 0) return falhar(PassoCompactado::FalhaDoArquivo, FalhaCompactado::Sistema, erro);
      if (static_cast<std::size_t>(lidos) != tamanho) {
        return falhar(PassoCompactado::FalhaDoArquivo, FalhaCompactado::Danificado);
      }
    }
  } else {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
      return falhar(PassoCompactado::FalhaDoMembro, FalhaCompactado::Sistema, ENOMEM);
    }
    // One byte of room past the declared size shows a member that is larger.
    destino.resize(tamanho + 1);
    z.next_out = reinterpret_cast<Bytef*>(destino.data());
    z.avail_out = static_cast<uInt>(tamanho + 1);
    int resultado = Z_OK;
    const auto alimentar = [&](const char* de, std::size_t quantos) {
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(de));
      z.avail_in = static_cast<uInt>(quantos);
      do {
        resultado = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR with all input used: the stream goes on in the next part.
        if (resultado == Z_BUF_ERROR && z.avail_in == 0 && z.avail_out > 0) resultado = Z_OK;
      } while (resultado == Z_OK && z.avail_in > 0 && z.avail_out > 0);
    };
    if (inteiro) {
      alimentar(comprimido.data(), comprimido.size());
    } else {
      parte.resize(kLeituraUnica);
      std::uint64_t lido_comprimido = 0;
      while (lido_comprimido < m.Comprimido && resultado == Z_OK && z.avail_out > 0) {
        const auto quantos = static_cast<std::size_t>(
            std::min<std::uint64_t>(kLeituraUnica, m.Comprimido - lido_comprimido));
        const long long lidos =
            LerTudo(origem, parte.data(), quantos, dados + lido_comprimido, erro);
        if (lidos < 0 || static_cast<std::size_t>(lidos) != quantos) {
          inflateEnd(&z);
          std::string().swap(destino);
          return lidos < 0 ? falhar(PassoCompactado::FalhaDoArquivo, FalhaCompactado::Sistema, erro)
                           : falhar(PassoCompactado::FalhaDoArquivo, FalhaCompactado::Danificado);
        }
        lido_comprimido += quantos;
        alimentar(parte.data(), quantos);
      }
    }
    const std::size_t produzidos = tamanho + 1 - z.avail_out;
    inflateEnd(&z);
    if (resultado != Z_STREAM_END || produzidos != tamanho) return danificado();
    destino.resize(tamanho);
  }
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(destino.data()), static_cast<uInt>(destino.size())));
  if (crc != m.Crc) return danificado();
  return r;
}

}  // namespace tavolux
