/*
 * Counts the rows of each worksheet in a saved .xlsx by walking the zip structure by hand.
 * LinhasPorPlanilha goes from the end record to the central directory, and from there learns the
 * place, size and method of each sheet's member. ContarLinhas then streams one member at a time,
 * stored or inflated, through a ContadorDeLinhas, so a sheet is never held whole in memory. A
 * broken structure ends in Danificado, which throws Erro and never returns, so the code after a
 * check can rely on it.
 */
#include "support/ConferirXlsx.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string_view>

#include "comum/Erro.h"
#include "comum/Plataforma.h"

namespace tavolux::excel {

namespace {

// Little-endian fields of the zip headers.
std::uint32_t U16(const char* p) {
  // Where char is signed, a byte such as 0xF0 would widen to 0xFFFFFFF0 and spoil the high bits,
  // hence the step through unsigned char.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8;
}
std::uint32_t U32(const char* p) { return U16(p) | U16(p + 2) << 16; }

[[noreturn]] void Danificado(const std::string& caminho, const std::string& motivo) {
  throw Erro("O arquivo \"" + caminho + "\" ficou incompleto: " + motivo + ".");
}

// A member of the zip, from its central directory.
struct Membro {
  std::uint32_t metodo = 0;
  // Taken from the central directory because a writer that streams its output may leave this size
  // as zero in the local header.
  std::uint32_t tamanho_comprimido = 0;
  std::uint32_t deslocamento_local = 0;
};

// Counts the row elements ("<row " or "<row>" or "<row/") of a stream given
// in pieces. The last four bytes of a piece are kept, so a tag split
// between two pieces is seen once: four bytes never hold a whole tag start.
class ContadorDeLinhas {
 public:
  void Acrescentar(const char* dados, std::size_t tamanho) {
    // Tags that begin in the kept bytes and end in this piece.
    std::string juncao = resto_;
    // Four bytes are enough: a tag with just "<" kept still needs "row" and the character after
    // it.
    juncao.append(dados, std::min<std::size_t>(tamanho, 4));
    for (std::size_t i = 0; i < resto_.size(); ++i) total_ += EhLinha(juncao, i) ? 1 : 0;
    const std::string_view peca(dados, tamanho);
    for (std::size_t i = peca.find("<row"); i != std::string_view::npos;
         i = peca.find("<row", i + 4)) {
      total_ += EhLinha(peca, i) ? 1 : 0;
    }
    if (tamanho >= 4) {
      resto_.assign(peca.substr(tamanho - 4));
    } else {
      // A piece under four bytes slides the kept window instead of replacing it: "a<ro" followed
      // by "w" becomes "<row", and a ">" in the next piece completes the tag and counts it.
      resto_.append(peca);
      if (resto_.size() > 4) resto_.erase(0, resto_.size() - 4);
    }
  }
  std::size_t Total() const { return total_; }

 private:
  static bool EhLinha(std::string_view texto, std::size_t i) {
    // The fifth byte tells a row from longer names such as "<rowBreaks". A tag without that byte
    // yet is not counted here; it waits in the kept bytes for the next piece.
    if (i + 5 > texto.size() || texto.compare(i, 4, "<row") != 0) return false;
    const char depois = texto[i + 4];
    return depois == ' ' || depois == '>' || depois == '/';
  }

