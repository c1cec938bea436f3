// What a caught exception says, in words a user may read. The program's own
// errors (Erro) carry Portuguese text naming what failed; the standard
// library's exceptions carry English or a type name ("std::bad_alloc",
// "basic_string::_M_create", "Resource temporarily unavailable"), which never
// reach the user as they are.
#pragma once

#include <exception>
#include <string>

namespace tavolux {

// An Erro's text as it is; for the standard library's exceptions a
// Portuguese cause: "memória insuficiente" for std::bad_alloc (and a string
// asked to grow past its limit), the system's cause (CausaDoSistema) for a
// std::system_error that stands for an errno, and "erro interno do
// programa" for anything else.
std::string DescricaoDoErro(const std::exception& e);

// True when `e` is one of the program's own errors, whose text names what
// failed; false for the standard library's, which name nothing.
bool ErroDoPrograma(const std::exception& e);

}  // namespace tavolux
