// Writes the seeds of fuzz_arquivo_compactado into the folder given: small
// archives of every kind the listing reads and refuses (ZIP with folders,
// a nested archive and a CP850 name, 7z, RAR, an encrypted ZIP, zeros past
// the member limit, unsafe paths), made by the tests' archive writers.
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/CompactadosDeTeste.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "uso: sementes_compactados PASTA\n");
    return 2;
  }
  using tavolux::testes::MembroDeTeste;
  namespace t = tavolux::testes;
  const std::string nota =
      "<?xml version=\"1.0\"?><nfeProc><NFe><infNFe Id=\"a\"/></NFe></nfeProc>";
  const std::string interno = t::MontarZip({{"n.xml", nota}, {"p/q.xml", nota}});
  const std::vector<std::pair<std::string, std::string>> sementes = {
      {"pastas.zip", t::MontarZip({{"a/b.xml", nota},
                                   {"a\\c.xml", "<x/>"},
                                   {"interno.zip", interno},
                                   {"Mar\x87o.xml", nota, false},
                                   {"leia.txt", "texto", true, false}})},
      {"guardado.zip", t::MontarZip({{"s.xml", nota, true, false}})},
      {"solido.7z", t::Montar7z({{"a.xml", nota}, {"b/c.xml", nota}, {"d.zip", interno}})},
      {"velho.rar", t::MontarRar({{"r.xml", nota},
                                  {"pasta\\s.xml", "<s/>", false},
                                  {"senha.xml", "x", true, true, true}})},
      {"senha.zip", t::ZipProtegido({{"x.xml", nota}}, "senha")},
      {"zeros.zip", t::ZipDeZeros("z.xml", 2u << 20)},
      {"caminhos.zip", t::MontarZip({{"../x.xml", nota}, {"/y.xml", nota}, {"C:z.xml", nota}})},
  };
  for (const auto& [nome, bytes] : sementes) {
    std::ofstream saida(std::string(argv[1]) + "/" + nome, std::ios::binary);
    saida << bytes;
    if (!saida) {
      std::perror(nome.c_str());
      return 1;
    }
  }
  return 0;
}
