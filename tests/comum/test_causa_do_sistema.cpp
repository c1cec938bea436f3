// The causes of system errors are Portuguese for every number, the ones a
// file open or read gives included; so are the descriptions of the
// exceptions the standard library throws.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ios>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "comum/CausaDoSistema.h"
#include "comum/DescricaoDoErro.h"
#include "comum/Erro.h"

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

// What a caught exception says to a user: the program's own text as it is,
// the standard library's by a Portuguese cause, never by its what().
TEST(DescricaoDoErro, NuncaOTextoDaBibliotecaPadrao) {
  const auto descrever = [](auto&& lancar) {
    try {
      lancar();
    } catch (const std::exception& e) {
      return std::make_pair(DescricaoDoErro(e), ErroDoPrograma(e));
    }
    return std::make_pair(std::string("nada foi lançado"), false);
  };
  struct Caso {
    const char* nome;
    std::function<void()> lancar;
    std::string descricao;
    bool do_programa;
  };
  const std::vector<Caso> casos = {
      {"Erro", [] { throw Erro("O arquivo \"a.xml\" está vazio."); },
       "O arquivo \"a.xml\" está vazio.", true},
      {"bad_alloc", [] { throw std::bad_alloc(); }, "memória insuficiente", false},
      {"bad_array_new_length", [] { throw std::bad_array_new_length(); }, "memória insuficiente",
       false},
      {"length_error", [] { std::string().resize(std::string().max_size() + 1); },
       "memória insuficiente", false},
      {"system_error", [] { throw std::system_error(EAGAIN, std::generic_category(), "thread"); },
       "o recurso está temporariamente indisponível", false},
      {"filesystem_error",
       [] {
         throw std::filesystem::filesystem_error("x",
                                                 std::error_code(EACCES, std::system_category()));
       },
       "permissão negada", false},
      {"future_error", [] { throw std::system_error(std::make_error_code(std::io_errc::stream)); },
       "erro interno do programa", false},
      {"runtime_error", [] { throw std::runtime_error("something went wrong"); },
       "erro interno do programa", false},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(descrever(caso.lancar), std::make_pair(caso.descricao, caso.do_programa))
        << caso.nome;
  }
}

}  // namespace
}  // namespace tavolux
