// GerarPasta: a folder of generated documents, planned so that every kind
// of file a company keeps appears, in the order the extraction lists them.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gerador/Escrita.h"
#include "gerador/GeradorNFe.h"

namespace tavolux::gerador {
namespace {

// How many files of each kind.
struct Plano {
  int Autorizadas = 0, Denegadas = 0, SemProtocolo = 0, CanceladasAntes = 0, CanceladasDepois = 0,
      Cartas = 0, Lixo = 0;
};

// Without the mix every file is an authorised note; with it every special
// kind appears at least once when there is room.
Plano Planejar(int quantidade, bool mistura) {
  Plano p;
  if (mistura) {
    int resta = quantidade - 2;  // room kept for one NF-e and one NFC-e
    auto reservar = [&](int& tipo, int desejado) {
      tipo = std::max(0, std::min(desejado, resta));
      resta -= tipo;
    };
    reservar(p.CanceladasAntes, std::max(1, quantidade * 4 / 100));
    reservar(p.Denegadas, std::max(1, quantidade * 3 / 100));
    reservar(p.SemProtocolo, std::max(1, quantidade * 5 / 100));
    reservar(p.CanceladasDepois, std::max(1, quantidade * 4 / 100));
    reservar(p.Lixo, 1);
    reservar(p.Cartas, std::max(1, quantidade / 100));
  }
  p.Autorizadas = quantidade - p.CanceladasAntes - p.CanceladasDepois - p.Cartas - p.Denegadas -
                  p.SemProtocolo - p.Lixo;
  // Every event needs a note of its own: in a small folder some events give
  // way to notes.
  for (int* tipo : {&p.Cartas, &p.CanceladasDepois, &p.CanceladasAntes}) {
    while (*tipo > 0 && p.CanceladasAntes + p.CanceladasDepois + p.Cartas > p.Autorizadas) {
      --*tipo;
      ++p.Autorizadas;
    }
  }
  return p;
}

void GravarArquivo(const std::filesystem::path& caminho, const std::string& conteudo) {
  std::FILE* f = std::fopen(caminho.c_str(), "wb");
  if (!f) throw std::runtime_error("Não foi possível criar o arquivo " + caminho.string());
  const bool escrito = std::fwrite(conteudo.data(), 1, conteudo.size(), f) == conteudo.size();
  if (std::fclose(f) != 0 || !escrito) {
    throw std::runtime_error("Não foi possível gravar o arquivo " + caminho.string());
  }
}

// The folder being written and what was written into it.
struct Gravacao {
  std::filesystem::path Raiz;
  ResumoPasta Resumo;

  void Gravar(const std::string& arquivo, const std::string& conteudo) {
    GravarArquivo(Raiz / arquivo, conteudo);
    Resumo.Arquivos.push_back(arquivo);
  }
};

// Authorised notes first, keeping their keys for the events (a third of them
// are NFC-e), then denied notes and notes without protocol.
std::vector<std::string> GravarNotas(GeradorNFe& gerador, const Plano& plano, Gravacao& g) {
  std::vector<std::string> chaves;
  NotaGerada nota;
  for (int i = 0; i < plano.Autorizadas; ++i) {
    const bool nfce = i % 3 == 1;
    const std::string xml = gerador.GerarNota(
        nfce ? TipoDocumento::NFCeAutorizada : TipoDocumento::NFeAutorizada, &nota);
    g.Gravar(nota.Chave + "-nfe.xml", xml);
    chaves.push_back(nota.Chave);
    ++g.Resumo.Notas;
  }
  for (int i = 0; i < plano.Denegadas; ++i) {
    const std::string xml = gerador.GerarNota(TipoDocumento::Denegada, &nota);
    g.Gravar(nota.Chave + "-nfe.xml", xml);
    ++g.Resumo.Notas;
    ++g.Resumo.Denegadas;
  }
  for (int i = 0; i < plano.SemProtocolo; ++i) {
    const std::string xml = gerador.GerarNota(TipoDocumento::NFeSemProtocolo, &nota);
    g.Gravar(nota.Chave + "-nfe.xml", xml);
    ++g.Resumo.Notas;
  }
  return chaves;
}

// Each event names a different authorised note, drawn from the plan's own
// sequence. Named as most emitters save them,
// "110111<key>01-procEventoNFe.xml" lists before every note, and
// "<key>-procEventoNFe.xml" lists right after its own note.
void GravarEventos(GeradorNFe& gerador, const Plano& plano, std::uint64_t semente,
                   std::vector<std::string>& chaves, Gravacao& g) {
  // The plan's sequence is its own, so the documents do not depend on how
  // the events were assigned.
  std::uint64_t estado_plano = semente ^ 0x5DEECE66DULL;
  std::string nada;
  Escrita sorteio(estado_plano, nada);
  std::size_t livres = chaves.size();
  auto sortear_chave = [&]() {
    const auto j =
        static_cast<std::size_t>(sorteio.Entre(0, static_cast<std::int64_t>(livres) - 1));
    std::swap(chaves[j], chaves[--livres]);
    return chaves[livres];
  };
  for (int i = 0; i < plano.CanceladasAntes + plano.CanceladasDepois; ++i) {
    const std::string chave = sortear_chave();
    const bool antes = i < plano.CanceladasAntes;
    g.Gravar(antes ? "110111" + chave + "01-procEventoNFe.xml" : chave + "-procEventoNFe.xml",
             gerador.GerarCancelamento(chave));
    ++g.Resumo.Canceladas;
    if (antes) ++g.Resumo.CanceladasAntes;
  }
  for (int i = 0; i < plano.Cartas; ++i) {
    const std::string chave = sortear_chave();
    g.Gravar(chave + "-procEventoNFe.xml", gerador.GerarOutroEvento(chave));
    ++g.Resumo.Eventos;
  }
}

}  // namespace

ResumoPasta GerarPasta(const std::string& pasta, int quantidade, std::uint64_t semente,
                       bool mistura, const OpcoesGerador& opcoes) {
  Gravacao g{pasta, {}};
  std::error_code erro;
  std::filesystem::create_directories(g.Raiz, erro);
  if (erro) {
    throw std::runtime_error("Não foi possível criar a pasta " + pasta + ": " + erro.message());
  }
  if (quantidade <= 0) return g.Resumo;

  const Plano plano = Planejar(quantidade, mistura);
  GeradorNFe gerador(semente, opcoes);
  std::vector<std::string> chaves = GravarNotas(gerador, plano, g);
  GravarEventos(gerador, plano, semente, chaves, g);
  for (int i = 0; i < plano.Lixo; ++i) {
    g.Gravar("relatorio-de-vendas.xml",
             "Relatório de vendas do mês\r\nArquivo exportado pelo caixa; não é um "
             "documento fiscal.\r\n");
    ++g.Resumo.Lixo;
  }
  return g.Resumo;
}

}  // namespace tavolux::gerador
