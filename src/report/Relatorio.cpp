// The note rows: one row per note on the sheet of its situation, keeping the
// sheet cursor.
#include "report/Relatorio.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "report/Colunas.h"
#include "report/FolhaEmUso.h"
#include "report/Somas.h"

namespace tavolux {

namespace {

// Amounts reach the sheet with a decimal comma, every point replaced.
std::string ComVirgula(std::string texto) {
  for (char& c : texto) {
    if (c == '.') c = ',';
  }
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

void EscreverLinha(excel::Folha& folha, int linha, const NotaFiscal& nota, bool formatar_chave,
                   const std::vector<colunas::Coluna>& colunas) {
  int numero = 1;
  for (const colunas::Coluna& coluna : colunas) {
    const std::string& campo = nota.*coluna.Campo;
    switch (coluna.Tipo) {
      case colunas::Celula::Texto:
        folha.SetCells(linha, numero, campo);
        break;
      case colunas::Celula::Chave:
        if (!formatar_chave) {
          // The apostrophe keeps a 44-digit key as text.
          folha.SetCells(linha, numero, "'" + campo);
        } else if (!campo.empty()) {
          folha.SetCells(linha, numero, ChaveFormatada(campo));
        }
        break;
      case colunas::Celula::Valor:
        folha.SetCells(linha, numero, ComVirgula(campo));
        break;
    }
    ++numero;
  }
}

}  // namespace

bool Relatorio::EmUso(Situacao situacao) const {
  switch (situacao) {
    case Situacao::Autorizada:
      return true;
    case Situacao::Cancelada:
      return opcoes_->EmiteCancelados;
    case Situacao::Denegada:
      return opcoes_->EmiteDenegados;
  }
  return false;
}

void Relatorio::EscreverNota(Situacao situacao, const NotaFiscal& nota) {
  const int modo = opcoes_->ModeloExcel;
  if (EmUso(situacao) && !nota.NUMNF.empty() && (modo == 0 || modo == 1)) {
    const auto& colunas = colunas::ColunasDoModo(modo);
    const bool formatar = opcoes_->FormatoChave;
    switch (situacao) {
      case Situacao::Autorizada: {
        excel::Folha& folha = FolhaEmUso(Planilha, kFolhaAutorizadas);
        EscreverLinha(folha, Linha, nota, formatar, colunas);
        ConcluirNota(situacao, folha, Linha++);
        break;
      }
      case Situacao::Cancelada: {
        excel::Folha& folha = FolhaEmUso(Planilha2, kFolhaCanceladas);
        EscreverLinha(folha, LinhaCancelados, nota, formatar, colunas);
        ConcluirNota(situacao, folha, LinhaCancelados);
        UltimaLinhaCancelados = ++LinhaCancelados;
        break;
      }
      case Situacao::Denegada: {
        excel::Folha& folha = FolhaEmUso(Planilha3, kFolhaDenegadas);
        EscreverLinha(folha, LinhaDenegados, nota, formatar, colunas);
        ConcluirNota(situacao, folha, LinhaDenegados);
        UltimaLinhaDenegados = ++LinhaDenegados;
        break;
      }
    }
    ++escritas_[static_cast<std::size_t>(situacao)];
  }
  UltimaLinha = Linha;
}

void Relatorio::ConcluirNota(Situacao situacao, excel::Folha& folha, int linha) {
  Totais& total = situacao == Situacao::Autorizada  ? Total
                  : situacao == Situacao::Cancelada ? CTotal
                                                    : DTotal;
  auto& falhas = falhas_[static_cast<std::size_t>(situacao)];
  int numero = 1;
  for (const colunas::Coluna& coluna : colunas::ColunasDoModo(opcoes_->ModeloExcel)) {
    if (coluna.Acumulador != nullptr) {
      Dinheiro& acumulador = total.*coluna.Acumulador;
      // A number cell reads back as its shortest exact digits, which parse
      // back to the same number: it is added as it is, without the text.
      bool somou = false;
      if (folha.Tipo(linha, numero) == excel::TipoCelula::Numero) {
        somou = SomarAoDinheiro(acumulador, folha.Numero(linha, numero));
      }
      if (!somou) {
        std::string texto = folha.Cells(linha, numero);
        const bool numerica = folha.Tipo(linha, numero) == excel::TipoCelula::Numero;
        if (numerica || !SomarTextoDaCelula(texto, acumulador)) {
          if (numerica) std::replace(texto.begin(), texto.end(), ',', '.');
          falhas.push_back({numero, linha, std::move(texto)});
        }
      }
    }
    ++numero;
  }
  folha.ConcluirLinhas(linha);
}

int Relatorio::NotasEscritas(Situacao situacao) const {
  return escritas_[static_cast<std::size_t>(situacao)];
}

}  // namespace tavolux
