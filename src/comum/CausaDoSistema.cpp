/*
 * Turns an errno number into Portuguese wording through a single switch. It reads neither errno
 * nor any other shared state, so the number may have been saved long before the call. Numbers that
 * come to the same thing for the user share one sentence, and whatever is not listed gets a text
 * that carries the number itself.
 */
#include "comum/CausaDoSistema.h"

#include <cerrno>

namespace tavolux {

std::string CausaDoSistema(int numero) {
  switch (numero) {
    case ENOSPC:
      return "não há espaço livre no disco";
#ifdef EDQUOT  // not in the Windows C library
    case EDQUOT:
      return "a cota de disco foi excedida";
#endif
    case EACCES:
    case EPERM:
      return "permissão negada";
    case EROFS:
      return "o sistema de arquivos é somente leitura";
    case EIO:
      return "erro de entrada e saída no disco";
    case ENOENT:
      return "a pasta não existe";
    case ENOTDIR:
      return "um componente do caminho não é uma pasta";
    case EISDIR:
      return "o destino é uma pasta";
    case ENAMETOOLONG:
      return "o nome é longo demais";
    case EMFILE:
    case ENFILE:
      return "há arquivos abertos demais";
    case ELOOP:
      return "há um laço de links simbólicos";
    case ENXIO:
    case ENODEV:
      return "o dispositivo não existe ou não está disponível";
    // A separate EWOULDBLOCK label would repeat this value there, and a switch with duplicate
    // labels does not compile.
    case EAGAIN:  // EWOULDBLOCK on Linux
      return "o recurso está temporariamente indisponível";
    case EFBIG:
    case EOVERFLOW:
      return "o arquivo é grande demais";
    case ETXTBSY:
    case EBUSY:
      return "o arquivo está em uso";
    case ENOMEM:
      return "memória insuficiente";
    case EINTR:
      return "a operação foi interrompida";
    case EINVAL:
      return "operação inválida para este arquivo";
    case EBADF:
      return "o arquivo não está aberto para esta operação";
#ifdef ESTALE  // not in the Windows C library
    case ESTALE:
#endif
    // ESTALE, where it exists, falls through to this text; this label stays outside the #ifdef so
    // the return below keeps a case without it.
    case ENOTCONN:
      return "o sistema de arquivos de rede não está mais disponível";
    case ETIMEDOUT:
      return "o tempo de espera se esgotou";
    case EOPNOTSUPP:
      return "operação não suportada por este sistema de arquivos";
    case EXDEV:
      return "a origem e o destino estão em sistemas de arquivos diferentes";
    default:
      return "erro do sistema número " + std::to_string(numero);
  }
}

}  // namespace tavolux
