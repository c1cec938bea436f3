// How the report's sheets put a document's texts into cells, the same on
// every sheet: typed by the rules of a Brazilian spreadsheet whatever the
// process locale, so the same documents give the same workbook everywhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "report/excel/Excel.h"

namespace tavolux::celulas {

// A text as typed: "1" becomes a number, "00" or a name stays text.
void Texto(excel::Folha& folha, int linha, int coluna, std::string_view texto);
// A code, always text ("00", "5102", "110111", a protocol number).
void Codigo(excel::Folha& folha, int linha, int coluna, std::string_view texto);
// An amount written by the document with a decimal point ("1234.56"): a
// number shown with the decimals it had; anything else goes in as typed.
void Valor(excel::Folha& folha, int linha, int coluna, std::string_view texto);
// What the cell Valor makes of `texto` adds to a sum: its number, or, when
// the cell stays text, the number the sums read in that text
// (SomarTextoDaCelula: its commas as points, by typed input's rules);
// nothing for an empty text or one that is no number. So the sums of rows
// that are not read back add exactly what the cells show.
std::optional<double> NumeroDoValor(std::string_view texto);
// The access key: with hyphens at fixed positions when `formatar` (an empty
// key leaves the cell empty), else as text after an apostrophe.
void Chave(excel::Folha& folha, int linha, int coluna, const std::string& chave, bool formatar);
// A date and time as the layout writes it: a date cell when `datas` and the
// text is one, else the text.
void DataHora(excel::Folha& folha, int linha, int coluna, std::string_view texto, bool datas);

// The key cut at fixed character positions (1-2, 3-6, 7-19, 20-21, 22-24,
// 25-33, 34-43, 44) and joined by hyphens.
std::string ChaveFormatada(const std::string& chave);

}  // namespace tavolux::celulas
