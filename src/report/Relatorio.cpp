// The note rows: one row per note on the sheet of its situation, keeping the
// sheet cursor.
#include "report/Relatorio.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "report/FolhaEmUso.h"
#include "report/Somas.h"

namespace tavolux {

namespace {

// Amounts reach the sheet with a decimal comma, every point replaced.
std::string ComVirgula(std::string texto) {
  std::replace(texto.begin(), texto.end(), '.', ',');
  return texto;
}

// The key cut at fixed character positions (1-2, 3-6, 7-19, 20-21, 22-24,
// 25-33, 34-43, 44) and joined by hyphens. Positions count characters, not
// bytes, so a stray non-ASCII character is never split; a short key gives
// short or empty pieces and characters past the 44th are dropped.
std::string ChaveFormatada(const std::string& chave) {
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

// A row's cells are typed as a Brazilian spreadsheet takes them, whatever
// the process locale: an amount, written by the document with a decimal
// point, goes in with a comma and becomes a number shown with the decimals
// it had ("0,00", "1234,56"); a code ("00") or a key stays text. So the
// same documents give the same workbook, cell for cell, in every locale.
void EscreverLinha(excel::Folha& folha, int linha, const NotaFiscal& nota, bool formatar_chave,
                   const std::vector<colunas::Coluna>& colunas) {
  static const Separadores kRegras = Separadores::PtBR();
  int numero = 1;
  for (const colunas::Coluna& coluna : colunas) {
    const std::string& campo = nota[coluna.Campo];
    switch (coluna.Dados->Celula) {
      case CelulaCampo::Texto:
        folha.SetCells(linha, numero, campo, kRegras);
        break;
      case CelulaCampo::Chave:
        if (!formatar_chave) {
          // The apostrophe keeps a 44-digit key as text.
          folha.SetCells(linha, numero, "'" + campo, kRegras);
        } else if (!campo.empty()) {
          folha.SetCells(linha, numero, ChaveFormatada(campo), kRegras);
        }
        break;
      case CelulaCampo::Valor:
        folha.SetCells(linha, numero, ComVirgula(campo), kRegras);
        break;
    }
    ++numero;
  }
}

}  // namespace

bool Relatorio::EmUso(Situacao situacao) const {
  const FolhaNotas& folha = Folha(situacao);
  return folha.Opcao == nullptr || opcoes_->*folha.Opcao;
}

const std::vector<colunas::Coluna>& Relatorio::Colunas() const {
  return colunas::ColunasDoModo(opcoes_->ModeloExcel, reforma_);
}

void Relatorio::EscreverNota(Situacao situacao, const NotaFiscal& nota) {
  const int modo = opcoes_->ModeloExcel;
  if (EmUso(situacao) && !nota[campo::NUMNF].empty() && (modo == 0 || modo == 1)) {
    FolhaNotas& f = Folha(situacao);
    excel::Folha& folha = FolhaEmUso(f.Planilha, f.Nome);
    EscreverLinha(folha, f.Linha, nota, opcoes_->FormatoChave, Colunas());
    ConcluirNota(f, f.Linha);
    ++f.Linha;
    if (situacao != Situacao::Autorizada) f.UltimaLinha = f.Linha;
    ++f.Escritas;
  }
  FolhaNotas& autorizadas = Folha(Situacao::Autorizada);
  autorizadas.UltimaLinha = autorizadas.Linha;
}

void Relatorio::ConcluirNota(FolhaNotas& f, int linha) {
  excel::Folha& folha = *f.Planilha;
  int numero = 1;
  for (const colunas::Coluna& coluna : Colunas()) {
    if (!coluna.Dados->Rotulo.empty()) {
      Dinheiro& acumulador = f.Total[coluna.Campo];
      // A number cell reads back as its shortest exact digits, which parse
      // back to the same number: it is added as it is, without the text.
      const bool numerica = folha.Tipo(linha, numero) == excel::TipoCelula::Numero;
      bool somou = numerica && SomarAoDinheiro(acumulador, folha.Numero(linha, numero));
      if (!somou) {
        std::string texto = folha.Cells(linha, numero);
        if (numerica || !SomarTextoDaCelula(texto, acumulador)) {
          if (numerica) std::replace(texto.begin(), texto.end(), ',', '.');
          f.Falhas.push_back({numero, linha, std::move(texto)});
        }
      }
    }
    ++numero;
  }
  folha.ConcluirLinhas(linha);
}

}  // namespace tavolux
