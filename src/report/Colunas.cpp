/*
 * Filters the fact table kCamposNota into the note sheets' column lists and settles each width,
 * building the four combinations of mode and reform together on the first request and returning
 * references to them from then on.
 */
#include "report/Colunas.h"

#include <array>

namespace tavolux::colunas {

namespace {

bool Mostrado(const CampoNota& c, bool sintetico, bool reforma) {
  if (c.Cabecalho.empty() || (sintetico && !c.Sintetico)) return false;
  return c.Grupo == GrupoCampo::Sempre || (c.Grupo == GrupoCampo::Reforma && reforma);
}

std::vector<Coluna> Montar(bool sintetico, bool reforma) {
  // The width of each letter is that of the "Analitico" column there.
  std::vector<int> larguras_das_letras;
  for (const CampoNota& c : kCamposNota) {
    if (Mostrado(c, false, false) && c.Tabela == TabelaCampo::NotasXML) {
      larguras_das_letras.push_back(c.Largura);
    }
  }
  std::vector<Coluna> colunas;
  for (std::size_t i = 0; i < kCamposNota.size(); ++i) {
    const CampoNota& c = kCamposNota[i];
    if (!Mostrado(c, sintetico, reforma)) continue;
    const std::size_t posicao = colunas.size();
    // Widths follow the position, not the fact: the twelfth column shown has posicao 11 and takes
    // the width of column L.
    const bool da_letra = c.Tabela == TabelaCampo::NotasXML && posicao < larguras_das_letras.size();
    colunas.push_back({i, &c, da_letra ? larguras_das_letras[posicao] : c.Largura});
  }
  return colunas;
}

}  // namespace

const std::vector<Coluna>& ColunasDoModo(int modo, bool reforma) {
  static const std::array<std::vector<Coluna>, 4> todas = {
      Montar(false, false), Montar(false, true), Montar(true, false), Montar(true, true)};
  // Sintético with the reform is 2 + 1 = 3, matching the order above.
  return todas[(modo == 0 ? 0 : 2) + (reforma ? 1 : 0)];
}

}  // namespace tavolux::colunas
