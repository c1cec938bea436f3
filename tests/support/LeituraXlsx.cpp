/*
 * Reads a workbook by running a Python script and parsing the tab-separated lines it prints.
 * LerXlsx fills a PastaLida with sheet names and with cells keyed "Folha!A1"; Valor and Linha look
 * cells up by that same key, with LetraColuna supplying the letters.
 */
#include "support/LeituraXlsx.h"

#include <cstdio>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace tavolux::testes {

std::string LetraColuna(int coluna) {
  std::string letras;
  while (coluna > 0) {
    // Letters have no zero digit, hence the minus one: 29 gives 28 % 26 = 2, "C", then 28 / 26 =
    // 1, "A", so "AC". Zero or less gives "".
    const int resto = (coluna - 1) % 26;
    letras.insert(letras.begin(), static_cast<char>('A' + resto));
    coluna = (coluna - 1) / 26;
  }
  return letras;
}

std::string PastaLida::Valor(const std::string& folha, const std::string& celula) const {
  const auto it = Celulas.find(folha + "!" + celula);
  return it == Celulas.end() ? "" : it->second.Valor;
}

std::vector<std::string> PastaLida::Linha(const std::string& folha, int linha, int colunas) const {
  std::vector<std::string> valores;
  for (int c = 1; c <= colunas; ++c)
    valores.push_back(Valor(folha, LetraColuna(c) + std::to_string(linha)));
  return valores;
}

PastaLida LerXlsx(const std::string& caminho) {
  const std::string comando =
      "/usr/bin/python3 '" TAVOLUX_SUPORTE "/ler_xlsx.py' '" + caminho + "' 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(comando.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("popen falhou");
  std::string saida;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) saida.append(buffer, n);
  // release() comes first so that the pointer does not close the pipe a second time.
  const int status = pclose(pipe.release());
  if (status != 0) throw std::runtime_error("openpyxl não leu " + caminho + ": " + saida);

  PastaLida pasta;
  std::istringstream linhas(saida);
  std::string linha;
  while (std::getline(linhas, linha)) {
    std::vector<std::string> campos;
    std::size_t inicio = 0;
    for (std::size_t fim; (fim = linha.find('\t', inicio)) != std::string::npos; inicio = fim + 1) {
      campos.push_back(linha.substr(inicio, fim - inicio));
    }
    // The last field has no tab after it; adding it even when empty keeps a cell without alignment
    // at seven fields.
    campos.push_back(linha.substr(inicio));
    if (campos[0] == "F" && campos.size() == 2) {
      pasta.Folhas.push_back(campos[1]);
    } else if (campos[0] == "C" && campos.size() == 7) {
      pasta.Celulas[campos[1] + "!" + campos[2]] = {campos[3][0], campos[4], campos[5], campos[6]};
    }
  }
  return pasta;
}

}  // namespace tavolux::testes
