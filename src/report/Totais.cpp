// The totals block under the note rows of every sheet in use: two blank rows,
// the label row and the row of the column sums as money text.
#include <array>
#include <cstddef>

#include "report/Colunas.h"
#include "report/FolhaEmUso.h"
#include "report/Relatorio.h"

namespace tavolux {

namespace {

template <std::size_t N>
void Rotulos(excel::Folha& folha, int linha, const std::array<colunas::Somada, N>& somadas) {
  for (const colunas::Somada& s : somadas) folha.SetCells(linha, s.Coluna, s.Rotulo);
}

}  // namespace

void Relatorio::EscreverRotulosAutorizadas() {
  excel::Folha& folha = FolhaEmUso(Planilha, kFolhaAutorizadas);
  if (opcoes_->ModeloExcel == 0) {
    Rotulos(folha, UltimaLinha, colunas::kSomadasAnalitico);
  } else {
    Rotulos(folha, UltimaLinha, colunas::kSomadasSintetico);
  }
}

void Relatorio::EscreverRotulosCanceladas() {
  excel::Folha& folha = FolhaEmUso(Planilha2, kFolhaCanceladas);
  if (opcoes_->ModeloExcel == 0) {
    Rotulos(folha, UltimaLinhaCancelados, colunas::kSomadasAnalitico);
  } else {
    Rotulos(folha, UltimaLinhaCancelados, colunas::kSomadasSintetico);
  }
}

void Relatorio::EscreverRotulosDenegadas() {
  excel::Folha& folha = FolhaEmUso(Planilha3, kFolhaDenegadas);
  if (opcoes_->ModeloExcel == 0) {
    Rotulos(folha, UltimaLinhaDenegados, colunas::kSomadasAnalitico);
  } else {
    Rotulos(folha, UltimaLinhaDenegados, colunas::kSomadasSintetico);
  }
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

template <std::size_t N>
void EscreverBloco(Relatorio& relatorio, BlocoDaFolha b, const Separadores& sep,
                   const std::array<colunas::Somada, N>& somadas) {
  // Every sum of the sheet is taken before any cell of its block is written.
  for (const colunas::Somada& s : somadas) {
    (relatorio.*b.Somar)(s.Coluna, 2, b.UltimaLinha - 1, b.Total.*s.Acumulador);
  }
  excel::Folha& folha = FolhaEmUso(b.Folha, b.Nome);

  // The first free row under the notes stays blank; so does the next one,
  // which gets an empty text in the calculation-base column.
  b.UltimaLinha = ++b.Linha;
  folha.SetCells(b.UltimaLinha, 9, "");

  b.UltimaLinha = ++b.Linha;
  (relatorio.*b.EscreverRotulos)();

  b.UltimaLinha = ++b.Linha;
  for (const colunas::Somada& s : somadas) {
    folha.SetCells(b.UltimaLinha, s.Coluna, TextoDinheiro(b.Total.*s.Acumulador, sep));
  }
}

}  // namespace

void Relatorio::EscreverTotais() {
  // No note was exported in the run: there is no sheet to total.
  if (!ExcelAtivo()) return;

  std::array<BlocoDaFolha, 3> blocos = {{
      {Planilha, kFolhaAutorizadas, Linha, UltimaLinha, Total, &Relatorio::SomarColunaAutorizadas,
       &Relatorio::EscreverRotulosAutorizadas},
      {Planilha2, kFolhaCanceladas, LinhaCancelados, UltimaLinhaCancelados, CTotal,
       &Relatorio::SomarColunaCanceladas, &Relatorio::EscreverRotulosCanceladas},
      {Planilha3, kFolhaDenegadas, LinhaDenegados, UltimaLinhaDenegados, DTotal,
       &Relatorio::SomarColunaDenegadas, &Relatorio::EscreverRotulosDenegadas},
  }};
  const std::array<bool, 3> emUso = {true, opcoes_->EmiteCancelados, opcoes_->EmiteDenegados};

  for (std::size_t i = 0; i < blocos.size(); ++i) {
    if (!emUso[i]) continue;
    if (opcoes_->ModeloExcel == 0) {
      EscreverBloco(*this, blocos[i], sep_, colunas::kSomadasAnalitico);
    } else {
      EscreverBloco(*this, blocos[i], sep_, colunas::kSomadasSintetico);
    }
  }
}

void Relatorio::ZerarTotais() {
  Total = Totais{};
  CTotal = Totais{};
  DTotal = Totais{};
}

}  // namespace tavolux
