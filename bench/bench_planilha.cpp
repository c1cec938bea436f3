// Benchmark of the spreadsheet engine at report scale: 100,000 note rows of
// 29 cells typed as the report types them (pt_BR separators), read back and
// summed as the totals do, then saved as .xlsx. Prints the seconds of each
// phase and the peak resident memory.
//
//   bench_planilha [arquivo.xlsx]   (default: a file in the system temp folder)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "report/excel/Excel.h"

namespace {

constexpr int kLinhas = 100000;
constexpr int kColunas = 29;

double Segundos(std::chrono::steady_clock::time_point desde) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

// Amount with a decimal comma, as the report writes a note's value.
std::string Valor(unsigned semente) {
  const unsigned centavos = (semente * 2654435761u) % 10000000u;
  char texto[32];
  std::snprintf(texto, sizeof texto, "%u,%02u", centavos / 100, centavos % 100);
  return texto;
}

}  // namespace

int main(int argc, char** argv) {
  using tavolux::excel::Aplicacao;
  const std::string destino =
      argc > 1 ? argv[1]
               : (std::filesystem::temp_directory_path() / "bench_planilha.xlsx").string();
  const auto inicio = std::chrono::steady_clock::now();

  auto app = Aplicacao::Criar(tavolux::Separadores::PtBR());
  auto pasta = app->WorkbooksAdd();
  auto folha = pasta->Worksheets(1);
  folha->SetName("Notas Autorizadas");
  folha->SetCellsHorizontalAlignment(3);

  static const char* const kEmpresas[] = {"Comércio de Alimentos Silva Ltda",
                                          "Distribuidora São João S.A.", "Mercado Bom Preço ME",
                                          "Auto Peças Irmãos Souza"};
  static const char* const kUfs[] = {"SP", "RJ", "MG", "PR", "RS"};
  for (int linha = 1; linha <= kLinhas; ++linha) {
    const auto n = static_cast<unsigned>(linha);
    char chave[64];
    std::snprintf(chave, sizeof chave, "35-2401-1234567800019-55-001-%09u-1-%010u", n,
                  n * 7919u % 1000000000u);
    char data[40];
    std::snprintf(data, sizeof data, "2024-%02u-%02uT%02u:%02u:00-03:00", n % 12 + 1, n % 28 + 1,
                  n % 24, n % 60);
    folha->SetCells(linha, 1, std::to_string(n));
    folha->SetCells(linha, 2, kEmpresas[n % 4]);
    folha->SetCells(linha, 3, n % 3 == 0 ? "65" : "55");
    folha->SetCells(linha, 4, "1");
    folha->SetCells(linha, 5, data);
    folha->SetCells(linha, 6, kUfs[n % 5]);
    folha->SetCells(linha, 7, n % 2 == 0 ? "00" : "040");
    folha->SetCells(linha, 8, chave);
    for (int coluna = 9; coluna <= kColunas; ++coluna) {
      folha->SetCells(linha, coluna,
                      coluna % 4 == 0 ? "0,00" : Valor(n * 31u + static_cast<unsigned>(coluna)));
    }
  }
  const double escrita = Segundos(inicio);

  const auto inicio_soma = std::chrono::steady_clock::now();
  double total = 0;
  for (int coluna = 10; coluna <= kColunas; ++coluna) {
    for (int linha = 1; linha <= kLinhas; ++linha) {
      std::string texto = folha->Cells(linha, coluna);
      for (char& c : texto) {
        if (c == ',') c = '.';
      }
      if (!texto.empty()) total += std::strtod(texto.c_str(), nullptr);
    }
  }
  const double soma = Segundos(inicio_soma);

  const auto inicio_gravacao = std::chrono::steady_clock::now();
  pasta->SaveAs(destino);
  const double gravacao = Segundos(inicio_gravacao);
  app->Quit();
  const double tudo = Segundos(inicio);

  struct rusage uso {};
  getrusage(RUSAGE_SELF, &uso);
  std::printf("escrita %.3f s\nsoma %.3f s (total %.2f)\ngravacao %.3f s\ntotal %.3f s\n", escrita,
              soma, total, gravacao, tudo);
  // CPU seconds as well: on a busy machine the wall times above include
  // waiting for a core.
  const double cpu = static_cast<double>(uso.ru_utime.tv_sec + uso.ru_stime.tv_sec) +
                     static_cast<double>(uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
  std::printf("cpu %.3f s\n", cpu);
  std::printf("pico de memoria %.1f MB\narquivo %s (%.1f MB)\n", uso.ru_maxrss / 1024.0,
              destino.c_str(), static_cast<double>(std::filesystem::file_size(destino)) / 1e6);
  return 0;
}
