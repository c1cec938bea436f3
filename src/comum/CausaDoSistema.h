// The cause behind a system error number (errno), in Portuguese words a user
// can act on, for the messages that name a file the program could not open,
// read or write.
#pragma once

#include <string>

namespace tavolux {

// "permissão negada" for EACCES, "há um laço de links simbólicos" for ELOOP,
// and so on for every number an open, read, write or rename can give; any
// other number is named by its value ("erro do sistema número 123"), never by
// the C library's English text.
std::string CausaDoSistema(int numero);

}  // namespace tavolux
