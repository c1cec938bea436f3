// Dates and times as a spreadsheet keeps them: a number of days since
// 1899-12-30 whose fraction is the time of day.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavolux::excel {

// The serial of a date and time written as the NF-e layout writes them,
// "2026-03-05T10:22:31-03:00" (with or without the offset, "Z" included, and
// with or without fractions of a second), in the writer's wall-clock time:
// the offset is dropped. Nothing for any other text, or an impossible date
// or time (2023-02-29, 24:00:00), or a date before 1900-03-01 or after 9999.
std::optional<double> SerialDaDataHora(std::string_view texto);

// "05/03/2026 10:22:31": the serial as the format dd/mm/yyyy hh:mm:ss shows
// it, to the nearest second.
std::string DataHoraExibida(double serial);

}  // namespace tavolux::excel
