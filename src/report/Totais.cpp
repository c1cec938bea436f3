// The totals block under the note rows of every sheet in use: two blank rows,
// the label row and the row of the column sums as money text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "report/Colunas.h"
#include "report/FolhaEmUso.h"
#include "report/Relatorio.h"

namespace tavolux {

namespace {

// The summed columns of a sheet mode, with their column numbers.
struct Somada {
  int Numero;
  const colunas::Coluna* Coluna;
};

std::vector<Somada> Somadas(int modo) {
  std::vector<Somada> somadas;
  int numero = 1;
  for (const colunas::Coluna& coluna : colunas::ColunasDoModo(modo)) {
    if (coluna.Acumulador != nullptr) somadas.push_back({numero, &coluna});
    ++numero;
  }
  return somadas;
}

void Rotulos(excel::Folha& folha, int linha, int modo) {
  for (const Somada& s : Somadas(modo)) folha.SetCells(linha, s.Numero, s.Coluna->Rotulo);
}

}  // namespace

void Relatorio::EscreverRotulosAutorizadas() {
  Rotulos(FolhaEmUso(Planilha, kFolhaAutorizadas), UltimaLinha, opcoes_->ModeloExcel);
}

void Relatorio::EscreverRotulosCanceladas() {
  Rotulos(FolhaEmUso(Planilha2, kFolhaCanceladas), UltimaLinhaCancelados, opcoes_->ModeloExcel);
}

void Relatorio::EscreverRotulosDenegadas() {
  Rotulos(FolhaEmUso(Planilha3, kFolhaDenegadas), UltimaLinhaDenegados, opcoes_->ModeloExcel);
}

namespace {

// One sheet's block, with that sheet's own counters, accumulators, label
// writer and the cells that did not convert.
struct BlocoDaFolha {
  const std::shared_ptr<excel::Folha>& Folha;
  const char* Nome;
  std::int32_t& Linha;
  std::int32_t& UltimaLinha;
  const Totais& Total;
  void (Relatorio::*EscreverRotulos)();
};

void EscreverBloco(Relatorio& relatorio, BlocoDaFolha b, const Separadores& sep, int modo) {
  excel::Folha& folha = FolhaEmUso(b.Folha, b.Nome);

  // The first free row under the notes stays blank; so does the next one,
  // which gets an empty text in the first value column.
  b.UltimaLinha = ++b.Linha;
  folha.SetCells(b.UltimaLinha, colunas::kPrimeiraColunaValor, "");

  b.UltimaLinha = ++b.Linha;
  (relatorio.*b.EscreverRotulos)();

  b.UltimaLinha = ++b.Linha;
  for (const Somada& s : Somadas(modo)) {
    folha.SetCells(b.UltimaLinha, s.Numero, TextoDinheiro(b.Total.*s.Coluna->Acumulador, sep));
  }
}

}  // namespace

void Relatorio::EscreverTotais() {
  // No note was written in the run: there is no sheet to total.
  if (!ExcelAtivo()) return;

  std::array<BlocoDaFolha, 3> blocos = {{
      {Planilha, kFolhaAutorizadas, Linha, UltimaLinha, Total,
       &Relatorio::EscreverRotulosAutorizadas},
      {Planilha2, kFolhaCanceladas, LinhaCancelados, UltimaLinhaCancelados, CTotal,
       &Relatorio::EscreverRotulosCanceladas},
      {Planilha3, kFolhaDenegadas, LinhaDenegados, UltimaLinhaDenegados, DTotal,
       &Relatorio::EscreverRotulosDenegadas},
  }};
  const std::array<Situacao, 3> situacoes = {Situacao::Autorizada, Situacao::Cancelada,
                                             Situacao::Denegada};
  for (std::size_t i = 0; i < blocos.size(); ++i) {
    if (!EmUso(situacoes[i])) continue;
    // The sheet's sums were taken row by row; the cells that did not convert
    // are reported now, before its block, column after column as the sums
    // run down the columns.
    auto& falhas = falhas_[i];
    std::stable_sort(falhas.begin(), falhas.end(), [](const FalhaDeSoma& a, const FalhaDeSoma& b) {
      return a.Coluna != b.Coluna ? a.Coluna < b.Coluna : a.Linha < b.Linha;
    });
    for (const FalhaDeSoma& f : falhas) {
      mensagens_.Mensagem("Erro ao converter " + f.Texto + " para um número.");
    }
    falhas.clear();
    EscreverBloco(*this, blocos[i], sep_, opcoes_->ModeloExcel);
  }
}

void Relatorio::ZerarTotais() {
  Total = Totais{};
  CTotal = Totais{};
  DTotal = Totais{};
  for (auto& falhas : falhas_) falhas.clear();
}

}  // namespace tavolux
