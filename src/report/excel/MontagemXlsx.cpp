/*
 * Rewrites a zip into a new one, giving chosen sheets their rows. The model is read whole into
 * memory and its central directory parsed into records that point at each member's compressed
 * bytes inside that buffer, so the buffer must outlive them. Members are then written in the same
 * order: most bytes are copied as they are, while a sheet with rows becomes a newly compressed
 * opening, the rows' compressed file and a newly compressed ending. Each record gets its offset as
 * it is written, and the central directory, built from the same records, goes last.
 */
#include "report/excel/MontagemXlsx.h"

#include <zlib.h>

#include <cerrno>
#include <string_view>

#include "comum/CausaDoSistema.h"
#include "comum/Erro.h"
#include "comum/FormatoZip.h"
#include "comum/Plataforma.h"
#include "report/excel/Compressao.h"
#include "report/excel/Libxlsxwriter.h"
#include "report/excel/MensagensDeGravacao.h"

namespace tavolux::excel {

namespace {

using namespace zip;

// Sizes and offsets of a zip without its 64-bit extension.
constexpr std::uint64_t kLimiteZip = 0xFFFFFFFFu;

// The low byte goes first, as zip wants, and bits above the 16th are dropped. Por32 builds on this
// low half first, so 0x04034B50 comes out as 50 4B 03 04.
void Por16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Por32(std::string& s, std::uint32_t v) {
  Por16(s, v & 0xFFFF);
  Por16(s, v >> 16);
}

[[noreturn]] void ModeloDanificado() {
  throw Erro("A biblioteca de planilhas escreveu um arquivo inesperado; a planilha não foi salva.");
}

// A member of the zip, as its central directory entry describes it.
struct Membro {
  std::string nome;
  std::uint32_t versao_criada = 0, versao_exigida = 0, bandeiras = 0, metodo = 0;
  std::uint32_t hora = 0, data = 0, crc = 0;
  std::uint64_t comprimido = 0, tamanho = 0;
  std::uint32_t atributos_internos = 0, atributos_externos = 0;
  std::string_view dados;          // its compressed bytes in the model
  std::uint64_t deslocamento = 0;  // of its local header in the new file
};

// The members of the zip `zip`, in the order of its central directory.
std::vector<Membro> LerMembros(const std::string& zip) {
  // The end record closes the file; the library writes no comment after it.
  if (zip.size() < 22 || Le32(&zip[zip.size() - 22]) != kAssinaturaFim) ModeloDanificado();
  const char* fim = &zip[zip.size() - 22];
  const std::uint32_t entradas = Le16(fim + 10);
  std::size_t p = Le32(fim + 16);
  std::vector<Membro> membros;
  for (std::uint32_t i = 0; i < entradas; ++i) {
    // The 46 fixed bytes must lie inside the file before a field is read; the name's length is
    // only known afterwards, hence the second check below.
    if (p + 46 > zip.size() || Le32(&zip[p]) != kAssinaturaCentral) ModeloDanificado();
    const char* e = &zip[p];
    Membro m;
    m.versao_criada = Le16(e + 4);
    m.versao_exigida = Le16(e + 6);
    m.bandeiras = Le16(e + 8);
    m.metodo = Le16(e + 10);
    m.hora = Le16(e + 12);
    m.data = Le16(e + 14);
    m.crc = Le32(e + 16);
    m.comprimido = Le32(e + 20);
    m.tamanho = Le32(e + 24);
    const std::size_t nome = Le16(e + 28);
    m.atributos_internos = Le16(e + 36);
    m.atributos_externos = Le32(e + 38);
    const std::size_t local = Le32(e + 42);
    if (p + 46 + nome > zip.size()) ModeloDanificado();
    m.nome.assign(e + 46, nome);
    // Steps over the name, the extra field and the comment. The last two are not kept, so the new
    // file is written without them.
    p += 46 + nome + Le16(e + 30) + Le16(e + 32);
    if (local + 30 > zip.size() || Le32(&zip[local]) != kAssinaturaLocal) ModeloDanificado();
    // The local header has its own name and extra lengths, which may differ from the central
    // entry's, so the start of the data is worked out from the local ones.
    const std::size_t inicio = local + 30 + Le16(&zip[local + 26]) + Le16(&zip[local + 28]);
    if (inicio + m.comprimido > zip.size()) ModeloDanificado();
    m.dados = std::string_view(zip).substr(inicio, m.comprimido);
    membros.push_back(std::move(m));
  }
  return membros;
}

// A member's bytes, decompressed.
std::string Descomprimir(const Membro& m) {
  if (m.metodo == 0) return std::string(m.dados);
  if (m.metodo != Z_DEFLATED) ModeloDanificado();
  std::string saida(m.tamanho, '\0');
  z_stream z{};
  // Negative window bits mean raw deflate data, without the zlib header and checksum, which is how
  // a zip holds it.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
    throw Erro("Memória insuficiente para salvar a planilha.");
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m.dados.data()));
  z.avail_in = static_cast<uInt>(m.dados.size());
  z.next_out = reinterpret_cast<Bytef*>(saida.data());
  z.avail_out = static_cast<uInt>(saida.size());
  const int rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  // One call has the whole input and room for exactly the declared size, so anything but a
  // finished stream and a full buffer means the sizes do not match the data.
  if (rc != Z_STREAM_END || z.avail_out != 0) ModeloDanificado();
  return saida;
}

