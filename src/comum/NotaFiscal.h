// What the system keeps of one note: the texts of its facts (CamposNota.h),
// each the document's text unchanged (an absent element is empty text), plus
// the situation code of the store row it was read from.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "comum/CamposNota.h"

namespace tavolux {

struct NotaFiscal {
  // Valores[i] is the text of kCamposNota[i].
  std::array<std::string, kQuantidadeCamposNota> Valores;
  // "A", "C", "AC" or "D"; filled by the cancelled and denied reads only.
  std::string Situacao;
  // The note carries the tax reform's totals (total/IBSCBSTot or
  // total/ISTot), even when every value is zero.
  bool TemReforma = false;

  std::string& operator[](std::size_t campo) { return Valores[campo]; }
  const std::string& operator[](std::size_t campo) const { return Valores[campo]; }
};

}  // namespace tavolux
