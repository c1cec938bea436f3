// Dates and times of the NF-e layout as a spreadsheet's serials, and back.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "report/excel/DataHora.h"

namespace tavolux::excel {
namespace {

TEST(DataHora, TextosDoLeiauteViramSerialNaHoraDoEmitente) {
  struct Caso {
    const char* texto;
    const char* exibido;  // nullptr: stays text
  };
  const std::vector<Caso> casos = {
      {"2026-03-05T10:22:31-03:00", "05/03/2026 10:22:31"},
      {"2026-03-05T10:22:31+01:00", "05/03/2026 10:22:31"},  // the offset is dropped
      {"2026-03-05T10:22:31Z", "05/03/2026 10:22:31"},
      {"2026-03-05T10:22:31", "05/03/2026 10:22:31"},
      {"2026-03-05T10:22:31.123-03:00", "05/03/2026 10:22:31"},
      {"2024-02-29T23:59:59-03:00", "29/02/2024 23:59:59"},
      {"2000-02-29T00:00:00", "29/02/2000 00:00:00"},
      {"1900-03-01T00:00:00", "01/03/1900 00:00:00"},
      {"9999-12-31T23:59:59", "31/12/9999 23:59:59"},
      {"2023-02-29T10:00:00-03:00", nullptr},  // no such day
      {"2100-02-29T10:00:00", nullptr},
      {"2026-04-31T10:00:00", nullptr},
      {"2026-13-01T10:00:00", nullptr},
      {"2026-03-05T24:00:00", nullptr},
      {"2026-03-05T10:60:00", nullptr},
      {"2026-03-05T10:22:31-03", nullptr},
      {"2026-03-05T10:22:31-3:00", nullptr},
      {"2026-03-05T10:22:31 ", nullptr},
      {"2026-03-05", nullptr},  // a date alone is no date and time
      {"1899-12-31T00:00:00", nullptr},
      {"1900-02-28T00:00:00", nullptr},
      {"05/03/2026 10:22:31", nullptr},
      {"", nullptr},
  };
  for (const Caso& c : casos) {
    const std::optional<double> serial = SerialDaDataHora(c.texto);
    if (c.exibido == nullptr) {
      EXPECT_FALSE(serial) << c.texto;
    } else {
      ASSERT_TRUE(serial) << c.texto;
      EXPECT_EQ(DataHoraExibida(*serial), c.exibido) << c.texto;
    }
  }
  // Serials order as the moments do, and day 1 of 2026 is Excel's 46023.
  EXPECT_EQ(*SerialDaDataHora("2026-01-01T00:00:00"), 46023.0);
  EXPECT_LT(*SerialDaDataHora("2026-03-05T10:22:31"), *SerialDaDataHora("2026-03-05T10:22:32"));
  EXPECT_LT(*SerialDaDataHora("2025-12-31T23:59:59"), *SerialDaDataHora("2026-01-01T00:00:00"));
}

}  // namespace
}  // namespace tavolux::excel