// The whole file `caminho`.
std::string LerArquivo(const std::string& caminho, const std::string& nome_da_planilha) {
  ArquivoParaLer arquivo;
  int numero = arquivo.Abrir(caminho);
  std::string conteudo;
  char bloco[1 << 16];
  for (long long lidos = 0; numero == 0;) {
    lidos = arquivo.Ler(bloco, sizeof bloco);
    // errno is taken right after the failed read, before another call can change it. The same
    // variable carries a failure to open, in which case the loop does not run.
    if (lidos < 0) numero = errno;
    if (lidos <= 0) break;
    conteudo.append(bloco, static_cast<std::size_t>(lidos));
  }
  if (numero != 0) {
    throw Erro(FalhaDosTemporarios(nome_da_planilha, CausaDoSistema(numero)));
  }
  return conteudo;
}

// The new file, written through a buffer; every write checked.
class Saida {
 public:
  Saida(const std::string& destino, std::string caminho) : caminho_(std::move(caminho)) {
    Verificar(arquivo_.Abrir(destino));
  }
  void Acrescentar(std::string_view dados) {
    buffer_.append(dados);
    // Counts bytes still in the buffer too, so Escritos() is the offset the next byte will have in
    // the file.
    escritos_ += dados.size();
    if (buffer_.size() >= (1u << 20)) Esvaziar();
  }
  // Appends the file `caminho`, `tamanho` bytes long.
  void CopiarArquivo(const std::string& caminho, std::uint64_t tamanho) {
    // The copy below bypasses the buffer, so what is waiting there, such as the member's header,
    // must reach the file first.
    Esvaziar();
    ArquivoParaLer origem;
    if (const int numero = origem.Abrir(caminho); numero != 0) Temporario(numero);
    std::string bloco(1 << 20, '\0');
    std::uint64_t copiados = 0;
    for (;;) {
      const long long lidos = origem.Ler(bloco.data(), bloco.size());
      if (lidos < 0) Temporario(errno);
      if (lidos == 0) break;
      Verificar(arquivo_.Gravar(bloco.data(), static_cast<std::size_t>(lidos)));
      copiados += static_cast<std::uint64_t>(lidos);
    }
    // The header already written announces this size, so a file of another length would leave a
    // broken member. No system error exists here, so EIO stands in.
    if (copiados != tamanho) Temporario(EIO);
    escritos_ += copiados;
  }
  std::uint64_t Escritos() const { return escritos_; }
  // Must end every successful use: destruction does not write out the buffer, and an error on
  // closing is only reported here.
  void Fechar() {
    Esvaziar();
    Verificar(arquivo_.Fechar());
  }