  std::string resto_;
  std::size_t total_ = 0;
};

std::size_t ContarLinhas(std::ifstream& arquivo, const Membro& m, const std::string& caminho) {
  char cabecalho[30];
  arquivo.seekg(m.deslocamento_local);
  if (!arquivo.read(cabecalho, sizeof cabecalho) || U32(cabecalho) != 0x04034b50) {
    Danificado(caminho, "cabeçalho de uma planilha ausente");
  }
  // The data starts after the 30 fixed bytes, the name and the extra field. Both lengths come from
  // the local header, since its extra field may differ from the one in the central directory.
  arquivo.seekg(static_cast<std::streamoff>(m.deslocamento_local) + 30 + U16(cabecalho + 26) +
                U16(cabecalho + 28));
  ContadorDeLinhas contador;
  std::vector<char> entrada(1 << 16), saida(1 << 18);
  std::uint32_t restante = m.tamanho_comprimido;
  if (m.metodo == 0) {
    while (restante > 0) {
      const std::size_t n = std::min<std::size_t>(restante, entrada.size());
      if (!arquivo.read(entrada.data(), static_cast<std::streamsize>(n))) {
        Danificado(caminho, "planilha cortada");
      }
      contador.Acrescentar(entrada.data(), n);
      restante -= static_cast<std::uint32_t>(n);
    }
    return contador.Total();
  }
  if (m.metodo != 8) Danificado(caminho, "planilha em formato desconhecido");
  z_stream z{};
  // Negative window bits mean raw deflate: zip members carry no zlib header or checksum.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
    throw Erro("Memória insuficiente para conferir a planilha.");
  int rc = Z_OK;
  // Each break leaves rc different from Z_STREAM_END, so input that is cut short or corrupt is
  // reported once, after inflateEnd has freed the decoder.
  while (rc != Z_STREAM_END) {
    if (z.avail_in == 0) {
      if (restante == 0) break;
      const std::size_t n = std::min<std::size_t>(restante, entrada.size());
      if (!arquivo.read(entrada.data(), static_cast<std::streamsize>(n))) break;
      restante -= static_cast<std::uint32_t>(n);
      z.next_in = reinterpret_cast<Bytef*>(entrada.data());
      z.avail_in = static_cast<uInt>(n);
    }
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    contador.Acrescentar(saida.data(), saida.size() - z.avail_out);
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) Danificado(caminho, "planilha danificada");
  return contador.Total();
}

}  // namespace

std::vector<std::size_t> LinhasPorPlanilha(const std::string& caminho) {
  std::ifstream arquivo(CaminhoDoSistema(caminho), std::ios::binary);
  if (!arquivo) Danificado(caminho, "não foi possível relê-lo");
  arquivo.seekg(0, std::ios::end);
  const std::streamoff tamanho = arquivo.tellg();
  // The end-of-central-directory record closes the file; the library writes
  // no comment after it.
  if (tamanho < 22) Danificado(caminho, "fim do arquivo ausente");
  char fim[22];
  arquivo.seekg(tamanho - 22);
  if (!arquivo.read(fim, sizeof fim) || U32(fim) != 0x06054b50) {
    Danificado(caminho, "fim do arquivo ausente");
  }
  const std::uint32_t entradas = U16(fim + 10);
  const std::uint32_t tamanho_diretorio = U32(fim + 12);
  const std::uint32_t inicio_diretorio = U32(fim + 16);
  // The sum is made in streamoff, so two large 32-bit fields cannot wrap around and pass. It also
  // bounds the allocation below by the file's size.
  if (static_cast<std::streamoff>(inicio_diretorio) + tamanho_diretorio + 22 > tamanho) {
    Danificado(caminho, "diretório do arquivo fora do lugar");
  }
  std::string diretorio(tamanho_diretorio, '\0');
  arquivo.seekg(inicio_diretorio);
  if (!arquivo.read(diretorio.data(), tamanho_diretorio)) Danificado(caminho, "diretório cortado");

  const std::string_view prefixo = "xl/worksheets/sheet";
  // Keyed by number so that sheet10 comes after sheet2, whatever order the directory lists them
  // in.
  std::map<int, Membro> planilhas;
  std::size_t p = 0;
  for (std::uint32_t i = 0; i < entradas; ++i) {
    if (p + 46 > diretorio.size() || U32(&diretorio[p]) != 0x02014b50) {
      Danificado(caminho, "diretório danificado");
    }
    const char* e = &diretorio[p];
    const std::uint32_t nome_tamanho = U16(e + 28);
    if (p + 46 + nome_tamanho > diretorio.size()) Danificado(caminho, "diretório danificado");
    const std::string_view nome(e + 46, nome_tamanho);
    if (nome.substr(0, prefixo.size()) == prefixo && nome.size() > prefixo.size() + 4 &&
        nome.substr(nome.size() - 4) == ".xml") {
      const std::string numero(nome.substr(prefixo.size(), nome.size() - prefixo.size() - 4));
      // At most five digits, so std::stoi cannot overflow. "xl/worksheets/sheet12.xml" gives "12".
      if (!numero.empty() && numero.find_first_not_of("0123456789") == std::string::npos &&
          numero.size() < 6) {
        planilhas[std::stoi(numero)] = {U16(e + 10), U32(e + 20), U32(e + 42)};
      }
    }
    p += 46 + nome_tamanho + U16(e + 30) + U16(e + 32);
  }
  std::vector<std::size_t> linhas;
  int esperado = 1;
  for (const auto& [numero, membro] : planilhas) {
    // Numbers must run 1, 2, 3 with no gap: with sheets 1 and 3, the second turn expects 2, finds
    // 3 and throws. With no sheets at all the result is empty.
    if (numero != esperado++) Danificado(caminho, "falta uma planilha");
    linhas.push_back(ContarLinhas(arquivo, membro, caminho));
  }
  return linhas;
}

}  // namespace tavolux::excel
