// Reader + store throughput on one thread: N generated notes read from files
// through the document layer and the reader, stored and reconciled, then read
// back in the copy of their final situation, as the run's two passes do.
// Prints notes per second, the time per note and the peak memory.
//
//   bench_leitura [N=10000] [semente=1]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/ListagemPasta.h"
#include "app/RegistroNoBanco.h"
#include "gerador/GeradorNFe.h"
#include "nfe/LeitorNFe.h"
#include "nfe/xml/DocumentoXML.h"
#include "store/BancoNotas.h"
#include "store/CriarBanco.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  const std::uint64_t semente = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;

  const fs::path pasta = fs::temp_directory_path() / ("tavolux-bench-leitura-" + std::to_string(n));
  fs::remove_all(pasta);
  fs::create_directories(pasta / "xml");
  tavolux::gerador::GerarPasta((pasta / "xml").string(), n, semente, false);
  const std::string banco_caminho = (pasta / "database.sqlite").string();
  tavolux::CriarBanco(banco_caminho);
  std::vector<std::string> arquivos;
  for (const auto& nome : tavolux::ListarXML((pasta / "xml").string())) {
    arquivos.push_back((pasta / "xml" / nome).string());
  }

  tavolux::BancoNotas banco;
  banco.CaminhoBanco = banco_caminho;
  banco.ConectarBanco();
  banco.LimparNotas();
  tavolux::xml::DocumentoXML documento;
  tavolux::NotaFiscal S, C, D;

  int notas = 0;
  std::unordered_set<std::string> denegadas, canceladas;
  const auto inicio = std::chrono::steady_clock::now();
  // The first pass, on one thread: read, store, note the key.
  banco.IniciarLote();
  for (const auto& arquivo : arquivos) {
    documento.CarregarArquivo(arquivo);
    const tavolux::ConteudoNFe conteudo = tavolux::LerXML(documento, {.Itens = false});
    tavolux::RegistrarNoBanco(banco, conteudo);
    if (conteudo.TemNota && conteudo.Denegada) {
      denegadas.insert(conteudo.Nota[tavolux::campo::ChaveXml]);
    }
    canceladas.insert(conteudo.Cancelamentos.begin(), conteudo.Cancelamentos.end());
  }
  banco.ConcluirLote();
  // The second pass: each note in the copy of its final situation.
  banco.PercorrerNotas([&](const std::string& chave) {
    if ((denegadas.count(chave) && banco.LerNotaDenegada(chave, D)) ||
        (canceladas.count(chave) && banco.LerNotaCancelada(chave, C)) ||
        banco.LerNotaAutorizada(chave, S)) {
      ++notas;
    }
  });
  const double segundos =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();

  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  std::printf("notas: %d\nsegundos: %.3f\nnotas/s: %.0f\nus/nota: %.1f\npico de memoria: %.1f MB\n",
              notas, segundos, notas / segundos, 1e6 * segundos / notas, uso.ru_maxrss / 1024.0);
  fs::remove_all(pasta);
  return notas == n ? 0 : 1;
}
