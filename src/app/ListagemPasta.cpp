#include "app/ListagemPasta.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace tavolux {

namespace {

unsigned char MaiusculaAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

bool TerminaEmXml(const std::string& nome) {
  if (nome.size() < 4) return false;
  static constexpr char sufixo[] = ".XML";
  for (std::size_t i = 0; i < 4; ++i) {
    if (MaiusculaAscii(static_cast<unsigned char>(nome[nome.size() - 4 + i])) !=
        static_cast<unsigned char>(sufixo[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool AntesNaOrdemNTFS(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = MaiusculaAscii(static_cast<unsigned char>(a[i]));
    const unsigned char y = MaiusculaAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

std::vector<std::string> ListarXML(const std::string& pasta) {
  std::vector<std::string> nomes;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(pasta.c_str()), closedir);
  if (!dir) return nomes;
  while (const dirent* entrada = readdir(dir.get())) {
    const std::string nome = entrada->d_name;
    // Every entry counts, hidden ones and folders alike; "." and ".." never
    // end in ".xml".
    if (TerminaEmXml(nome)) nomes.push_back(nome);
  }
  std::sort(nomes.begin(), nomes.end(), AntesNaOrdemNTFS);
  return nomes;
}

std::string PastaDoExecutavel() {
  char caminho[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", caminho, sizeof caminho - 1);
  if (n <= 0) return "./";
  std::string texto(caminho, static_cast<std::size_t>(n));
  return texto.substr(0, texto.rfind('/') + 1);
}

}  // namespace tavolux
