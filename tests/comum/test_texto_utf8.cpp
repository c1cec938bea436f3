// Texts made fit for a person, a workbook and a terminal: every byte that is
// not part of a well-formed character becomes U+FFFD, and in names every
// character XML cannot carry too; on a terminal, controls and the
// characters that move the text are written as visible text.
#include <gtest/gtest.h>

#include "comum/TextoUtf8.h"

namespace tavolux {
namespace {

TEST(TextoUtf8, BytesInvalidosViramSubstituto) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string texto, esperado;
  } casos[] = {
      {"", ""},
      {"nota-ação €𝄞.xml", "nota-ação €𝄞.xml"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC0\xAF", r + r},                  // overlong "/"
      {"\xED\xA0\x80", r + r + r},          // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"x\xE3\x81", "x" + r + r},           // cut short at the end
      {"\xE3\x81"
       "a",
       r + r + "a"},  // cut short before ASCII
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(ComoUtf8Valido(caso.texto), caso.esperado) << caso.texto;
    EXPECT_EQ(EhUtf8Valido(caso.texto), caso.texto == caso.esperado) << caso.texto;
    EXPECT_TRUE(EhUtf8Valido(ComoUtf8Valido(caso.texto)));
  }
}

// A name as it is shown: what XML 1.0 cannot carry becomes U+FFFD, one for
// each character (or stray byte); tab, line feed and carriage return stay.
TEST(TextoUtf8, NomesSemOQueOXmlNaoPermite) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string texto, esperado;
  } casos[] = {
      {"", ""},
      {"nota-ação €𝄞 \xEF\xBF\xBD.xml", "nota-ação €𝄞 \xEF\xBF\xBD.xml"},
      {"a\tb\nc\rd", "a\tb\nc\rd"},
      {"x\xEF\xBF\xBFy\xEF\xBF\xBE", "x" + r + "y" + r},        // U+FFFF, U+FFFE
      {"\x1b[2J.xml", r + "[2J.xml"},                           // ESC
      {std::string("a\0b\x01\x1f", 5), "a" + r + "b" + r + r},  // NUL and controls
      {"\x7f \xC2\x9B \xEE\x80\x80 \xF4\x8F\xBF\xBF",
       "\x7f \xC2\x9B \xEE\x80\x80 \xF4\x8F\xBF\xBF"},
      {"a\xFF\xED\xA0\x80", "a" + r + r + r + r},  // bytes that are not UTF-8
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    EXPECT_EQ(ComoTextoXml(caso.texto), caso.esperado);
    EXPECT_EQ(EhTextoXml(caso.texto), caso.texto == caso.esperado);
    EXPECT_TRUE(EhTextoXml(ComoTextoXml(caso.texto)));
  }
}

// What a terminal or a list would take as a command or a line break comes
// out as visible text; everything else, a backslash included, as it is.
TEST(TextoUtf8, ControlesVisiveis) {
  const struct {
    std::string texto, esperado;
  } casos[] = {
      {"", ""},
      {"C:\\Notas\\Março\\nota 17.xml", "C:\\Notas\\Março\\nota 17.xml"},
      {"\x1b[2J\x1b]0;título\x07", "\\x1b[2J\\x1b]0;título\\x07"},
      {"a\rb\nc\td", "a\\rb\\nc\\td"},
      {std::string("\0\x01\x1f\x7f", 4), "\\x00\\x01\\x1f\\x7f"},
      {"\xC2\x80\xC2\x9B[2J\xC2\x9F\xC2\xA0",
       "\\u0080\\u009b[2J\\u009f\xC2\xA0"},  // C1; NBSP stays
      {"fdp.\xE2\x80\xAE"
       "exe",
       "fdp.\\u202eexe"},  // RIGHT-TO-LEFT OVERRIDE
      {"\xE2\x80\xAA\xE2\x80\xAC\xE2\x81\xA6\xE2\x81\xA9", "\\u202a\\u202c\\u2066\\u2069"},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9",
       "a\\u2028b\\u2029"},                                   // line and paragraph separators
      {"\xE2\x80\x8F\xE2\x80\xA9x", "\xE2\x80\x8F\\u2029x"},  // RLM is no override
      {"x\xFF\xC3", "x\\xff\\xc3"},                           // bytes that are not UTF-8
      {"ação 😀 \xEF\xBF\xBF", "ação 😀 \xEF\xBF\xBF"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.texto);
    const std::string visivel = ComControlesVisiveis(caso.texto);
    EXPECT_EQ(visivel, caso.esperado);
    EXPECT_EQ(ComControlesVisiveis(visivel), visivel);  // nothing left to escape
  }
}

}  // namespace
}  // namespace tavolux
