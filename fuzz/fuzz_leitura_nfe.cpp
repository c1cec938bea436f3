// Fuzz target: any bytes as one or more XML documents (separated by NUL
// bytes, which no XML text may hold) through the XML loader and the NF-e
// reader (items included) into a real store on a temporary database, as the
// run's per-document step does. The errors the program reports to the user (Erro,
// with a message that is valid UTF-8) are the sound way out; anything else
// that escapes, a crash, a sanitizer report or a broken promise of the
// loader (a text read with a character XML forbids among them) aborts.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/RegistroNoBanco.h"
#include "comum/Erro.h"
#include "comum/TextoUtf8.h"
#include "nfe/LeitorNFe.h"
#include "nfe/xml/DocumentoXML.h"
#include "store/BancoNotas.h"
#include "store/CriarBanco.h"

namespace {

using namespace tavolux;

// A broken promise: says which, then aborts so the fuzzer keeps the input.
[[noreturn]] void Violacao(const char* promessa) {
  std::fprintf(stderr, "violação: %s\n", promessa);
  std::abort();
}

// The temporary folder with the store, removed when the fuzzer exits.
std::string g_pasta;

void RemoverPasta() {
  std::error_code ec;
  if (!g_pasta.empty()) std::filesystem::remove_all(g_pasta, ec);
}

struct Ambiente {
  Ambiente() {
    std::string modelo = (std::filesystem::temp_directory_path() / "tavolux-fuzz-XXXXXX").string();
    if (mkdtemp(modelo.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    g_pasta = modelo;
    std::atexit(RemoverPasta);
    const std::string banco = g_pasta + "/database.sqlite";
    CriarBanco(banco);
    Banco.CaminhoBanco = banco;
    Banco.ConectarBanco();
  }
  BancoNotas Banco;
  xml::DocumentoXML Documento;
};

Ambiente& ObterAmbiente() {
  static Ambiente* ambiente = new Ambiente();  // lives until exit, like the program's
  return *ambiente;
}

void LerUmDocumento(Ambiente& a, std::string_view texto) {
  a.Banco.IniciarLote();
  try {
    a.Documento.CarregarTexto(texto);
  } catch (const Erro& e) {
    // A refused text leaves no document behind, and its message can be
    // shown as it is.
    if (a.Documento.Raiz()) Violacao("uma carga recusada deixou uma raiz");
    if (!EhUtf8Valido(e.what())) Violacao("mensagem de erro que não é UTF-8 válido");
    a.Banco.ConcluirLote();
    return;
  }
  try {
    const ConteudoNFe conteudo = LerXML(a.Documento);
    // Reading changes nothing: a second reading finds the same.
    const ConteudoNFe outra = LerXML(a.Documento);
    if (outra.Nota.Valores != conteudo.Nota.Valores ||
        outra.Itens.size() != conteudo.Itens.size() ||
        outra.Cancelamentos != conteudo.Cancelamentos ||
        outra.Eventos.size() != conteudo.Eventos.size()) {
      Violacao("duas leituras do mesmo documento deram resultados diferentes");
    }
    for (const std::string& chave : conteudo.Cancelamentos) {
      if (chave.empty()) Violacao("cancelamento sem chave");
    }
    // The loader lets through no character XML forbids, raw or as a
    // reference: every text the reader takes can go to a cell as it is.
    const auto xml_valido = [](const std::string& t) {
      if (!EhTextoXml(t)) Violacao("texto lido com caractere que o XML não permite");
    };
    for (const std::string& t : conteudo.Nota.Valores) xml_valido(t);
    for (const ItemNota& item : conteudo.Itens) {
      for (const std::string& t : item.Valores) xml_valido(t);
    }
    for (const EventoNFe& e : conteudo.Eventos) {
      for (const std::string* t :
           {&e.Chave, &e.Tipo, &e.Descricao, &e.Sequencia, &e.Data, &e.Protocolo, &e.Status,
            &e.Motivo, &e.Texto, &e.ChaveSubstituta}) {
        xml_valido(*t);
      }
    }
    RegistrarNoBanco(a.Banco, conteudo);
  } catch (const Erro& e) {
    if (!EhUtf8Valido(e.what())) Violacao("mensagem de erro que não é UTF-8 válido");
  }
  a.Banco.ConcluirLote();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  Ambiente& a = ObterAmbiente();
  // Each input starts from an empty table, so an input's outcome never
  // depends on the ones before it.
  a.Banco.LimparNotas();
  const std::string_view tudo(reinterpret_cast<const char*>(dados), tamanho);
  std::size_t inicio = 0;
  for (int documentos = 0; documentos < 4 && inicio <= tudo.size(); ++documentos) {
    const std::size_t fim = std::min(tudo.find('\0', inicio), tudo.size());
    LerUmDocumento(a, tudo.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return 0;
}