 private:
  void Esvaziar() {
    Verificar(arquivo_.Gravar(buffer_.data(), buffer_.size()));
    buffer_.clear();
  }
  void Verificar(int numero) const {
    if (numero != 0) {
      throw Erro(FalhaAoGravar(caminho_, CausaDoSistema(numero)));
    }
  }
  [[noreturn]] void Temporario(int numero) const {
    throw Erro(FalhaDosTemporarios(caminho_, CausaDoSistema(numero)));
  }

  std::string caminho_;
  ArquivoParaGravar arquivo_;
  std::string buffer_;
  std::uint64_t escritos_ = 0;
};

// The sheet number of "xl/worksheets/sheetN.xml", or 0.
std::size_t NumeroDaPlanilha(const std::string& nome) {
  constexpr std::string_view kPrefixo = xlsxwriter::kPrefixoDaPlanilha;
  constexpr std::string_view kSufixo = xlsxwriter::kSufixoDaPlanilha;
  // Demands at least one character between prefix and suffix, which also keeps the two from
  // overlapping in a short name.
  if (nome.size() <= kPrefixo.size() + kSufixo.size() || !nome.starts_with(kPrefixo) ||
      !nome.ends_with(kSufixo)) {
    return 0;
  }
  std::size_t numero = 0;
  for (std::size_t i = kPrefixo.size(); i < nome.size() - kSufixo.size(); ++i) {
    // The limit is tested before each digit is added, so the number cannot overflow however long
    // the name is.
    if (nome[i] < '0' || nome[i] > '9' || numero > 100000) return 0;
    numero = numero * 10 + static_cast<std::size_t>(nome[i] - '0');
  }
  return numero;
}

// The fields a member's local header and its central directory entry share,
// from "version needed" to the extra field's length (none).
void PorCamposDoMembro(std::string& s, const Membro& m) {
  Por16(s, m.versao_exigida);
  // Sizes and CRC go in the header, not in a descriptor after the data.
  Por16(s, m.bandeiras & ~xlsxwriter::kBandeiraDescritor);
  Por16(s, m.metodo);
  Por16(s, m.hora);
  Por16(s, m.data);
  Por32(s, m.crc);
  // Nothing is lost in these casts: the sizes come from 32-bit fields of the model or were checked
  // against kLimiteZip.
  Por32(s, static_cast<std::uint32_t>(m.comprimido));
  Por32(s, static_cast<std::uint32_t>(m.tamanho));
  Por16(s, static_cast<std::uint32_t>(m.nome.size()));
  Por16(s, 0);
}

void PorCabecalhoLocal(std::string& s, const Membro& m) {
  Por32(s, kAssinaturaLocal);
  PorCamposDoMembro(s, m);
  s += m.nome;
}

void PorEntradaCentral(std::string& s, const Membro& m) {
  Por32(s, kAssinaturaCentral);
  Por16(s, m.versao_criada);
  PorCamposDoMembro(s, m);
  Por16(s, 0);  // comment
  Por16(s, 0);  // disk
  Por16(s, m.atributos_internos);
  Por32(s, m.atributos_externos);
  Por32(s, static_cast<std::uint32_t>(m.deslocamento));
  s += m.nome;
}

// The sheet's XML around its rows: up to "<sheetData>" and from
// "</sheetData>", with the range of the rows in <dimension>.
std::pair<std::string, std::string> Moldura(std::string xml, const std::string& dimensao) {
  constexpr std::string_view kDimensao = xlsxwriter::kDimensao;
  const std::size_t d = xml.find(kDimensao);
  const std::size_t fim_d = d == std::string::npos ? d : xml.find('"', d + kDimensao.size());
  constexpr std::string_view kVazia = xlsxwriter::kSemLinhas;
  const std::size_t s = xml.find(kVazia);
  // The empty rows element must come after the dimension, because the text is cut there and the
  // range is then replaced in the part kept.
  if (fim_d == std::string::npos || s == std::string::npos || s < fim_d) ModeloDanificado();
  std::string depois(xlsxwriter::kFechaLinhas);
  depois.append(xml, s + kVazia.size());
  xml.resize(s);
  xml += xlsxwriter::kAbreLinhas;
  xml.replace(d + kDimensao.size(), fim_d - d - kDimensao.size(), dimensao);
  return {std::move(xml), std::move(depois)};
}

}  // namespace

