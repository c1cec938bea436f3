// Texts made valid UTF-8 before they reach a person: every byte that is not
// part of a well-formed character becomes U+FFFD, the rest is kept.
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

}  // namespace
}  // namespace tavolux
