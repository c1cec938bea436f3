// The causes of system errors are Portuguese for every number, the ones a
// file open or read gives included.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "comum/CausaDoSistema.h"

namespace tavolux {
namespace {

TEST(CausaDoSistema, CausasDeAbrirELerUmArquivo) {
  const struct {
    int numero;
    const char* causa;
  } casos[] = {
      {ELOOP, "há um laço de links simbólicos"},
      {EACCES, "permissão negada"},
      {ENXIO, "o dispositivo não existe ou não está disponível"},
      {EAGAIN, "o recurso está temporariamente indisponível"},
      {EFBIG, "o arquivo é grande demais"},
      {ENOSPC, "não há espaço livre no disco"},
      {9999, "erro do sistema número 9999"},
  };
  for (const auto& caso : casos) EXPECT_EQ(CausaDoSistema(caso.numero), caso.causa) << caso.numero;
}

TEST(CausaDoSistema, NuncaOTextoEmInglesDaBibliotecaC) {
  for (int numero = 1; numero < 134; ++numero) {
    const std::string causa = CausaDoSistema(numero);
    EXPECT_FALSE(causa.empty()) << numero;
    EXPECT_NE(causa, std::strerror(numero)) << numero;
  }
}

}  // namespace
}  // namespace tavolux
