// A saved workbook as a real spreadsheet reader (Python's openpyxl) sees it.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tavolux::testes {

struct CelulaLida {
  char Tipo = 0;  // 'n' number, 'd' date (Valor "2026-03-05 10:22:31"), 's' text
  std::string Valor;
  std::string Formato;
  std::string Alinhamento;
  bool operator==(const CelulaLida&) const = default;
};

struct PastaLida {
  std::vector<std::string> Folhas;            // tab order
  std::map<std::string, CelulaLida> Celulas;  // "Folha!A1"

  // The cell's value as text, "" when empty.
  std::string Valor(const std::string& folha, const std::string& celula) const;
  // The values of row `linha`, columns A.. up to `colunas`.
  std::vector<std::string> Linha(const std::string& folha, int linha, int colunas) const;
};

// Reads `caminho` with /usr/bin/python3 and openpyxl; throws when it fails.
PastaLida LerXlsx(const std::string& caminho);

// "A", "Z", "AA", "AC" for 1, 26, 27, 29.
std::string LetraColuna(int coluna);

}  // namespace tavolux::testes
