/*
 * Lists a folder's ".xml" names: ListarPasta gives every entry, the suffix test keeps the matching
 * ones, and the comparison sorts them where the system's own order is not used. Both tests share
 * one ASCII upper-casing, so bytes outside a to z compare as they are.
 */
#include "app/ListagemPasta.h"

#include <algorithm>

#include "comum/Plataforma.h"

namespace tavolux {

namespace {

unsigned char MaiusculaAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

}  // namespace

bool TerminaEmSemCaixa(std::string_view nome, std::string_view sufixo) {
  if (nome.size() < sufixo.size()) return false;
  const std::size_t inicio = nome.size() - sufixo.size();
  for (std::size_t i = 0; i < sufixo.size(); ++i) {
    if (MaiusculaAscii(static_cast<unsigned char>(nome[inicio + i])) !=
        MaiusculaAscii(static_cast<unsigned char>(sufixo[i]))) {
      return false;
    }
  }
  return true;
}

bool AntesNaOrdemNTFS(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Upper-casing rather than lower-casing decides where '_' (0x5F) falls: "ab.xml" comes before
    // "a_.xml", because 'B' is 0x42.
    const unsigned char x = MaiusculaAscii(static_cast<unsigned char>(a[i]));
    const unsigned char y = MaiusculaAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names differing only in case still need an order: "A.xml" precedes "a.xml".
  return a < b;
}

std::vector<std::string> ListarXML(const std::string& pasta) {
  std::vector<std::string> nomes;
  // Every entry counts, hidden ones and folders alike.
  for (std::string& nome : ListarPasta(pasta)) {
    if (TerminaEmSemCaixa(nome, ".xml")) nomes.push_back(std::move(nome));
  }
  if (!kListagemNaOrdemDoSistema) std::sort(nomes.begin(), nomes.end(), AntesNaOrdemNTFS);
  return nomes;
}

}  // namespace tavolux
