// The rows' XML the save builds itself, compared byte for byte with what
// libxlsxwriter writes for the same cells in its constant-memory mode, and
// the cells each refuses.
#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "report/excel/LinhasXml.h"
#include "support/Suporte.h"

namespace tavolux::excel {
namespace {

// Separate wrappers for the two kinds let the case table say outright which write a cell takes;
// the writing loop picks the call with get_if.
struct Numero {
  double valor;
};
struct Texto {
  std::string valor;
};
// A cell: where, what, and its format (0: none, 1: a number format, 2: an
// alignment).
struct Caso {
  std::uint32_t linha, coluna;
  std::variant<Numero, Texto> valor;
  // Indexes both formatos and estilos in the comparison test, so the two arrays must keep the same
  // order.
  int formato = 0;
};

// Member `membro` of the zip at `caminho`.
std::string LerMembro(const std::string& caminho, const std::string& membro) {
  int status = 0;
  const std::string conteudo = testes::ExecutarComando(
      "python3 -c 'import sys, zipfile; "
      "sys.stdout.buffer.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' '" +
          caminho + "' '" + membro + "'",
      status);
  EXPECT_EQ(status, 0);
  return conteudo;
}

// Text between the first `inicio` and the first `fim` after it. With "<v>1.5</v>", a is 0 and b is
// 6, so substr(3, 3) gives "1.5". A missing mark gives "(ausente)" instead of an empty string,
// which could pass for an empty element.
std::string Entre(const std::string& texto, const std::string& inicio, const std::string& fim) {
  const std::size_t a = texto.find(inicio);
  // Starting at 0 when `inicio` is missing avoids adding to npos, which would wrap around; the
  // next line discards that search anyway.
  const std::size_t b = texto.find(fim, a == std::string::npos ? 0 : a + inicio.size());
  if (a == std::string::npos || b == std::string::npos) return "(ausente)";
  return texto.substr(a + inicio.size(), b - a - inicio.size());
}

TEST(LinhasXml, IguaisAsDaBibliotecaCelulaPorCelula) {
  const std::string espacos = "  dois espaços antes e depois  ";
  // Rows must not go back, since constant-memory mode has already written out the earlier ones. In
  // the NUL case the library gets c_str() and sees just "corte", while our writer gets all 19
  // bytes, so equality needs ours to stop at the NUL too. The literal after "\x1f" is split
  // because the "c" of "controle" would otherwise be read as another hex digit.
  const std::vector<Caso> casos = {
      {0, 0, Texto{"Número da NF-e"}, 2},
      {0, 1, Texto{"Empresa Ação & <Cia> Ltda >"}},
      {0, 28, Numero{148501764.37}, 1},
      {1, 0, Texto{" espaço antes"}},
      {1, 1, Texto{"espaço depois "}, 2},
      {1, 2, Texto{"\ttab antes"}},
      {1, 3, Texto{"quebra\nno meio e no fim\n"}},
      {1, 4, Texto{std::string("controle \x01\x08\x0b\x0c\x0d\x1f fim")}},
      {1, 5,
       Texto{std::string("\x1f"
                         "controle no começo")}},
      {1, 6, Texto{std::string("corte\0depois do NUL", 19)}},
      {1, 7, Texto{""}, 2},  // blank, with a format: a cell
      {1, 8, Texto{""}},     // blank, no format: nothing
      {1, 9, Texto{espacos}, 1},
      {4, 2, Numero{0.1}},
      {4, 3, Numero{-0.0}},
      {4, 4, Numero{1e20}, 1},
      {4, 5, Numero{1.0 / 3.0}},
      {4, 6, Numero{-123456789012345678.0}},
      {4, 7, Numero{5e-324}},
      {4, 8, Numero{std::numeric_limits<double>::infinity()}},
      {4, 9, Numero{1234.5}, 2},
      {4, 26, Numero{0.30000000000000004}},
      {4, 27, Numero{12345678901234567890.0}},
      {4, 701, Texto{"coluna ZZ"}},
      {4, 702, Texto{"coluna AAA"}},
      {1048575, 16383, Texto{"última célula da folha"}},
  };

  testes::PastaTemporaria tmp;
  const std::string caminho = tmp / "biblioteca.xlsx";
  lxw_workbook_options opcoes{};
  // In this mode the library puts strings inline in the sheet's XML instead of in a shared table,
  // so the sheet member alone holds all that is compared.
  opcoes.constant_memory = LXW_TRUE;
  lxw_workbook* livro = workbook_new_opt(caminho.c_str(), &opcoes);
  ASSERT_NE(livro, nullptr);
  lxw_worksheet* folha = workbook_add_worksheet(livro, nullptr);
  lxw_format* formatos[3] = {nullptr, workbook_add_format(livro), workbook_add_format(livro)};
  format_set_num_format(formatos[1], "#,##0.00");
  format_set_align(formatos[2], LXW_ALIGN_CENTER);
  // The style numbers are asked for after the formats' properties are set, because the library
  // works out the index from those properties. Both writers thus name the same styles.
  const int estilos[3] = {LinhasXml::kSemFormato, lxw_format_get_xf_index(formatos[1]),
                          lxw_format_get_xf_index(formatos[2])};

  LinhasXml nossas;
  std::uint32_t linha_atual = 0;
  bool em_linha = false;
  for (const Caso& c : casos) {
    // The first case is in row 0, the same value linha_atual starts with, so em_linha is what
    // makes that first row begin. It also keeps TerminarLinha from running before any row is open.
    if (!em_linha || c.linha != linha_atual) {
      if (em_linha) nossas.TerminarLinha();
      nossas.IniciarLinha(c.linha);
      linha_atual = c.linha;
      em_linha = true;
    }
    lxw_error erro = LXW_NO_ERROR;
    CelulaRecusada recusa = CelulaRecusada::Nenhuma;
    if (const auto* n = std::get_if<Numero>(&c.valor)) {
      erro = worksheet_write_number(folha, c.linha, static_cast<lxw_col_t>(c.coluna), n->valor,
                                    formatos[c.formato]);
      recusa = nossas.Numero(c.coluna, n->valor, estilos[c.formato]);
    } else {
      const std::string& t = std::get<Texto>(c.valor).valor;
      erro = worksheet_write_string(folha, c.linha, static_cast<lxw_col_t>(c.coluna), t.c_str(),
                                    formatos[c.formato]);
      recusa = nossas.Texto(c.coluna, t, estilos[c.formato]);
    }
    EXPECT_EQ(erro, LXW_NO_ERROR);
    EXPECT_EQ(recusa, CelulaRecusada::Nenhuma);
  }
  // The loop closes a row when the next one begins, so the last row has to be closed here.
  nossas.TerminarLinha();
  // The library assembles the xlsx on close, so the member can be read only after this. Closing
  // also frees the workbook, and folha and formatos must not be used from here on.
  ASSERT_EQ(workbook_close(livro), LXW_NO_ERROR);

  const std::string xml = LerMembro(caminho, "xl/worksheets/sheet1.xml");
  EXPECT_EQ(Entre(xml, "<sheetData>", "</sheetData>"), nossas.Xml());
  EXPECT_EQ(Entre(xml, "<dimension ref=\"", "\""),
            ReferenciaDaCelula(nossas.LinhaMin(), nossas.ColunaMin()) + ":" +
                ReferenciaDaCelula(nossas.LinhaMax(), nossas.ColunaMax()));
  // Rows and columns count from 0: row 1048575 and column 16383 are the sheet's last cell,
  // XFD1048576.
  EXPECT_EQ(ReferenciaDaCelula(nossas.LinhaMax(), nossas.ColunaMax()), "XFD1048576");
}

// Each case sends a text and then the number 1.0 to the same place in both writers and checks each
// answer against the table. The cases share one sheet and depend on their order: those in row 10
// are what make row 9 too late.
TEST(LinhasXml, RecusaOQueABibliotecaRecusa) {
  testes::PastaTemporaria tmp;
  lxw_workbook_options opcoes{};
  opcoes.constant_memory = LXW_TRUE;
  lxw_workbook* livro = workbook_new_opt((tmp / "recusas.xlsx").c_str(), &opcoes);
  ASSERT_NE(livro, nullptr);
  lxw_worksheet* folha = workbook_add_worksheet(livro, nullptr);
  LinhasXml nossas;

  // Text and number have separate expected results because some outcomes depend on the content. A
  // text that is too long is refused where 1.0 is accepted, and an unformatted blank passes in row
  // 9 where 1.0 is refused.
  struct Recusa {
    const char* nome;
    std::uint32_t linha, coluna;
    std::string texto;
    lxw_error da_biblioteca;
    CelulaRecusada nossa;
    // A number in the same place.
    lxw_error numero_da_biblioteca;
  };
  std::string longo;
  // The text ends up with kMaxTextoCelula characters but twice as many bytes, so a limit counted
  // in bytes would refuse it. One more "a" goes past the limit in characters.
  for (std::size_t i = 0; i < kMaxTextoCelula; ++i) longo += "ç";  // two bytes each
  constexpr lxw_error kFora = LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
  // kMaxColunas and kMaxLinhas are themselves the first positions outside, as counting starts at
  // 0. The final case returns to row 10 to show that the refusals before it leave the current row
  // usable.
  const std::vector<Recusa> recusas = {
      {"texto no limite (em caracteres, não bytes)", 10, 0, longo, LXW_NO_ERROR,
       CelulaRecusada::Nenhuma, LXW_NO_ERROR},
      {"texto além do limite", 10, 1, longo + "a", LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED,
       CelulaRecusada::TextoLongo, LXW_NO_ERROR},
      {"coluna além da última", 10, kMaxColunas, "x", kFora, CelulaRecusada::ForaDosLimites, kFora},
      {"linha além da última", kMaxLinhas, 0, "x", kFora, CelulaRecusada::ForaDosLimites, kFora},
      {"linha acima da que já tem células", 9, 0, "x", kFora, CelulaRecusada::ForaDosLimites,
       kFora},
      {"vazia sem formato acima: nada a recusar", 9, 0, "", LXW_NO_ERROR, CelulaRecusada::Nenhuma,
       kFora},
      {"a mesma linha segue aceita", 10, 2, "x", LXW_NO_ERROR, CelulaRecusada::Nenhuma,
       LXW_NO_ERROR},
  };
  for (const Recusa& r : recusas) {
    SCOPED_TRACE(r.nome);
    // Starting a row reports nothing, even for one out of range or above the current one; the
    // refusal comes from the cell calls. Rows are left unclosed because this test does not read
    // the XML.
    nossas.IniciarLinha(r.linha);
    EXPECT_EQ(worksheet_write_string(folha, r.linha, static_cast<lxw_col_t>(r.coluna),
                                     r.texto.c_str(), nullptr),
              r.da_biblioteca);
    EXPECT_EQ(nossas.Texto(r.coluna, r.texto, LinhasXml::kSemFormato), r.nossa);
    EXPECT_EQ(
        worksheet_write_number(folha, r.linha, static_cast<lxw_col_t>(r.coluna), 1.0, nullptr),
        r.numero_da_biblioteca);
    EXPECT_EQ(nossas.Numero(r.coluna, 1.0, LinhasXml::kSemFormato),
              r.numero_da_biblioteca == LXW_NO_ERROR ? CelulaRecusada::Nenhuma
                                                     : CelulaRecusada::ForaDosLimites);
  }
  EXPECT_EQ(workbook_close(livro), LXW_NO_ERROR);
}

TEST(LinhasXml, NumerosComoPrintfOsEscreve) {
  // Numbers are written as printf's "%.16G" writes them, whatever path the
  // writing takes: decimals as documents give them, sums of them (rarely
  // the nearest double to a short decimal), the ends of each decade, where
  // 16 digits stop telling neighbouring doubles apart, and any bits at all.
  std::mt19937_64 gerador(20261216);
  std::vector<double> valores = {0.0,
                                 -0.0,
                                 1e-4,
                                 9.9999e-5,
                                 1e15,
                                 1e15 - 1,
                                 999999999999999.9,
                                 0.1 + 0.2,
                                 5e-324,
                                 1e300,
                                 9007199254740993.0,
                                 4503599627370497.5,
                                 123456.789e-3};
  // The factors near 10 sit just under the next decade, where rounding to 16 digits may carry into
  // a new leading digit. All products are positive, so nextafter towards 0 and towards 1e300 gives
  // the doubles right below and right above.
  for (int e = -5; e <= 15; ++e) {
    const double p = std::pow(10.0, e);
    for (double m : {1.0, 2.0, 4.5, 5.0, 8.999999999999999, 9.99999999999999, 9.999999999999999}) {
      valores.push_back(m * p);
      valores.push_back(std::nextafter(m * p, 0.0));
      valores.push_back(std::nextafter(m * p, 1e300));
    }
  }
  std::uniform_int_distribution<int> casas(0, 12), digitos(1, 15);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t m = gerador() % 1000000000000000ULL;
    // Cuts m to at most the number of digits drawn. With 3 drawn, twelve divisions turn
    // 123456789012345 into 123, and two decimal places then make it 1.23.
    for (int k = digitos(gerador); k < 15; ++k) m /= 10;
    const double decimal = static_cast<double>(m) / std::pow(10.0, casas(gerador));
    valores.push_back(i % 2 == 0 ? decimal : -decimal);
    valores.push_back(valores[valores.size() - 2] + decimal);
    std::uint64_t bits = gerador();
    double qualquer = 0;
    std::memcpy(&qualquer, &bits, sizeof qualquer);
    // Random bits can also form infinities and NaNs, which are left out.
    if (std::isfinite(qualquer)) valores.push_back(qualquer);
  }
  LinhasXml nossas;
  for (std::size_t i = 0; i < valores.size(); ++i) {
    // Entre returns the first <v> it finds, so without emptying the buffer each check would read
    // the first number again.
    nossas.Xml().clear();
    nossas.IniciarLinha(0);
    ASSERT_EQ(nossas.Numero(0, valores[i], LinhasXml::kSemFormato), CelulaRecusada::Nenhuma);
    // Room to spare: the longest "%.16G" forms, such as -1.234567890123456E-308, take 23
    // characters.
    char esperado[64];
    std::snprintf(esperado, sizeof esperado, "%.16G", valores[i]);
    ASSERT_EQ(Entre(nossas.Xml(), "<v>", "</v>"), esperado) << "valor " << i;
  }
}

TEST(LinhasXml, ReferenciasSeguidasImplicitasSoNasCelulasQueVemLogoDepois) {
  // The same rows written both ways: the compact form is the full one with
  // the reference dropped from every cell that follows the previous cell of
  // its row; a row's first cell and a cell after a gap keep theirs.
  LinhasXml completas, compactas;
  compactas.ReferenciasSeguidasImplicitas(true);
  struct Celula {
    std::uint32_t coluna;
    const char* texto;  // nullptr: the number 1.5 with style 3
  };
  // Rows 0, 1 and 4 become 1, 2 and 5 in the references. The blank in column 7 has a style, so it
  // is still a cell and follows G2. The last row runs from Z to AA and AB, where the column name
  // grows by a letter.
  const std::vector<std::pair<std::uint32_t, std::vector<Celula>>> linhas = {
      {0, {{0, "a"}, {1, nullptr}, {2, " b "}}},
      {1, {{2, "c"}, {3, nullptr}, {6, "d"}, {7, ""}}},  // starts at C; a gap before G
      {4, {{25, nullptr}, {26, "AA"}, {27, nullptr}}},
  };
  for (LinhasXml* l : {&completas, &compactas}) {
    for (const auto& [numero, celulas] : linhas) {
      l->IniciarLinha(numero);
      for (const Celula& c : celulas) {
        if (c.texto == nullptr) {
          ASSERT_EQ(l->Numero(c.coluna, 1.5, 3), CelulaRecusada::Nenhuma);
        } else {
          ASSERT_EQ(l->Texto(c.coluna, c.texto, 2), CelulaRecusada::Nenhuma);
        }
      }
      l->TerminarLinha();
    }
  }
  // The expected text comes from the full form, so the test checks only the dropped references and
  // not the rest of the cell's markup. A1, C2, G2 and Z5 are not in the list, as they open a row
  // or follow a gap.
  std::string esperado = completas.Xml();
  for (const char* seguida :
       {" r=\"B1\"", " r=\"C1\"", " r=\"D2\"", " r=\"H2\"", " r=\"AA5\"", " r=\"AB5\""}) {
    // The leading space and closing quote make the match a whole attribute, so "B1" cannot match
    // inside a longer reference such as "AB1".
    const std::size_t i = esperado.find(seguida);
    ASSERT_NE(i, std::string::npos) << seguida;
    esperado.erase(i, std::strlen(seguida));
  }
  EXPECT_EQ(compactas.Xml(), esperado);
  EXPECT_NE(compactas.Xml().find("<row r=\"2\"><c r=\"C2\""), std::string::npos);
  EXPECT_NE(compactas.Xml().find("<c r=\"G2\""), std::string::npos);
  // Cells without a written reference must still count towards the used range; here the last
  // column, AB, is reached by such a cell.
  EXPECT_EQ(compactas.LinhaMax(), completas.LinhaMax());
  EXPECT_EQ(compactas.ColunaMax(), completas.ColunaMax());
}

}  // namespace
}  // namespace tavolux::excel
