/*
 * Carries one logical sheet over as many PlanilhaSimples as its rows need, opening the first at
 * once.
 */
#include "report/PlanilhaEmPartes.h"

#include <utility>

namespace tavolux {

PlanilhaEmPartes::PlanilhaEmPartes(excel::Pasta& pasta, std::string nome,
                                   std::span<const ColunaSimples> colunas, bool grande)
    : pasta_(pasta), nome_(std::move(nome)), colunas_(colunas), grande_(grande) {
  Parte();
}

PlanilhaSimples& PlanilhaEmPartes::Parte(int linhas) {
  // With a limit of 10 and next row 9, two rows fit (9 + 2 - 1 = 10); three open a new part.
  if (!atual_ || atual_->Linha() + linhas - 1 > limite_) {
    ++partes_;
    const std::string nome = partes_ == 1 ? nome_ : nome_ + " (" + std::to_string(partes_) + ")";
    atual_.emplace(pasta_, nome, colunas_, grande_);
  }
  return *atual_;
}

}  // namespace tavolux
