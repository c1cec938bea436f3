#include "comum/DescricaoDoErro.h"

#include <new>
#include <stdexcept>
#include <system_error>

#include "comum/CausaDoSistema.h"
#include "comum/Erro.h"

namespace tavolux {

bool ErroDoPrograma(const std::exception& e) { return dynamic_cast<const Erro*>(&e) != nullptr; }

std::string DescricaoDoErro(const std::exception& e) {
  if (ErroDoPrograma(e)) return e.what();
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "memória insuficiente";
  // A string or a vector asked to grow past what it can hold: an allocation
  // no memory could give.
  if (dynamic_cast<const std::length_error*>(&e) != nullptr) return "memória insuficiente";
  if (const auto* sistema = dynamic_cast<const std::system_error*>(&e)) {
    // The errno a code stands for (a Windows error number too, where the
    // library knows one).
    const std::error_condition condicao = sistema->code().default_error_condition();
    if (condicao.category() == std::generic_category()) return CausaDoSistema(condicao.value());
  }
  return "erro interno do programa";
}

}  // namespace tavolux
