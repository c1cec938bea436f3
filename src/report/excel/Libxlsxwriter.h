// What the save relies on of libxlsxwriter, said once. The save writes each
// sheet's rows itself and puts the file together from the parts the library
// writes for sheets without rows, so it depends on how this library version
// writes them: the sheets' member names, the markup of a sheet without rows,
// the markup of rows in the library's constant-memory mode (reproduced byte
// for byte by LinhasXml), the style index a cell refers to, and the layout of
// its zip. test_linhas_xml and test_excel_salvar check each of them against
// the library itself; a version they have not been run against does not
// build.
#pragma once

#include <xlsxwriter.h>

#include <string_view>

// The versions the checks above have passed with: Debian 12's (the Windows
// build compiles Debian's source of the same version).
#if LXW_VERSION_ID != 114
#error "libxlsxwriter " LXW_VERSION " has not been checked: run test_linhas_xml and test_excel_salvar against it, then add it to report/excel/Libxlsxwriter.h."
#endif

namespace tavolux::excel::xlsxwriter {

// Sheet n (from 1, in the order added) is the member "xl/worksheets/sheet<n>.xml".
inline constexpr std::string_view kPrefixoDaPlanilha = "xl/worksheets/sheet";
inline constexpr std::string_view kSufixoDaPlanilha = ".xml";

// A sheet without rows: its range in <dimension ref="A1"/>, and an empty
// <sheetData/> where the rows go.
inline constexpr std::string_view kDimensao = "<dimension ref=\"";
inline constexpr std::string_view kSemLinhas = "<sheetData/>";
inline constexpr std::string_view kAbreLinhas = "<sheetData>";
inline constexpr std::string_view kFechaLinhas = "</sheetData>";

// The rows, as the constant-memory mode writes them:
//   <row r="2"><c r="A2" s="3" t="inlineStr"><is><t>texto</t></is></c>
//   <c r="B2" s="4"><v>1234.56</v></c><c r="C2" s="1"/></row>
// The style attribute is left out for style 0; a text that begins or ends
// with a space, tab or line feed gets xml:space="preserve" on <t>; control
// characters other than tab and line feed are written _xHHHH_; &, < and >
// as entities; numbers as printf's "%.16G" under the C locale.
inline constexpr std::string_view kAbreLinha = "<row r=\"";
inline constexpr std::string_view kFechaAberturaDaLinha = "\">";
inline constexpr std::string_view kFechaLinha = "</row>";
inline constexpr std::string_view kAbreCelula = "<c r=\"";
inline constexpr std::string_view kEstilo = " s=\"";
inline constexpr std::string_view kCelulaVazia = "/>";
inline constexpr std::string_view kAbreNumero = "><v>";
inline constexpr std::string_view kFechaNumero = "</v></c>";
inline constexpr std::string_view kAbreTexto = " t=\"inlineStr\"><is><t";
inline constexpr std::string_view kPreservarEspacos = " xml:space=\"preserve\"";
inline constexpr std::string_view kFechaTexto = "</t></is></c>";
inline constexpr int kDigitosDoNumero = 16;

// The index a cell's s="" refers to for `formato` (nullptr: no format).
inline int IndiceDoEstilo(lxw_format* formato) {
  return formato == nullptr ? -1 : static_cast<int>(lxw_format_get_xf_index(formato));
}

// Whether the library can mark a text typed after an apostrophe (1.1.5 on).
inline constexpr bool kMarcaAspas = LXW_VERSION_ID >= 115;

// The zip: no 64-bit extension, no comment after the end record, every
// member's sizes and CRC in its central directory entry (its local header
// may defer them to a data descriptor, flag 0x0008).
inline constexpr unsigned kBandeiraDescritor = 0x0008;

}  // namespace tavolux::excel::xlsxwriter
