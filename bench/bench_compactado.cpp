// The listing and reading of documents from a folder or from an archive, as
// the run's first pass takes them: the listing first, then every entry read
// by reading threads (one per processor the process may use, or --threads)
// that take the next entry in turn, a file from its path and a member from
// the archive's reader. With --carregar each one is also loaded by the XML
// loader (from the file, or from the member's bytes). Prints the entries,
// the bytes read and the seconds of each step; peak memory is measured from
// outside (/usr/bin/time -v). bench/comparar-compactado.sh compares a folder
// with the same documents in one ZIP.
//
//   bench_compactado PASTA|ARQUIVO [--subpastas] [--threads N] [--carregar]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/LeituraDeMembros.h"
#include "app/Listagem.h"
#include "comum/Plataforma.h"
#include "nfe/xml/DocumentoXML.h"

namespace {

using namespace tavolux;

// The bytes of the file at `caminho`, read as the XML loader reads a file.
std::size_t LerArquivo(const std::string& caminho, std::string& bytes) {
  InfoDeArquivo info;
  ArquivoParaLer arquivo;
  if (ConsultarCaminho(caminho, info) != 0 || arquivo.Abrir(caminho) != 0 ||
      arquivo.Consultar(info) != 0) {
    return 0;
  }
  bytes.resize(static_cast<std::size_t>(info.Tamanho));
  std::size_t lido = 0;
  for (long long n;
       lido < bytes.size() && (n = arquivo.Ler(bytes.data() + lido, bytes.size() - lido)) > 0;) {
    lido += static_cast<std::size_t>(n);
  }
  return lido;
}

double Desde(std::chrono::steady_clock::time_point inicio) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "uso: bench_compactado PASTA|ARQUIVO [--subpastas] [--threads N] [--carregar]\n");
    return 2;
  }
  const std::string escolhido = argv[1];
  bool subpastas = false, carregar = false;
  unsigned threads = ProcessadoresDisponiveis();
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--subpastas") == 0) {
      subpastas = true;
    } else if (std::strcmp(argv[i], "--carregar") == 0) {
      carregar = true;
    } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = static_cast<unsigned>(std::stoul(argv[++i]));
    } else {
      std::fprintf(stderr, "opção desconhecida: %s\n", argv[i]);
      return 2;
    }
  }

  const auto inicio = std::chrono::steady_clock::now();
  const Listagem listagem = ListarDocumentos(escolhido, subpastas);
  const double listar = Desde(inicio);

  const auto inicio_leitura = std::chrono::steady_clock::now();
  LeituraDeMembros leitura(listagem);
  std::atomic<std::size_t> proximo{0}, bytes{0}, erros{0};
  std::vector<std::thread> leitores;
  for (unsigned t = 0; t < threads; ++t) {
    leitores.emplace_back([&] {
      xml::DocumentoXML documento;
      std::string conteudo;
      for (std::size_t i; (i = proximo++) < listagem.Entradas.size();) {
        const EntradaListada& entrada = listagem.Entradas[i];
        try {
          if (entrada.Leitura == EntradaListada::Tipo::Arquivo) {
            if (carregar) {
              documento.CarregarArquivo(entrada.Caminho);
            } else {
              bytes += LerArquivo(entrada.Caminho, conteudo);
            }
            continue;
          }
          ConteudoDoMembro membro = leitura.Ler(i);
          if (membro.Falhou) {
            ++erros;
            continue;
          }
          bytes += membro.Bytes.size();
          if (carregar) documento.CarregarTexto(membro.Bytes);
        } catch (const std::exception&) {
          ++erros;
        }
      }
    });
  }
  for (std::thread& t : leitores) t.join();
  const double ler = Desde(inicio_leitura);

  std::printf("%zu entradas (%zu arquivos compactados), %zu bytes%s, %zu erros, %u threads\n",
              listagem.Entradas.size(), listagem.ArquivosAbertos, bytes.load(),
              carregar ? " (só membros)" : "", erros.load(), threads);
  std::printf("listagem %.3f s, leitura%s %.3f s, total %.3f s\n", listar,
              carregar ? " e carga" : "", ler, listar + ler);
  return 0;
}
