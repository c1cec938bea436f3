// The sheet "Resumo": the items of the authorised notes grouped by the ICMS
// CST (origin and code together, as the EFD writes it), CFOP and ICMS rate,
// with the value of the operation and the taxes of each group and their sums;
// beside it, the value of the operation by CFOP and a bar chart of it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>

#include "comum/CamposItem.h"
#include "comum/Separadores.h"
#include "report/Dinheiro.h"
#include "report/excel/Excel.h"

namespace tavolux {

class ResumoDosItens {
 public:
  // One item of an authorised note.
  void Acrescentar(const ItemNota& item);
  // Adds the sheet to `pasta`, the sums in the form of `sep`.
  void Escrever(excel::Pasta& pasta, const Separadores& sep) const;

 private:
  // A group: CST, CFOP, and the rate (none sorts first; rates equal by value).
  using Grupo = std::tuple<std::string, std::string, std::optional<double>>;
  struct Somas {
    std::string aliquota;  // the rate as the first item of the group wrote it
    Dinheiro operacao, base, icms, base_st, icms_st, ipi;
  };
  std::map<Grupo, Somas> grupos_;
  std::map<std::string, Dinheiro> por_cfop_;
};

}  // namespace tavolux
