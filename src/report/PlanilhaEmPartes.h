// A sheet that may hold more rows than a sheet takes: it goes on in
// "Nome (2)", "Nome (3)"... each part a sheet of its own with the header row,
// the rows in the same order.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "report/PlanilhaSimples.h"
#include "report/excel/Excel.h"

namespace tavolux {

class PlanilhaEmPartes {
 public:
  // Adds the first part, "nome", to `pasta`. `colunas` must outlive it;
  // `grande` as PlanilhaSimples says.
  PlanilhaEmPartes(excel::Pasta& pasta, std::string nome, std::span<const ColunaSimples> colunas,
                   bool grande);

  // The part the next `linhas` rows go to: the current one, or a new one
  // when they do not fit beneath its last row.
  PlanilhaSimples& Parte(int linhas = 1);

  // The rows a part takes beneath its header.
  static constexpr int kLinhasPorFolha = excel::kMaxLinhas - 1;
  void LimitarLinhasParaTeste(int linhas) { limite_ = linhas; }

 private:
  excel::Pasta& pasta_;
  std::string nome_;
  std::span<const ColunaSimples> colunas_;
  bool grande_;
  std::optional<PlanilhaSimples> atual_;
  int partes_ = 0;
  int limite_ = excel::kMaxLinhas;  // the last row a part takes
};

}  // namespace tavolux
