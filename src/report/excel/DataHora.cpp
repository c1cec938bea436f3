/*
 * Converts between the date-and-time text of an XML document and a spreadsheet serial, in both
 * directions. Reading checks the fixed positions, the ranges and the whole tail before any
 * arithmetic, then counts civil days from 1970 and shifts them to day 0 of the serials. Showing
 * rounds the serial to whole seconds, splits off the days and turns them back into a civil date.
 * Both directions share the same day 0 and the same 400-year eras, so a date read is shown
 * unchanged.
 */
#include "report/excel/DataHora.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tavolux::excel {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian calendar).
std::int64_t DiasDesde1970(std::int64_t ano, unsigned mes, unsigned dia) {
  // The year is counted from March, so January and February belong to the year before and a leap
  // day falls last, where it shifts no other month.
  ano -= mes <= 2 ? 1 : 0;
  const std::int64_t era = (ano >= 0 ? ano : ano - 399) / 400;
  const auto ano_da_era = static_cast<unsigned>(ano - era * 400);
  // With March as month 0, (153 * m + 2) / 5 gives the days before month m: 0 for March, 31 for
  // April, 337 for February.
  const unsigned dia_do_ano = (153 * (mes > 2 ? mes - 3 : mes + 9) + 2) / 5 + dia - 1;
  const unsigned dia_da_era = ano_da_era * 365 + ano_da_era / 4 - ano_da_era / 100 + dia_do_ano;
  return era * 146097 + static_cast<std::int64_t>(dia_da_era) - 719468;
}

struct Civil {
  std::int64_t ano;
  unsigned mes, dia;
};

Civil DataDosDias(std::int64_t dias) {
  dias += 719468;
  const std::int64_t era = (dias >= 0 ? dias : dias - 146096) / 146097;
  const auto dia_da_era = static_cast<unsigned>(dias - era * 146097);
  // Takes out the leap days before dividing by 365: the last day of an era, 146096, gives 145999 /
  // 365 = 399, where a plain division would give 400.
  const unsigned ano_da_era =
      (dia_da_era - dia_da_era / 1460 + dia_da_era / 36524 - dia_da_era / 146096) / 365;
  const unsigned dia_do_ano = dia_da_era - (365 * ano_da_era + ano_da_era / 4 - ano_da_era / 100);
  const unsigned mp = (5 * dia_do_ano + 2) / 153;
  const unsigned dia = dia_do_ano - (153 * mp + 2) / 5 + 1;
  const unsigned mes = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(ano_da_era) + era * 400 + (mes <= 2 ? 1 : 0), mes, dia};
}

bool Bissexto(std::int64_t ano) { return (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0; }

unsigned DiasNoMes(std::int64_t ano, unsigned mes) {
  static constexpr unsigned kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mes == 2 && Bissexto(ano) ? 29 : kDias[mes - 1];
}

// The digits at `texto[inicio, inicio + n)` as a number, or -1.
int Digitos(std::string_view texto, std::size_t inicio, std::size_t n) {
  if (inicio + n > texto.size()) return -1;
  int valor = 0;
  for (std::size_t i = inicio; i < inicio + n; ++i) {
    if (texto[i] < '0' || texto[i] > '9') return -1;
    valor = valor * 10 + (texto[i] - '0');
  }
  return valor;
}

// The days of 1899-12-30, day 0 of the serials, from 1970-01-01.
constexpr std::int64_t kDia0 = -25569;

}  // namespace

std::optional<double> SerialDaDataHora(std::string_view t) {
  // AAAA-MM-DDThh:mm:ss
  if (t.size() < 19 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' || t[16] != ':') {
    return std::nullopt;
  }
  // A field that is not all digits comes back as -1, which the range checks below refuse; the
  // month is checked before DiasNoMes indexes its table with it.
  const int ano = Digitos(t, 0, 4), mes = Digitos(t, 5, 2), dia = Digitos(t, 8, 2);
  const int hora = Digitos(t, 11, 2), minuto = Digitos(t, 14, 2), segundo = Digitos(t, 17, 2);
  // Before March 1900 spreadsheets count a day that never was (29 February
  // 1900): such a date would show a day off.
  if (ano < 1900 || (ano == 1900 && mes < 3) || mes < 1 || mes > 12 || dia < 1 ||
      static_cast<unsigned>(dia) > DiasNoMes(ano, static_cast<unsigned>(mes)) || hora < 0 ||
      hora > 23 || minuto < 0 || minuto > 59 || segundo < 0 || segundo > 59) {
    return std::nullopt;
  }
  // Fractions of a second (dropped), then the offset, which must be whole.
  std::size_t i = 19;
  if (i < t.size() && t[i] == '.') {
    const std::size_t inicio = ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == inicio) return std::nullopt;
  }
  if (i < t.size()) {
    if (t[i] == 'Z') {
      ++i;
    } else if (t[i] == '+' || t[i] == '-') {
      const int horas = Digitos(t, i + 1, 2), minutos = Digitos(t, i + 4, 2);
      if (i + 6 > t.size() || t[i + 3] != ':' || horas < 0 || horas > 14 || minutos < 0 ||
          minutos > 59) {
        return std::nullopt;
      }
      i += 6;
    }
  }
  if (i != t.size()) return std::nullopt;
  const std::int64_t dias =
      DiasDesde1970(ano, static_cast<unsigned>(mes), static_cast<unsigned>(dia)) - kDia0;
  const int segundos = (hora * 60 + minuto) * 60 + segundo;
  return static_cast<double>(dias) + segundos / 86400.0;
}

std::string DataHoraExibida(double serial) {
  // Rounding the whole serial, not just its fraction, lets 23:59:59.6 carry into the next day.
  const auto segundos_totais = static_cast<std::int64_t>(std::llround(serial * 86400.0));
  std::int64_t dias = segundos_totais / 86400;
  std::int64_t segundos = segundos_totais % 86400;
  // Division truncates toward zero, so a negative serial needs a day borrowed: -0.25 becomes day
  // -1 at 18:00:00.
  if (segundos < 0) {
    segundos += 86400;
    --dias;
  }
  const Civil d = DataDosDias(dias + kDia0);
  char texto[40];
  std::snprintf(texto, sizeof texto, "%02u/%02u/%04lld %02d:%02d:%02d", d.dia, d.mes,
                static_cast<long long>(d.ano), static_cast<int>(segundos / 3600),
                static_cast<int>(segundos / 60 % 60), static_cast<int>(segundos % 60));
  return texto;
}

}  // namespace tavolux::excel
