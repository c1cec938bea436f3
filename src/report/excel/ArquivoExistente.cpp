#include "report/excel/ArquivoExistente.h"

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "comum/FormatoZip.h"
#include "comum/Plataforma.h"

namespace tavolux::excel {

namespace {

using namespace zip;

// The end record is 22 bytes and a comment of at most 65,535.
constexpr std::size_t kFimMaximo = 22 + 0xFFFF;
// A workbook's directory lists a few dozen parts; one past this size is not
// one the program wrote, nor one worth reading to tell.
constexpr std::uint64_t kDiretorioMaximo = std::uint64_t{16} * 1024 * 1024;

bool IguaisSemCaixa(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto baixa = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (baixa(a[i]) != baixa(b[i])) return false;
  }
  return true;
}

// `n` bytes from `posicao` into `destino`. Returns 0, -1 when the file is
// shorter, or errno.
int LerTudoEm(const ArquivoParaLer& arquivo, std::uint64_t posicao, std::string& destino,
              std::size_t n) {
  destino.resize(n);
  for (std::size_t lidos = 0; lidos < n;) {
    const long long k = arquivo.LerEm(destino.data() + lidos, n - lidos,
                                      static_cast<std::int64_t>(posicao + lidos));
    if (k < 0) return errno;
    if (k == 0) return -1;
    lidos += static_cast<std::size_t>(k);
  }
  return 0;
}

}  // namespace

int ExaminarArquivoExistente(const std::string& caminho, ConteudoExistente& conteudo) {
  conteudo = ConteudoExistente::Outro;
  ArquivoParaLer arquivo;
  if (const int numero = arquivo.Abrir(caminho); numero != 0) return numero;
  InfoDeArquivo info;
  if (const int numero = arquivo.Consultar(info); numero != 0) return numero;
  if (info.Tipo != TipoDeArquivo::Comum) return 0;
  arquivo.LeiturasComEspera();
  const auto tamanho = static_cast<std::uint64_t>(info.Tamanho);
  if (tamanho == 0) {
    conteudo = ConteudoExistente::Vazio;
    return 0;
  }
  // A ZIP starts with its first member's header...
  std::string bytes;
  int numero = LerTudoEm(arquivo, 0, bytes, 4);
  if (numero != 0 || Le32(bytes.data()) != kAssinaturaLocal) return numero > 0 ? numero : 0;
  // ...and ends with its end record, after which only its comment comes.
  const std::size_t cauda = tamanho < kFimMaximo ? static_cast<std::size_t>(tamanho) : kFimMaximo;
  numero = LerTudoEm(arquivo, tamanho - cauda, bytes, cauda);
  if (numero != 0) return numero > 0 ? numero : 0;
  std::size_t fim = std::string::npos;
  for (std::size_t i = cauda >= 22 ? cauda - 22 + 1 : 0; i-- > 0;) {
    if (Le32(&bytes[i]) == kAssinaturaFim && i + 22 + Le16(&bytes[i + 20]) <= cauda) {
      fim = i;
      break;
    }
  }
  if (fim == std::string::npos) return 0;
  std::uint64_t membros = Le16(&bytes[fim + 10]);
  std::uint64_t tamanho_diretorio = Le32(&bytes[fim + 12]);
  std::uint64_t inicio_diretorio = Le32(&bytes[fim + 16]);
  if (membros == 0xFFFF || tamanho_diretorio == 0xFFFFFFFF || inicio_diretorio == 0xFFFFFFFF) {
    // A ZIP64: its locator, just before the end record, says where the
    // 64-bit end record is.
    const std::uint64_t localizador = tamanho - cauda + fim;
    if (fim < 20 || Le32(&bytes[fim - 20]) != kAssinaturaLocalizador64) return 0;
    const std::uint64_t fim64 = Le64(&bytes[fim - 20 + 8]);
    if (fim64 + 56 > localizador) return 0;
    numero = LerTudoEm(arquivo, fim64, bytes, 56);
    if (numero != 0) return numero > 0 ? numero : 0;
    if (Le32(bytes.data()) != kAssinaturaFim64) return 0;
    membros = Le64(&bytes[32]);
    tamanho_diretorio = Le64(&bytes[40]);
    inicio_diretorio = Le64(&bytes[48]);
  }
  if (membros == 0 || tamanho_diretorio > kDiretorioMaximo || inicio_diretorio > tamanho ||
      tamanho_diretorio > tamanho - inicio_diretorio) {
    return 0;
  }
  numero = LerTudoEm(arquivo, inicio_diretorio, bytes, static_cast<std::size_t>(tamanho_diretorio));
  if (numero != 0) return numero > 0 ? numero : 0;
  bool tipos = false, livro = false;
  for (std::size_t p = 0; p + 46 <= bytes.size() && Le32(&bytes[p]) == kAssinaturaCentral;) {
    const std::size_t nome = Le16(&bytes[p + 28]);
    if (p + 46 + nome > bytes.size()) break;
    const std::string_view texto(&bytes[p + 46], nome);
    tipos = tipos || IguaisSemCaixa(texto, "[Content_Types].xml");
    livro = livro || IguaisSemCaixa(texto, "xl/workbook.xml");
    p += 46 + nome + Le16(&bytes[p + 30]) + Le16(&bytes[p + 32]);
  }
  if (tipos && livro) conteudo = ConteudoExistente::PastaDeTrabalho;
  return 0;
}

}  // namespace tavolux::excel
