// gerar-notas: writes a folder of generated NF-e / NFC-e documents.
//   gerar-notas PASTA QUANTIDADE [--semente N] [--mistura] [--itens MIN-MAX]
//               [--reforma FRACAO] [--eventos] [--retornos]
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "gerador/GeradorNFe.h"

namespace {

// Returns 2 so that main can end with `return Uso();`, which keeps a bad command line apart from a
// failed generation, which exits with 1.
int Uso() {
  std::fputs(
      "Uso: gerar-notas PASTA QUANTIDADE [--semente N] [--mistura] [--itens MIN-MAX]\n"
      "                 [--reforma FRACAO] [--eventos] [--retornos]\n"
      "  Grava QUANTIDADE documentos em PASTA (criada se não existir).\n"
      "  --semente N       semente da sequência (padrão 1); a mesma semente dá os mesmos "
      "arquivos\n"
      "  --mistura         notas autorizadas, sem protocolo, denegadas, cancelamentos antes e\n"
      "                    depois das notas, carta de correção e um arquivo que não é XML\n"
      "  --itens MIN-MAX   de MIN a MAX itens por nota (1 a 990), variados: vários CFOP, grupos\n"
      "                    e alíquotas de ICMS, IPI, PIS e COFINS, frete, seguro, desconto e\n"
      "                    outras despesas por item\n"
      "  --reforma FRACAO  essa fração das notas (0 a 1, por exemplo 0.3) emitida em 2026 com\n"
      "                    os grupos da reforma tributária (IBS, CBS e IS); também dá itens\n"
      "                    variados\n"
      "  --eventos         cartas de correção em sequência (nSeqEvento 1, 2, 3...),\n"
      "                    cancelamentos com justificativa e cancelamentos por substituição\n"
      "                    de NFC-e\n"
      "  --retornos        retornos da SEFAZ onde os emissores os guardam: dentro do nfeProc da\n"
      "                    nota (sozinhos ou em retEnvEvento), em arquivos próprios antes e\n"
      "                    depois da nota, rejeitados, de carta de correção e de outra nota\n"
      "  Sem as quatro últimas opções os arquivos são os de sempre, byte a byte.\n",
      stderr);
  return 2;
}

// Accepts digits only, through to the end of the text: from_chars skips no spaces and takes no
// "+", nor a "-" for an unsigned type. "12x" stops at the "x" and returns false, though valor
// already holds 12, so a caller must drop valor on false. Empty or overflowing text is refused
// too.
bool LerNumero(const char* texto, unsigned long long& valor) {
  const char* fim = texto + std::strlen(texto);
  auto [ptr, erro] = std::from_chars(texto, fim, valor);
  return erro == std::errc() && ptr == fim && ptr != texto;
}

// "5-30" or "5-5", each from 1 to 990 (the layout's limit of items), the
// first not above the second.
bool LerFaixa(const std::string& texto, int& minimo, int& maximo) {
  // Splits at the first hyphen: "5-30" gives "5" and "30". "-5" gives an empty first half and
  // "5--3" a second half of "-3", and LerNumero refuses both.
  const auto traco = texto.find('-');
  if (traco == std::string::npos) return false;
  unsigned long long a = 0, b = 0;
  if (!LerNumero(texto.substr(0, traco).c_str(), a) ||
      !LerNumero(texto.substr(traco + 1).c_str(), b) || a < 1 || b > 990 || a > b) {
    return false;
  }
  // With a at least 1, b at most 990 and a not above b, both values fit an int. The outputs are
  // written only here, so a refused range leaves the caller's values as they were.
  minimo = static_cast<int>(a);
  maximo = static_cast<int>(b);
  return true;
}

// A fraction from 0 to 1, with a point or a comma.
bool LerFracao(std::string texto, double& valor) {
  // The text is taken by value so it can be edited here: "0,3" becomes "0.3", the only decimal
  // mark from_chars knows, whatever the locale.
  for (char& c : texto) {
    if (c == ',') c = '.';
  }
  const char* fim = texto.data() + texto.size();
  auto [ptr, erro] = std::from_chars(texto.data(), fim, valor);
  // from_chars also reads "nan" and "inf"; the two comparisons turn them away, since each one is
  // false for NaN. "1.5" returns false too, but stays in valor.
  return erro == std::errc() && ptr == fim && !texto.empty() && valor >= 0 && valor <= 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pasta;
  unsigned long long quantidade = 0, semente = 1;
  bool tem_quantidade = false, mistura = false;
  tavolux::gerador::OpcoesGerador opcoes;
  // Options and the two positional arguments may come in any order; the first argument that is not
  // an option is the folder, the second the count.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mistura") {
      mistura = true;
    } else if (arg == "--eventos") {
      opcoes.Eventos = true;
    } else if (arg == "--retornos") {
      opcoes.Retornos = true;
    } else if (arg == "--semente") {
      // The bound is tested before ++i takes the value, so an option that ends the command line
      // never reads past argv.
      if (i + 1 >= argc || !LerNumero(argv[++i], semente)) {
        std::fputs("Erro: --semente espera um número inteiro não negativo.\n", stderr);
        return Uso();
      }
    } else if (arg == "--itens") {
      if (i + 1 >= argc || !LerFaixa(argv[++i], opcoes.ItensMinimo, opcoes.ItensMaximo)) {
        std::fputs("Erro: --itens espera MIN-MAX, de 1 a 990, com MIN até MAX (ex.: 1-30).\n",
                   stderr);
        return Uso();
      }
    } else if (arg == "--reforma") {
      if (i + 1 >= argc || !LerFracao(argv[++i], opcoes.Reforma)) {
        std::fputs("Erro: --reforma espera uma fração de 0 a 1 (ex.: 0.3).\n", stderr);
        return Uso();
      }
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "Erro: opção desconhecida %s.\n", arg.c_str());
      return Uso();
    } else if (pasta.empty()) {
      pasta = arg;
    } else if (!tem_quantidade) {
      // The ceiling keeps the later cast to int exact. Zero is a valid count, which is why
      // tem_quantidade, and not the value, records that one was given.
      if (!LerNumero(argv[i], quantidade) || quantidade > 10000000) {
        std::fputs("Erro: QUANTIDADE deve ser um número entre 0 e 10000000.\n", stderr);
        return Uso();
      }
      tem_quantidade = true;
    } else {
      std::fprintf(stderr, "Erro: argumento a mais: %s.\n", arg.c_str());
      return Uso();
    }
  }
  if (pasta.empty() || !tem_quantidade) return Uso();

  try {
    const tavolux::gerador::ResumoPasta r =
        tavolux::gerador::GerarPasta(pasta, static_cast<int>(quantidade), semente, mistura, opcoes);
    std::printf(
        "%zu arquivos gravados em %s: %d notas (%d denegadas), %d cancelamentos (%d antes da "
        "nota), %d outros eventos, %d arquivos que não são XML",
        r.Arquivos.size(), pasta.c_str(), r.Notas, r.Denegadas, r.Canceladas, r.CanceladasAntes,
        r.Eventos, r.Lixo);
    // These counts are printed only when their option was given; the puts below ends the line
    // either way.
    if (opcoes.Eventos) std::printf(", %d cancelamentos por substituição", r.Substituicoes);
    if (opcoes.Retornos) std::printf(", %d retornos da SEFAZ", r.Retornos);
    std::puts(".");
  } catch (const std::exception& erro) {
    std::fprintf(stderr, "Erro: %s\n", erro.what());
    return 1;
  }
  return 0;
}
