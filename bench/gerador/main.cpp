// gerar-notas: writes a folder of generated NF-e / NFC-e documents.
//   gerar-notas PASTA QUANTIDADE [--semente N] [--mistura]
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "gerador/GeradorNFe.h"

namespace {

int Uso() {
  std::fputs(
      "Uso: gerar-notas PASTA QUANTIDADE [--semente N] [--mistura]\n"
      "  Grava QUANTIDADE documentos em PASTA (criada se não existir).\n"
      "  --semente N  semente da sequência (padrão 1); a mesma semente dá os mesmos arquivos\n"
      "  --mistura    notas autorizadas, sem protocolo, denegadas, cancelamentos antes e\n"
      "               depois das notas, carta de correção e um arquivo que não é XML\n",
      stderr);
  return 2;
}

bool LerNumero(const char* texto, unsigned long long& valor) {
  const char* fim = texto + std::strlen(texto);
  auto [ptr, erro] = std::from_chars(texto, fim, valor);
  return erro == std::errc() && ptr == fim && ptr != texto;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pasta;
  unsigned long long quantidade = 0, semente = 1;
  bool tem_quantidade = false, mistura = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mistura") {
      mistura = true;
    } else if (arg == "--semente") {
      if (i + 1 >= argc || !LerNumero(argv[++i], semente)) {
        std::fputs("Erro: --semente espera um número inteiro não negativo.\n", stderr);
        return Uso();
      }
    } else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "Erro: opção desconhecida %s.\n", arg.c_str());
      return Uso();
    } else if (pasta.empty()) {
      pasta = arg;
    } else if (!tem_quantidade) {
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
        tavolux::gerador::GerarPasta(pasta, static_cast<int>(quantidade), semente, mistura);
    std::printf(
        "%zu arquivos gravados em %s: %d notas (%d denegadas), %d cancelamentos (%d antes da "
        "nota), %d outros eventos, %d arquivos que não são XML.\n",
        r.Arquivos.size(), pasta.c_str(), r.Notas, r.Denegadas, r.Canceladas, r.CanceladasAntes,
        r.Eventos, r.Lixo);
  } catch (const std::exception& erro) {
    std::fprintf(stderr, "Erro: %s\n", erro.what());
    return 1;
  }
  return 0;
}
