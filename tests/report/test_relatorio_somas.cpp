// The column sums: what a cell's text adds to the accumulator, what is
// reported, and the strict number grammar behind them.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "report/NumeroTexto.h"
#include "report/test_relatorio_ambiente.h"

namespace tavolux {
namespace {

using testes::AmbienteRelatorio;

TEST(LerNumeroComPonto, Gramatica) {
  struct Caso {
    const char* texto;
    std::optional<double> valor;
  };
  const Caso casos[] = {
      {"1234.56", 1234.56},
      {"  -10.5  ", -10.5},
      {"+3", 3.0},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"1.5E-2", 0.015},
      {"2e+2", 200.0},
      {"1e-400", 0.0},  // too small for a double: zero
      {"-1e-400", -0.0},
      {"1000e-330", 0.0},
      {"0.0000000000000000000000000000000000000000000000000000000000001e-300", 0.0},
      {"4.9e-324", 4.9e-324},  // the smallest subnormal, still a number
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"1.8e308", std::nullopt},
      {"0.001e400", std::nullopt},  // large in spite of its leading zeros
      {"1e99999999999999999999", std::nullopt},
      {"+1e-400", 0.0},
      {"1.234.56", std::nullopt},
      {"1e400", std::nullopt},
      {"-1e400", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"1e", std::nullopt},
      {"e5", std::nullopt},
      {"- 1", std::nullopt},
      {"1 2", std::nullopt},
      {"1,5", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"12abc", std::nullopt},
      {"\t1", std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(LerNumeroComPonto(c.texto), c.valor);
  }
}

// A report with its authorised sheet obtained and `valores` typed into
// column J from row 2 down.
struct FolhaComValores : AmbienteRelatorio {
  explicit FolhaComValores(const std::vector<std::string>& valores,
                           Separadores sep = Separadores::PtBR())
      : AmbienteRelatorio(sep) {
    relatorio.Folha(Situacao::Autorizada).Planilha = relatorio.ObterPlanilha(kFolhaAutorizadas);
    for (std::size_t i = 0; i < valores.size(); ++i) {
      relatorio.Folha(Situacao::Autorizada)
          .Planilha->SetCells(static_cast<int>(i) + 2, 10, valores[i]);
    }
  }
};

TEST(SomarColuna, TextoENumeroComQualquerSeparador) {
  // Typed "1234,56" becomes a number under pt_BR; the apostrophe keeps text.
  FolhaComValores f({"1234,56", "'1234.56", "'1234,56", "", "-10,5", "'1.234,56", "0,0001"});
  ASSERT_EQ(f.relatorio.Folha(Situacao::Autorizada).Planilha->Tipo(2, 10),
            excel::TipoCelula::Numero);
  Dinheiro total{999};
  f.relatorio.SomarColuna(Situacao::Autorizada, 10, 2, 8, total);
  EXPECT_EQ(total.DezMilesimos, 3 * 12345600 - 105000 + 1);
  // Grouping is refused and quoted after the commas became points; the empty
  // cell is skipped in silence.
  EXPECT_EQ(f.mensagens.Caixas,
            std::vector<std::string>{"Tavolux: Erro ao converter 1.234.56 para um número."});

  // A second sum starts from zero again.
  f.relatorio.SomarColuna(Situacao::Autorizada, 10, 2, 8, total);
  EXPECT_EQ(total.DezMilesimos, 3 * 12345600 - 105000 + 1);
}

TEST(SomarColuna, NumeroLidoComPontoEmLocaleIngles) {
  FolhaComValores f({"1234.56", "'1234,56"}, Separadores::EnUS());
  ASSERT_EQ(f.relatorio.Folha(Situacao::Autorizada).Planilha->Tipo(2, 10),
            excel::TipoCelula::Numero);
  Dinheiro total;
  f.relatorio.SomarColuna(Situacao::Autorizada, 10, 2, 3, total);
  EXPECT_EQ(total.DezMilesimos, 2 * 12345600);
  EXPECT_TRUE(f.mensagens.Caixas.empty());
}

TEST(SomarColuna, SemLinhasZeraSemLerAFolha) {
  AmbienteRelatorio a;
  Dinheiro total{12345};
  // No sheet was obtained: reading any cell would fail.
  a.relatorio.SomarColuna(Situacao::Cancelada, 10, 2, 1, total);
  EXPECT_EQ(total.DezMilesimos, 0);
  total.DezMilesimos = 7;
  a.relatorio.SomarColuna(Situacao::Denegada, 10, 2, -1, total);
  EXPECT_EQ(total.DezMilesimos, 0);
  EXPECT_THROW(a.relatorio.SomarColuna(Situacao::Denegada, 10, 2, 2, total), std::exception);
}

TEST(SomarColuna, ValorQueEstouraOAcumuladorEhRelatadoEDeixadoDeFora) {
  // 9e14 fits in the accumulator; twice that does not; 1e300 never does.
  FolhaComValores f({"'9e14", "'9e14", "'1e300", "1,5"});
  Dinheiro total;
  f.relatorio.SomarColuna(Situacao::Autorizada, 10, 2, 5, total);
  EXPECT_EQ(total.DezMilesimos, 9'000'000'000'000'000'000 + 15000);
  EXPECT_EQ(f.mensagens.Caixas,
            (std::vector<std::string>{"Tavolux: Erro ao converter 9e14 para um número.",
                                      "Tavolux: Erro ao converter 1e300 para um número."}));
}

}  // namespace
}  // namespace tavolux
