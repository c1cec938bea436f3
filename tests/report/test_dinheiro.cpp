// Money amounts: the display text under both separator sets and the rounding
// of a number added to an accumulator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "report/Dinheiro.h"

namespace tavolux {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

TEST(TextoDinheiro, TabelaDeValores) {
  struct Caso {
    std::int64_t dez_milesimos;
    const char* pt_br;
    const char* en_us;
  };
  const Caso casos[] = {
      {0, "0,00", "0.00"},
      {12345678, "1.234,57", "1,234.57"},
      {-12345678, "-1.234,57", "-1,234.57"},
      {49, "0,00", "0.00"},
      {-49, "0,00", "0.00"},  // rounds to zero: no minus sign
      {50, "0,01", "0.01"},   // halves away from zero
      {-50, "-0,01", "-0.01"},
      {250, "0,03", "0.03"},              // not to the even neighbour
      {9999950, "1.000,00", "1,000.00"},  // the carry reaches a new group
      {9990000, "999,00", "999.00"},
      {10000000000, "1.000.000,00", "1,000,000.00"},
      {-12345678900000, "-1.234.567.890,00", "-1,234,567,890.00"},
      {kMax, "922.337.203.685.477,58", "922,337,203,685,477.58"},
      {kMin, "-922.337.203.685.477,58", "-922,337,203,685,477.58"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.dez_milesimos);
    EXPECT_EQ(TextoDinheiro(Dinheiro{c.dez_milesimos}, Separadores::PtBR()), c.pt_br);
    EXPECT_EQ(TextoDinheiro(Dinheiro{c.dez_milesimos}, Separadores::EnUS()), c.en_us);
  }
}

TEST(TextoDinheiro, SeparadoresDeMaisDeUmByte) {
  // A locale may group with a no-break space (two bytes in UTF-8).
  const Separadores frances{",", "\u00a0"};
  EXPECT_EQ(TextoDinheiro(Dinheiro{12345678900}, frances), "1\u00a0234\u00a0567,89");
}

TEST(SomarAoDinheiro, ArredondaNaQuartaDecimalParaOPar) {
  struct Caso {
    std::int64_t antes;
    double valor;
    std::int64_t depois;
  };
  // 0.03125 and 0.09375 are exact in binary: times 10000 they are exact halves.
  const Caso casos[] = {
      {0, 1234.56, 12345600},
      {0, 1234.5678, 12345678},  // 1234.56779999... in binary
      {0, -10.5, -105000},
      {0, 0.03125, 312},  // 312.5 -> 312
      {0, 0.09375, 938},  // 937.5 -> 938
      {0, -0.03125, -312},
      {1, 0.03125, 314},  // 313.5 -> 314: the accumulator joins before rounding
      {12345600, 1234.56, 24691200},
      {kMin, 0.0, kMin},
      {kMax, -1e-4, kMax - 1},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.valor);
    Dinheiro d{c.antes};
    EXPECT_TRUE(SomarAoDinheiro(d, c.valor));
    EXPECT_EQ(d.DezMilesimos, c.depois);
  }
}

TEST(SomarAoDinheiro, RecusaOQueNaoCabeESemAlterarOAcumulador) {
  const struct {
    std::int64_t antes;
    double valor;
  } casos[] = {
      {0, 1e300},        {0, -1e300},   {0, 922337203685477.6},  // just above the largest amount
      {kMax, 1e-4},      {kMin, -1e-4}, {0, std::numeric_limits<double>::infinity()},
      {0, std::nan("")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.valor);
    Dinheiro d{c.antes};
    EXPECT_FALSE(SomarAoDinheiro(d, c.valor));
    EXPECT_EQ(d.DezMilesimos, c.antes);
  }
}

}  // namespace
}  // namespace tavolux
