// Fuzz target: any bytes as an archive the user chose (libarchive tells ZIP,
// 7z and RAR apart by their content, whatever the name), listed and every
// member read as the run reads them, nested archives included; then the
// first member again, from a reader already past it. Limits are lower than
// the program's (1 MB a member, 8 MB an archive) so each input stays fast;
// the code that enforces them is the same. Besides crashes and sanitizer
// reports it checks the listing's promises: every message is valid UTF-8
// and names its entry, a refused entry reads as its own message, a member's
// bytes never pass the member limit, and nothing but the chosen file is
// left in its folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/LeituraDeMembros.h"
#include "app/Listagem.h"
#include "comum/TextoUtf8.h"

namespace {

using namespace tavolux;

// A broken promise: says which, then aborts so the fuzzer keeps the input.
[[noreturn]] void Violacao(const char* promessa) {
  std::fprintf(stderr, "violação: %s\n", promessa);
  std::abort();
}

// The temporary folder the input is written to, removed when the fuzzer
// exits.
std::string g_pasta;

void RemoverPasta() {
  std::error_code ec;
  if (!g_pasta.empty()) std::filesystem::remove_all(g_pasta, ec);
}

const std::string& Pasta() {
  if (g_pasta.empty()) {
    std::string modelo =
        (std::filesystem::temp_directory_path() / "tavolux-fuzz-compactado-XXXXXX").string();
    if (mkdtemp(modelo.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    g_pasta = modelo;
    std::atexit(RemoverPasta);
  }
  return g_pasta;
}

void ConferirMensagem(const std::string& mensagem, const std::string& nome) {
  if (!EhUtf8Valido(mensagem)) Violacao("mensagem que não é UTF-8 válido");
  // The entry's name is quoted in its message (names are shown as valid
  // UTF-8, so only a valid one is looked for).
  if (EhUtf8Valido(nome) && mensagem.find(nome) == std::string::npos &&
      mensagem.find("O membro nº ") == std::string::npos) {
    Violacao("mensagem que não nomeia a entrada");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  const std::string arquivo = Pasta() + "/entrada.zip";
  {
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    saida.write(reinterpret_cast<const char*>(dados), static_cast<std::streamsize>(tamanho));
  }
  LimitesDaListagem limites;
  limites.PorMembro = 1024 * 1024;
  limites.PorArquivo = 8 * 1024 * 1024;
  const Listagem listagem = ListarDocumentos(arquivo, false, limites);
  LeituraDeMembros leitura(listagem);
  std::size_t primeiro = listagem.Entradas.size();
  for (std::size_t i = 0; i < listagem.Entradas.size(); ++i) {
    const EntradaListada& entrada = listagem.Entradas[i];
    if (!EhUtf8Valido(entrada.Nome)) Violacao("nome de entrada que não é UTF-8 válido");
    if (entrada.Leitura == EntradaListada::Tipo::Arquivo)
      Violacao("arquivo em disco num compactado");
    const ConteudoDoMembro conteudo = leitura.Ler(i);
    if (entrada.Leitura == EntradaListada::Tipo::Recusada) {
      if (!conteudo.Falhou || conteudo.Erro != entrada.Erro) {
        Violacao("entrada recusada lida de outro jeito");
      }
      if (!entrada.Erro.empty()) ConferirMensagem(entrada.Erro, entrada.Nome);
      continue;
    }
    if (conteudo.Falhou) {
      if (!conteudo.Erro.empty()) ConferirMensagem(conteudo.Erro, entrada.Nome);
      continue;
    }
    if (conteudo.Bytes.size() > static_cast<std::size_t>(limites.PorMembro)) {
      Violacao("membro maior que o limite");
    }
    if (primeiro == listagem.Entradas.size()) primeiro = i;
  }
  // Read again, the first member comes from the archive's start.
  if (primeiro < listagem.Entradas.size()) {
    const ConteudoDoMembro de_novo = leitura.Ler(primeiro);
    if (!de_novo.Falhou && de_novo.Bytes.size() > static_cast<std::size_t>(limites.PorMembro)) {
      Violacao("membro maior que o limite");
    }
  }
  std::size_t na_pasta = 0;
  for (const auto& e : std::filesystem::directory_iterator(Pasta())) {
    (void)e;
    ++na_pasta;
  }
  if (na_pasta != 1) Violacao("algo foi gravado na pasta do arquivo compactado");
  return 0;
}
