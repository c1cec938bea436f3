// Typed input of cell texts and the read-back of numbers, under explicit
// separators (never the machine's locales).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "report/excel/EntradaDigitada.h"
#include "report/excel/Excel.h"

namespace tavolux::excel {
namespace {

// Verificar compares numero only when tipo is Numero. For Numero, exibido is the text
// NumeroExibido must rebuild; for Texto it is the stored text, without a leading apostrophe. For
// Vazia neither is looked at.
struct Caso {
  std::string digitado;
  TipoCelula tipo;
  double numero;        // Numero only
  std::string exibido;  // what the cell shows (text or number display)
};

// All 44 digits count as significant, far over the 15 that a number may have, so the key must come
// out as text under both sets of separators.
const std::string kChave = "35240112345678000195550010000012341000012345";

// Runs each row through Classificar and checks the fields that its type gives meaning to. A wrong
// type ends this helper at once, leaving later rows unchecked; the trace names the typed text that
// failed.
void Verificar(const std::vector<Caso>& casos, const Separadores& sep) {
  for (const Caso& c : casos) {
    SCOPED_TRACE("digitado: [" + c.digitado + "]");
    const Digitacao d = Classificar(c.digitado, sep);
    ASSERT_EQ(d.tipo, c.tipo);
    if (c.tipo == TipoCelula::Numero) {
      // Compared without tolerance: the reading must give the same double the compiler makes of
      // the literal, for instance 1234.56 for "1.234,56".
      EXPECT_EQ(d.numero, c.numero);
      // The display is rebuilt from what Classificar reported, not from the typed text, so
      // "1.234,56" must yield two decimals and grouping to come back unchanged.
      EXPECT_EQ(NumeroExibido(d.numero, d.decimais, d.agrupado, sep), c.exibido);
    } else if (c.tipo == TipoCelula::Texto) {
      EXPECT_EQ(d.texto, c.exibido);
      // An apostrophe typed alone is a Texto with empty content and aspas set, which tells it
      // apart from an empty entry, classified as Vazia.
      EXPECT_EQ(d.aspas, !c.digitado.empty() && c.digitado[0] == '\'');
    }
  }
}

// A point is accepted only as a grouping mark, so "1.234" is 1234, while "1234.567" stays text
// because four digits precede the point. A superfluous leading zero also keeps the text, as in
// "040" and "0.123". The limit of 15 counts significant digits, not length:
// "100000000000000000000" has 21 digits but only one is significant, so it is a number.
TEST(EntradaDigitada, TabelaPtBR) {
  const TipoCelula N = TipoCelula::Numero, T = TipoCelula::Texto;
  Verificar(
      {
          {"", TipoCelula::Vazia, 0, ""},
          {"'040", T, 0, "040"},
          {"'1234,56", T, 0, "1234,56"},
          {"'", T, 0, ""},
          {"''x", T, 0, "'x"},
          {"1234,56", N, 1234.56, "1234,56"},
          {"-10,5", N, -10.5, "-10,5"},
          {"0", N, 0, "0"},
          {"-0", N, 0, "0"},
          {"0,00", N, 0, "0,00"},
          {"0,5", N, 0.5, "0,5"},
          {"1.234,56", N, 1234.56, "1.234,56"},
          {"1.234,57", N, 1234.57, "1.234,57"},
          {"1.234", N, 1234, "1.234"},
          {"12.345.678,9", N, 12345678.9, "12.345.678,9"},
          {"55", N, 55, "55"},
          {"123456789012345", N, 123456789012345.0, "123456789012345"},
          {"123456789,012345", N, 123456789.012345, "123456789,012345"},
          {"100000000000000000000", N, 1e20, "100000000000000000000"},
          {"0,000000000000001", N, 1e-15, "0,000000000000001"},
          // More than 15 significant digits: kept as typed.
          {"1234567890123456", T, 0, "1234567890123456"},
          {"1,234567890123456", T, 0, "1,234567890123456"},
          {kChave, T, 0, kChave},
          {"00", T, 0, "00"},
          {"040", T, 0, "040"},
          {"01,5", T, 0, "01,5"},
          {"1.234.56", T, 0, "1.234.56"},
          {"1.23", T, 0, "1.23"},
          {"1234.567", T, 0, "1234.567"},
          {"1234.56", T, 0, "1234.56"},
          {"0.123", T, 0, "0.123"},
          {"1234,", T, 0, "1234,"},
          {",5", T, 0, ",5"},
          {"+5", T, 0, "+5"},
          {" 5", T, 0, " 5"},
          {"5 ", T, 0, "5 "},
          {"-", T, 0, "-"},
          {"1e5", T, 0, "1e5"},
          {"1,2,3", T, 0, "1,2,3"},
          {"2024-01-15T10:30:00-03:00", T, 0, "2024-01-15T10:30:00-03:00"},
          {"15/01/2024", T, 0, "15/01/2024"},
          // Out of the range of a number: text, nothing lost.
          {"1" + std::string(400, '0'), T, 0, "1" + std::string(400, '0')},
          {"0," + std::string(31, '0') + "1", T, 0, "0," + std::string(31, '0') + "1"},
      },
      Separadores::PtBR());
}

// The same texts change type with the separators: "1234.56" is a number here and text under PtBR,
// and "1234,56" the reverse. "1,234,56" stays text because its last group has two digits.
TEST(EntradaDigitada, TabelaEnUS) {
  const TipoCelula N = TipoCelula::Numero, T = TipoCelula::Texto;
  Verificar(
      {
          {"'040", T, 0, "040"},
          {"1234.56", N, 1234.56, "1234.56"},
          {"-10.5", N, -10.5, "-10.5"},
          {"0.00", N, 0, "0.00"},
          {"1,234.56", N, 1234.56, "1,234.56"},
          {"1234567890123456", T, 0, "1234567890123456"},
          {"123456789012345", N, 123456789012345.0, "123456789012345"},
          {kChave, T, 0, kChave},
          {"1234,56", T, 0, "1234,56"},
          {"-10,5", T, 0, "-10,5"},
          {"0,00", T, 0, "0,00"},
          {"1.234,56", T, 0, "1.234,56"},
          {"1,234,56", T, 0, "1,234,56"},
          {"00", T, 0, "00"},
          {"040", T, 0, "040"},
      },
      Separadores::EnUS());
}

// The value alone cannot tell how it was typed: "1.234,500" is 1234.5, so decimais must keep the
// count of 3 for the zeros to be shown again. Without a typed separator, "1234" must not gain one.
TEST(EntradaDigitada, DecimaisEAgrupamentoDoQueFoiDigitado) {
  const auto v = Classificar("1.234,500", Separadores::PtBR());
  EXPECT_EQ(v.decimais, 3);
  EXPECT_TRUE(v.agrupado);
  const auto w = Classificar("1234", Separadores::PtBR());
  EXPECT_EQ(w.decimais, 0);
  EXPECT_FALSE(w.agrupado);
}

// U+202F takes three bytes in UTF-8, so both the reading and the display must treat a separator as
// a whole string; stepping over a single byte would break the groups.
TEST(EntradaDigitada, SeparadoresDeMaisDeUmByte) {
  // Some locales group with a narrow no-break space (U+202F).
  const Separadores sep{",", "\u202f"};
  const auto v = Classificar("1\u202f234,5", sep);
  ASSERT_EQ(v.tipo, TipoCelula::Numero);
  EXPECT_EQ(v.numero, 1234.5);
  EXPECT_EQ(NumeroExibido(v.numero, v.decimais, v.agrupado, sep), "1\u202f234,5");
}

TEST(EntradaDigitada, AtalhoDoDecimalSimplesDaOMesmoQueAsRegras) {
  // Classificar reads a plain decimal by a shortcut; every text, plain or
  // not, must come out as the general rules read it, under each kind of
  // separators the program uses.
  const std::vector<std::string> fixos = {"0",
                                          "-0",
                                          "0.00",
                                          "-0.00",
                                          "00",
                                          "05",
                                          "-05",
                                          "0.5",
                                          ".5",
                                          "5.",
                                          "-",
                                          "-.",
                                          "1.2.3",
                                          "1,234.5",
                                          "1.234,5",
                                          "123456789012345",
                                          "1234567890123456",
                                          "12345678901234.5",
                                          "0.000000000000001",
                                          "0.0000000000000001",
                                          "100000000000000.0",
                                          "1e5",
                                          "+1",
                                          " 1",
                                          "1 ",
                                          "1,5",
                                          "1.5",
                                          "99999999999999.99",
                                          "-12.30"};
  // The fixed seed repeats the same texts on every run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 gerador(1216);
  // Zero appears four times among the 16 characters, which makes leading zeros, trailing zeros and
  // zero values more frequent than an even draw would.
  const std::string alfabeto = "0123456789000.,-";
  std::vector<std::string> textos = fixos;
  for (int i = 0; i < 200000; ++i) {
    // Lengths run from 0 to 19, on both sides of the limit of 15 significant digits. The spaces
    // are only filler, overwritten by the next loop.
    std::string t(std::uniform_int_distribution<int>(0, 19)(gerador), ' ');
    for (char& c : t) c = alfabeto[gerador() % alfabeto.size()];
    textos.push_back(t);
  }
  int numeros = 0;
  for (const Separadores& sep : {Separadores::PtBR(), Separadores::EnUS(), Separadores{".", ""}}) {
    for (const std::string& t : textos) {
      const Digitacao atalho = Classificar(t, sep);
      const Digitacao regras = ClassificarPelasRegrasGerais(t, sep);
      ASSERT_EQ(atalho.tipo, regras.tipo) << "[" << t << "] " << sep.Decimal;
      if (regras.tipo == TipoCelula::Numero) {
        // Counted once per set of separators, so a text such as "0" adds three.
        ++numeros;
        // The sign needs a check of its own because -0.0 == 0.0 holds: a "-0" read with different
        // signs by the two paths would pass the comparison of values.
        ASSERT_EQ(std::signbit(atalho.numero), std::signbit(regras.numero)) << "[" << t << "]";
        ASSERT_EQ(atalho.numero, regras.numero) << "[" << t << "]";
        ASSERT_EQ(atalho.decimais, regras.decimais) << "[" << t << "]";
        ASSERT_EQ(atalho.agrupado, regras.agrupado) << "[" << t << "]";
      } else {
        ASSERT_EQ(atalho.texto, regras.texto) << "[" << t << "]";
        ASSERT_EQ(atalho.aspas, regras.aspas) << "[" << t << "]";
      }
    }
  }
  // The random texts hold numbers of every shape, not only text.
  EXPECT_GT(numeros, 20000);
}

// The text has just enough digits to identify the double, and no exponent: 1e-7 is written out in
// full. The sum 0.1 + 0.2 is not the double nearest to 0.3, so it needs all 17 digits.
TEST(NumeroComoTexto, DigitosMaisCurtosSemAgrupamento) {
  const Separadores pt = Separadores::PtBR();
  const struct {
    double valor;
    const char* texto;
  } casos[] = {
      {0, "0"},
      {-0.0, "0"},
      {-10.5, "-10,5"},
      {1234.56, "1234,56"},
      {0.1, "0,1"},
      {1234567.89, "1234567,89"},
      {1e20, "100000000000000000000"},
      {1e-7, "0,0000001"},
      {0.1 + 0.2, "0,30000000000000004"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(NumeroComoTexto(c.valor, pt), c.texto) << c.valor;
  }
  EXPECT_EQ(NumeroComoTexto(1234.56, Separadores::EnUS()), "1234.56");
}

// Rounding comes before the sign is decided: -0.001 with two decimals becomes zero and loses its
// minus. Missing decimals are filled with zeros, so 1234.5 gives "1,234.50", and 123 is too short
// for a separator even with grouping on.
TEST(NumeroExibido, ArredondaAgrupaESemMenosZero) {
  const Separadores pt = Separadores::PtBR();
  EXPECT_EQ(NumeroExibido(1234.567, 2, true, pt), "1.234,57");
  EXPECT_EQ(NumeroExibido(-1234567.5, 1, true, pt), "-1.234.567,5");
  EXPECT_EQ(NumeroExibido(123, 0, true, pt), "123");
  EXPECT_EQ(NumeroExibido(-0.001, 2, false, pt), "0,00");
  EXPECT_EQ(NumeroExibido(1234.5, 2, true, Separadores::EnUS()), "1,234.50");
}

// Cells returns the value in its plain form and Exibicao the typed form: "0,00" reads back as "0"
// but is still shown as "0,00".
TEST(CelulaDigitada, LeituraDeVoltaPelaFolha) {
  auto app = Aplicacao::Criar(Separadores::PtBR());
  auto folha = app->WorkbooksAdd()->Worksheets(1);
  const struct {
    const char* digitado;
    TipoCelula tipo;
    const char* lido;
    const char* exibido;
    bool aspas;
  } casos[] = {
      {"1.234,56", TipoCelula::Numero, "1234,56", "1.234,56", false},
      {"-10,5", TipoCelula::Numero, "-10,5", "-10,5", false},
      {"0,00", TipoCelula::Numero, "0", "0,00", false},
      {"'040", TipoCelula::Texto, "040", "040", true},
      {"040", TipoCelula::Texto, "040", "040", false},
      {"1.234.56", TipoCelula::Texto, "1.234.56", "1.234.56", false},
      {"", TipoCelula::Vazia, "", "", false},
  };
  int linha = 1;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.digitado);
    folha->SetCells(linha, 2, c.digitado);
    EXPECT_EQ(folha->Tipo(linha, 2), c.tipo);
    EXPECT_EQ(folha->Cells(linha, 2), c.lido);
    EXPECT_EQ(folha->Exibicao(linha, 2), c.exibido);
    // This is the only check that separates "'040" from "040": both have the same type, content
    // and display.
    EXPECT_EQ(folha->PrefixoAspas(linha, 2), c.aspas);
    ++linha;
  }
  // Row 1 holds the first case of the table, "1.234,56"; putting another case first changes what
  // this line must expect.
  EXPECT_EQ(folha->Numero(1, 2), 1234.56);
}

}  // namespace
}  // namespace tavolux::excel
