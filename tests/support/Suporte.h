// Helpers shared by the tests: temporary folders, a fresh store made as the
// build makes it, and the paths of the corpus and of the test data.
#pragma once

#include <filesystem>
#include <string>

namespace tavolux::testes {

// A new empty folder under the system's temporary folder, removed with the
// object.
class PastaTemporaria {
 public:
  PastaTemporaria();
  ~PastaTemporaria();
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;
  const std::filesystem::path& Caminho() const { return caminho_; }
  // Caminho() / nome as text.
  std::string operator/(const std::string& nome) const { return (caminho_ / nome).string(); }

 private:
  std::filesystem::path caminho_;
};

// Creates `caminho` (and its folder) with the table NotasXML, replacing a
// file already there.
void CriarBancoDeTeste(const std::string& caminho);

// Writes `conteudo` to `caminho` as it is.
void GravarArquivo(const std::string& caminho, const std::string& conteudo);

// Runs `comando` with the shell; returns what it wrote on stdout and puts its
// exit status in `status` (-1 when it did not exit normally).
std::string ExecutarComando(const std::string& comando, int& status);

// The bytes of the file at `caminho` ("" when it cannot be read).
std::string LerArquivo(const std::string& caminho);

std::string CaminhoCorpus();  // shared/corpus
std::string CaminhoDados();   // tests/data

}  // namespace tavolux::testes
