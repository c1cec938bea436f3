// The column sums: what a cell's text adds to the accumulator, what is
// reported, and the typed input's number rule behind them, and the totals of
// the note sheets, which add what the cells show as numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "comum/CamposNota.h"
#include "report/NumeroTexto.h"
#include "report/Somas.h"
#include "report/excel/EntradaDigitada.h"
#include "report/test_relatorio_ambiente.h"

namespace tavolux {
namespace {

using testes::AmbienteRelatorio;

// The sums read a number where typed input makes one of the text, with the
// point and no grouping, and nowhere else: exactly what the sheet shows as a
// number.
TEST(LerNumeroComPonto, OsNumerosDaDigitacao) {
  struct Caso {
    const char* texto;
    std::optional<double> valor;
  };
  const Caso casos[] = {
      {"1234.56", 1234.56},
      {"-10.5", -10.5},
      {"0", 0.0},
      {"0.05", 0.05},
      {"12", 12.0},
      {"999999999999999", 999999999999999.0},       // 15 significant digits
      {"1000000000000000000000", 1e21},             // one significant digit
      {"0.000000000000000000000000000001", 1e-30},  // 30 decimals
      // What typed input keeps as text, which the sums' own reading used to
      // take as a number.
      {"1E5", std::nullopt},
      {"1e3", std::nullopt},
      {" 10.00 ", std::nullopt},
      {"  -10.5  ", std::nullopt},
      {"+5.00", std::nullopt},
      {"+3", std::nullopt},
      {".5", std::nullopt},
      {"5.", std::nullopt},
      {"0000012.50", std::nullopt},
      {"00", std::nullopt},
      {"040", std::nullopt},
      {"9999999999999999", std::nullopt},                   // 16 significant digits
      {"0.0000000000000000000000000000001", std::nullopt},  // 31 decimals
      {"1.234.56", std::nullopt},
      {"1,234.56", std::nullopt},
      {"1,5", std::nullopt},
      {"'5", std::nullopt},
      {"", std::nullopt},
      {" ", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"- 1", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"12abc", std::nullopt},
      {"\t1", std::nullopt},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    EXPECT_EQ(LerNumeroComPonto(c.texto), c.valor);
    // The same rule as a cell typed with the point.
    const excel::Digitacao d = excel::Classificar(c.texto, Separadores{".", ""});
    EXPECT_EQ(d.tipo == excel::TipoCelula::Numero, c.valor.has_value());
  }
}

// The totals of the note sheets add what each amount cell shows as a
// number: an amount that typed input keeps as text is not summed and is
// reported, whatever the sums' own reading used to make of it; the amounts
// that are numbers add their value. A text an apostrophe kept is read as
// the column sums read a text cell, by the same rule.
TEST(EscreverTotais, SomamSoOQueAFolhaMostraComoNumero) {
  struct Caso {
    const char* vnf;
    bool numero;           // the cell is a number
    std::int64_t soma;     // what it adds, in ten-thousandths
    const char* mensagem;  // the text it is reported with; nullptr: none
  };
  const std::vector<Caso> casos = {
      {"1E5", false, 0, "1E5"},
      {" 10.00 ", false, 0, " 10.00 "},
      {"+5.00", false, 0, "+5.00"},
      {".5", false, 0, ".5"},
      {"5.", false, 0, "5."},
      {"0000012.50", false, 0, "0000012.50"},
      {"1.234.56", false, 0, "1.234.56"},
      {"1234.56", true, 12345600, nullptr},
      {"1234,56", true, 12345600, nullptr},  // typed with a comma: a number
      {"-10.5", true, -105000, nullptr},
      {"'7.00", false, 70000, nullptr},
      {"", false, 0, nullptr},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.vnf);
    AmbienteRelatorio a;
    a.relatorio.ZerarTotais();
    a.Escrever(Situacao::Autorizada, testes::NotaNumero(1, "100.00"));
    a.Escrever(Situacao::Autorizada, testes::NotaNumero(2, caso.vnf));
    a.relatorio.EscreverTotais();
    const FolhaNotas& f = a.relatorio.Folha(Situacao::Autorizada);
    EXPECT_EQ(f.Planilha->Tipo(3, 29) == excel::TipoCelula::Numero, caso.numero);
    EXPECT_EQ(f.Total[CampoDaNota("ValorTotNF")].DezMilesimos, 1000000 + caso.soma);
    std::vector<std::string> esperadas;
    if (caso.mensagem != nullptr) {
      esperadas.push_back(std::string("Tavolux: Erro ao converter ") + caso.mensagem +
                          " para um número.");
    }
    EXPECT_EQ(a.mensagens.Caixas, esperadas);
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

// Column J of the authorised sheet from row 2 to `ultima` added cell by cell
// into `total`, as the run adds each completed row's; the texts of the cells
// left out, in order.
std::vector<std::string> SomarColunaJ(FolhaComValores& f, int ultima, Dinheiro& total) {
  std::vector<std::string> fora;
  std::string texto;
  const excel::Folha& folha = *f.relatorio.Folha(Situacao::Autorizada).Planilha;
  for (int linha = 2; linha <= ultima; ++linha) {
    if (!SomarCelula(folha, linha, 10, total, texto)) fora.push_back(texto);
  }
  return fora;
}

TEST(SomarCelula, TextoENumeroComQualquerSeparador) {
  // Typed "1234,56" becomes a number under pt_BR; the apostrophe keeps text.
  FolhaComValores f({"1234,56", "'1234.56", "'1234,56", "", "-10,5", "'1.234,56", "0,0001"});
  ASSERT_EQ(f.relatorio.Folha(Situacao::Autorizada).Planilha->Tipo(2, 10),
            excel::TipoCelula::Numero);
  Dinheiro total;
  // Grouping is refused and quoted after the commas became points; the empty
  // cell is skipped in silence.
  EXPECT_EQ(SomarColunaJ(f, 8, total), std::vector<std::string>{"1.234.56"});
  EXPECT_EQ(total.DezMilesimos, 3 * 12345600 - 105000 + 1);
}

TEST(SomarCelula, NumeroLidoComPontoEmLocaleIngles) {
  FolhaComValores f({"1234.56", "'1234,56"}, Separadores::EnUS());
  ASSERT_EQ(f.relatorio.Folha(Situacao::Autorizada).Planilha->Tipo(2, 10),
            excel::TipoCelula::Numero);
  Dinheiro total;
  EXPECT_TRUE(SomarColunaJ(f, 3, total).empty());
  EXPECT_EQ(total.DezMilesimos, 2 * 12345600);
}

TEST(SomarCelula, ValorQueEstouraOAcumuladorEhDeixadoDeFora) {
  // 9e14 fits in the accumulator; twice that does not; 1e300 never does.
  const std::string nove = "900000000000000";
  const std::string enorme = "1" + std::string(300, '0');
  FolhaComValores f({"'" + nove, "'" + nove, "'" + enorme, "1,5"});
  Dinheiro total;
  EXPECT_EQ(SomarColunaJ(f, 5, total), (std::vector<std::string>{nove, enorme}));
  EXPECT_EQ(total.DezMilesimos, 9'000'000'000'000'000'000 + 15000);
}

TEST(SomarCelula, TextoQueADigitacaoNaoFazNumeroNaoSoma) {
  // Kept as text by the apostrophe: the forms typed input takes for a number
  // add, with either separator; the others are left out.
  FolhaComValores f({"'10,00", "'1E5", "' 10.00 ", "'+5.00", "'.5", "'5.", "'0000012.50"});
  Dinheiro total;
  EXPECT_EQ(SomarColunaJ(f, 8, total),
            (std::vector<std::string>{"1E5", " 10.00 ", "+5.00", ".5", "5.", "0000012.50"}));
  EXPECT_EQ(total.DezMilesimos, 100000);
}

}  // namespace
}  // namespace tavolux
