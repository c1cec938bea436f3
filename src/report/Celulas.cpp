#include "report/Celulas.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "comum/Separadores.h"
#include "report/NumeroTexto.h"
#include "report/excel/DataHora.h"

namespace tavolux::celulas {

namespace {

const Separadores& Regras() {
  static const Separadores kRegras = Separadores::PtBR();
  return kRegras;
}

// An amount goes in with a comma, every point replaced, as a Brazilian user
// would type it. A text without commas is the same number read with its
// point as the decimal separator (and no grouping, which the comma text
// cannot have): read so, without making the comma text. The number, when it
// is one.
std::optional<excel::Digitacao> DecimalComPonto(std::string_view texto) {
  static const Separadores kPonto{".", ""};
  if (texto.find(',') != std::string_view::npos) return std::nullopt;
  const excel::Digitacao d = excel::Classificar(texto, kPonto);
  if (d.tipo != excel::TipoCelula::Numero) return std::nullopt;
  return d;
}

std::string ComVirgula(std::string_view texto) {
  std::string virgula(texto);
  std::replace(virgula.begin(), virgula.end(), '.', ',');
  return virgula;
}

}  // namespace

void Texto(excel::Folha& folha, int linha, int coluna, std::string_view texto) {
  folha.SetCells(linha, coluna, texto, Regras());
}

void Codigo(excel::Folha& folha, int linha, int coluna, std::string_view texto) {
  folha.SetTexto(linha, coluna, texto);
}

void Valor(excel::Folha& folha, int linha, int coluna, std::string_view texto) {
  if (texto.empty()) {
    folha.SetTexto(linha, coluna, texto);  // clears the cell
    return;
  }
  if (const auto d = DecimalComPonto(texto)) {
    folha.SetNumero(linha, coluna, d->numero, d->decimais);
    return;
  }
  folha.SetCells(linha, coluna, ComVirgula(texto), Regras());
}

std::optional<double> NumeroDoValor(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  if (const auto d = DecimalComPonto(texto)) return d->numero;
  const std::string virgula = ComVirgula(texto);
  const excel::Digitacao d = excel::Classificar(virgula, Regras());
  if (d.tipo == excel::TipoCelula::Numero) return d.numero;
  if (d.tipo == excel::TipoCelula::Vazia) return std::nullopt;
  // The cell's text, as SomarTextoDaCelula reads it back.
  std::string celula(d.texto);
  std::replace(celula.begin(), celula.end(), ',', '.');
  return LerNumeroComPonto(celula);
}

void Chave(excel::Folha& folha, int linha, int coluna, const std::string& chave, bool formatar) {
  if (!formatar) {
    // The apostrophe keeps a 44-digit key as text.
    folha.SetCells(linha, coluna, "'" + chave, Regras());
  } else if (!chave.empty()) {
    folha.SetCells(linha, coluna, ChaveFormatada(chave), Regras());
  }
}

void DataHora(excel::Folha& folha, int linha, int coluna, std::string_view texto, bool datas) {
  if (datas) {
    if (const auto serial = excel::SerialDaDataHora(texto)) {
      folha.SetData(linha, coluna, *serial);
      return;
    }
  }
  Texto(folha, linha, coluna, texto);
}

std::string ChaveFormatada(const std::string& chave) {
  // Positions count characters, not bytes, so a stray non-ASCII character is
  // never split; a short key gives short or empty pieces and characters past
  // the 44th are dropped.
  std::vector<std::size_t> inicios;  // byte offset of each character
  for (std::size_t i = 0; i < chave.size(); ++i) {
    if ((static_cast<unsigned char>(chave[i]) & 0xC0) != 0x80) inicios.push_back(i);
  }
  auto trecho = [&](std::size_t primeiro, std::size_t tamanho) {
    // 1-based first character; the piece ends at the key's end.
    if (primeiro > inicios.size()) return std::string();
    const std::size_t de = inicios[primeiro - 1];
    const std::size_t ultimo = primeiro - 1 + tamanho;  // index past the piece
    const std::size_t ate = ultimo < inicios.size() ? inicios[ultimo] : chave.size();
    return chave.substr(de, ate - de);
  };
  static constexpr std::size_t kPecas[8][2] = {{1, 2},  {3, 4},  {7, 13},  {20, 2},
                                               {22, 3}, {25, 9}, {34, 10}, {44, 1}};
  std::string texto;
  for (std::size_t p = 0; p < 8; ++p) {
    if (p > 0) texto += '-';
    texto += trecho(kPecas[p][0], kPecas[p][1]);
  }
  return texto;
}

}  // namespace tavolux::celulas
