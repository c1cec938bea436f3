// The totals block under the note rows of every sheet in use: two blank rows,
// the label row and the row of the column sums as money text.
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

// One sheet's block, with that sheet's own operations, counters and
// accumulators.
struct BlocoDaFolha {
  const std::shared_ptr<excel::Folha>& Folha;
  const char* Nome;
  std::int32_t& Linha;
  std::int32_t& UltimaLinha;
  Totais& Total;
  void (Relatorio::*Somar)(int, int, int, Dinheiro&);
  void (Relatorio::*EscreverRotulos)();
};

void EscreverBloco(Relatorio& relatorio, BlocoDaFolha b, const Separadores& sep, int modo) {
  const std::vector<Somada> somadas = Somadas(modo);
  // Every sum of the sheet is taken before any cell of its block is written.
  for (const Somada& s : somadas) {
    (relatorio.*b.Somar)(s.Numero, 2, b.UltimaLinha - 1, b.Total.*s.Coluna->Acumulador);
  }
  excel::Folha& folha = FolhaEmUso(b.Folha, b.Nome);

  // The first free row under the notes stays blank; so does the next one,
  // which gets an empty text in the first value column.
  b.UltimaLinha = ++b.Linha;
  folha.SetCells(b.UltimaLinha, colunas::kPrimeiraColunaValor, "");

  b.UltimaLinha = ++b.Linha;
  (relatorio.*b.EscreverRotulos)();

  b.UltimaLinha = ++b.Linha;
  for (const Somada& s : somadas) {
    folha.SetCells(b.UltimaLinha, s.Numero, TextoDinheiro(b.Total.*s.Coluna->Acumulador, sep));
  }
}

}  // namespace

void Relatorio::EscreverTotais() {
  // No note was written in the run: there is no sheet to total.
  if (!ExcelAtivo()) return;

  std::array<BlocoDaFolha, 3> blocos = {{
      {Planilha, kFolhaAutorizadas, Linha, UltimaLinha, Total, &Relatorio::SomarColunaAutorizadas,
       &Relatorio::EscreverRotulosAutorizadas},
      {Planilha2, kFolhaCanceladas, LinhaCancelados, UltimaLinhaCancelados, CTotal,
       &Relatorio::SomarColunaCanceladas, &Relatorio::EscreverRotulosCanceladas},
      {Planilha3, kFolhaDenegadas, LinhaDenegados, UltimaLinhaDenegados, DTotal,
       &Relatorio::SomarColunaDenegadas, &Relatorio::EscreverRotulosDenegadas},
  }};
  const std::array<Situacao, 3> situacoes = {Situacao::Autorizada, Situacao::Cancelada,
                                             Situacao::Denegada};
  for (std::size_t i = 0; i < blocos.size(); ++i) {
    if (EmUso(situacoes[i])) EscreverBloco(*this, blocos[i], sep_, opcoes_->ModeloExcel);
  }
}

void Relatorio::ZerarTotais() {
  Total = Totais{};
  CTotal = Totais{};
  DTotal = Totais{};
}

}  // namespace tavolux
