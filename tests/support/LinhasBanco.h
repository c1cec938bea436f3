// Reads the rows of NotasXML straight from the database file, to check what
// the store holds without going through the store's own reads.
#pragma once

#include <string>
#include <vector>

namespace tavolux::testes {

struct LinhaNota {
  std::string ChaveXml, Situacao, Denegado, NUMNF;
  bool operator==(const LinhaNota&) const = default;
};

// Every row in insertion order (rowid).
std::vector<LinhaNota> LinhasDoBanco(const std::string& caminho_banco);

// "Situacao ChaveXml" of every row, e.g. {"A 3524...", "C 3524..."}.
std::vector<std::string> SituacoesDoBanco(const std::string& caminho_banco);

}  // namespace tavolux::testes