void MontarXlsx(const std::string& modelo,
                const std::vector<std::optional<LinhasComprimidas>>& folhas,
                const std::string& destino, const std::string& caminho) {
  const std::string zip = LerArquivo(modelo, caminho);
  std::vector<Membro> membros = LerMembros(zip);
  Saida saida(destino, caminho);
  std::string cabecalho;
  for (Membro& m : membros) {
    m.deslocamento = saida.Escritos();
    const std::size_t numero = NumeroDaPlanilha(m.nome);
    // Sheet numbers start at 1, so sheet3.xml takes folhas[2]. A sheet beyond the vector or
    // without a value is copied empty from the model.
    const bool com_linhas = numero > 0 && numero <= folhas.size() && folhas[numero - 1];
    if (!com_linhas) {
      cabecalho.clear();
      PorCabecalhoLocal(cabecalho, m);
      saida.Acrescentar(cabecalho);
      saida.Acrescentar(m.dados);
      continue;
    }
    // The sheet's member: its XML before the rows, the rows, the XML after
    // them, three compressed streams one after the other.
    const LinhasComprimidas& linhas = *folhas[numero - 1];
    const auto [antes, depois] = Moldura(Descomprimir(m), linhas.dimensao);
    // Only the last piece is passed true: the first, like the rows, must leave the stream open,
    // since a reader decompresses all three as one.
    const TrechoComprimido inicio = Comprimir(antes, false);
    const TrechoComprimido fim = Comprimir(depois, true);
    m.metodo = Z_DEFLATED;
    m.tamanho = inicio.tamanho + linhas.tamanho + fim.tamanho;
    m.comprimido = inicio.bytes.size() + linhas.tamanho_comprimido + fim.bytes.size();
    if (m.tamanho > kLimiteZip || m.comprimido > kLimiteZip) {
      throw Erro(FalhaAoGravar(caminho, "uma planilha passa de 4 GB, o limite do formato"));
    }
    // The CRC of the joined XML comes from those of its pieces, from left to right, each step
    // needing the length of the piece added; the rows are never decompressed.
    m.crc = CombinarCrc(CombinarCrc(inicio.crc, linhas.crc, linhas.tamanho), fim.crc, fim.tamanho);
    cabecalho.clear();
    PorCabecalhoLocal(cabecalho, m);
    saida.Acrescentar(cabecalho);
    saida.Acrescentar(inicio.bytes);
    saida.CopiarArquivo(linhas.arquivo, linhas.tamanho_comprimido);
    saida.Acrescentar(fim.bytes);
  }
  const std::uint64_t inicio_diretorio = saida.Escritos();
  std::string diretorio;
  for (const Membro& m : membros) PorEntradaCentral(diretorio, m);
  // No member starts after the directory, so this check also covers the offsets that
  // PorEntradaCentral has already cut to 32 bits.
  if (inicio_diretorio + diretorio.size() > kLimiteZip) {
    throw Erro(FalhaAoGravar(caminho, "o arquivo passa de 4 GB, o limite do formato"));
  }
  // Taken before the end record is appended to the same string, or its bytes would count as part
  // of the directory.
  const auto tamanho_diretorio = static_cast<std::uint32_t>(diretorio.size());
  Por32(diretorio, kAssinaturaFim);
  Por16(diretorio, 0);  // this disk
  Por16(diretorio, 0);  // the directory's disk
  Por16(diretorio, static_cast<std::uint32_t>(membros.size()));
  Por16(diretorio, static_cast<std::uint32_t>(membros.size()));
  Por32(diretorio, tamanho_diretorio);
  Por32(diretorio, static_cast<std::uint32_t>(inicio_diretorio));
  Por16(diretorio, 0);  // comment
  saida.Acrescentar(diretorio);
  saida.Fechar();
}

}  // namespace tavolux::excel
