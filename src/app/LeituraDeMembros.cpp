// The reading of archive members for the run's reading threads (see
// LeituraDeMembros in Listagem.h).
//
// Each group (an archive named in a folder with the archives nested in it)
// is read under its own lock, one unit at a time, in listing order: a
// unit's outcome (its bytes, or why there are none) is decided when it is
// produced, so the limits count the same members whatever thread asks
// first. Each archive of the group has one libarchive reader, moved forward
// header by header; members passed on the way that the listing wants soon
// are decompressed and kept, and a member already passed is found by
// reading the archive again from its start.
#include <algorithm>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "app/ArquivoCompactado.h"
#include "app/EstadoDaListagem.h"
#include "app/Listagem.h"

namespace tavolux {

namespace msg = mensagens_listagem;

namespace {

// A member's bytes as decompressed, or why there are none.
struct Obtido {
  PassoCompactado Passo = PassoCompactado::Ok;
  std::string Bytes;
  std::int64_t Tamanho = 0;  // bytes decompressed (limit + 1 for one too large)
  bool Grande = false;       // larger than the limit; Bytes is empty
  FalhaCompactado Falha = FalhaCompactado::Nenhuma;
  int Erro = 0;
  bool Mudou = false;  // the archive no longer holds what was listed
};

// What was decided for a unit when it was produced.
struct Decisao {
  bool Ok = false;
  std::string Erro;  // when not Ok: the message, or empty for a unit skipped
};

}  // namespace

struct LeituraDeMembros::Grupo {
  struct Fonte {
    std::unique_ptr<LeitorCompactado> Leitor;
    MembroCompactado Atual;                     // the header the reader stands on
    bool DadosLidos = false;                    // its data was read
    std::shared_ptr<const std::string> Bytes;   // a nested archive, while needed
    bool Falhou = false;                        // nothing more is read from it
    std::vector<std::size_t> UnidadeDoOrdinal;  // header position -> unit, or kNenhum
    std::size_t Ultima = 0;                     // its last unit (nested ones' included)
  };

  Grupo(const GrupoDaListagem& dados, const LimitesDaListagem& limites,
        const std::vector<EntradaListada>& entradas)
      : Dados(dados),
        Limites(limites),
        Entradas(entradas),
        Fontes(dados.Fontes.size()),
        Decisoes(dados.Unidades.size()) {
    for (std::size_t f = 0; f < dados.Fontes.size(); ++f) {
      Fontes[f].UnidadeDoOrdinal.assign(dados.Fontes[f].Cabecalhos, kNenhum);
    }
    for (std::size_t u = 0; u < dados.Unidades.size(); ++u) {
      const UnidadeDaListagem& unidade = dados.Unidades[u];
      Fontes[unidade.Fonte].UnidadeDoOrdinal[unidade.Ordinal] = u;
      for (std::size_t f = unidade.Fonte; f != kNenhum; f = dados.Fontes[f].Pai) {
        Fontes[f].Ultima = std::max(Fontes[f].Ultima, u);
      }
    }
  }

  const GrupoDaListagem& Dados;
  const LimitesDaListagem& Limites;
  const std::vector<EntradaListada>& Entradas;
  std::mutex Mutex;
  std::vector<Fonte> Fontes;
  std::vector<Decisao> Decisoes;
  std::size_t Produzidas = 0;       // units decided, from the first
  std::int64_t Descompactados = 0;  // bytes counted against the group's limit
  bool Cortado = false;             // the rest of the group is skipped
  // A nested archive's message, for the next entry (its first).
  std::function<std::string(const std::string&)> Pendente;
  std::unordered_map<std::size_t, Obtido> Guardados;  // unit -> bytes not yet taken
  std::size_t BytesAdiantados = 0;                    // of the kept units not yet produced

  bool Morta(std::size_t fonte) const {
    for (std::size_t f = fonte; f != kNenhum; f = Dados.Fontes[f].Pai) {
      if (Fontes[f].Falhou) return true;
    }
    return false;
  }

  // Member `ordinal` of archive `fonte`, decompressed up to the limit.
  // `adiantar`: keep the members passed on the way that come soon after
  // the units produced.
  Obtido Buscar(std::size_t fonte, std::size_t ordinal, bool adiantar) {
    Obtido obtido;
    Fonte& f = Fontes[fonte];
    const auto limite = static_cast<std::size_t>(Limites.PorMembro);
    const bool passou = f.Leitor && (f.Leitor->Lidos() > ordinal + 1 ||
                                     (f.Leitor->Lidos() == ordinal + 1 && f.DadosLidos));
    if (!f.Leitor || passou) {
      if (!Abrir(fonte, obtido)) return obtido;
    }
    LeitorCompactado& leitor = *Fontes[fonte].Leitor;
    while (leitor.Lidos() < ordinal + 1) {
      const PassoCompactado passo = leitor.Proximo(Fontes[fonte].Atual);
      Fontes[fonte].DadosLidos = false;
      if (passo != PassoCompactado::Ok) {
        obtido.Passo = PassoCompactado::FalhaDoArquivo;
        obtido.Mudou = passo == PassoCompactado::Fim;
        obtido.Falha = leitor.Falha();
        obtido.Erro = leitor.Erro();
        return obtido;
      }
      const std::size_t j = leitor.Lidos() - 1;
      if (j == ordinal || !adiantar) continue;
      const std::size_t u = Fontes[fonte].UnidadeDoOrdinal[j];
      if (u == kNenhum || u <= Produzidas || u >= Produzidas + kJanela || Guardados.count(u) != 0 ||
          BytesAdiantados >= kBytesGuardados ||
          Fontes[fonte].Atual.Caminho != Dados.Unidades[u].CaminhoNoArquivo) {
        continue;
      }
      Obtido adiantado = LerAtual(leitor, limite);
      Fontes[fonte].DadosLidos = true;
      if (adiantado.Passo == PassoCompactado::FalhaDoArquivo) return adiantado;
      BytesAdiantados += adiantado.Bytes.size();
      Guardados.emplace(u, std::move(adiantado));
    }
    // The archive on disk may have been replaced since it was listed.
    const std::size_t esperada = Fontes[fonte].UnidadeDoOrdinal[ordinal];
    if (esperada != kNenhum &&
        Fontes[fonte].Atual.Caminho != Dados.Unidades[esperada].CaminhoNoArquivo) {
      obtido.Passo = PassoCompactado::FalhaDoArquivo;
      obtido.Mudou = true;
      return obtido;
    }
    obtido = LerAtual(leitor, limite);
    Fontes[fonte].DadosLidos = true;
    return obtido;
  }

  static Obtido LerAtual(LeitorCompactado& leitor, std::size_t limite) {
    Obtido obtido;
    obtido.Passo = leitor.Ler(obtido.Bytes, limite);
    obtido.Falha = leitor.Falha();
    obtido.Erro = leitor.Erro();
    obtido.Tamanho = static_cast<std::int64_t>(obtido.Bytes.size());
    if (obtido.Bytes.size() > limite) {
      obtido.Grande = true;
      std::string().swap(obtido.Bytes);
    }
    return obtido;
  }

  // A new reader at the start of archive `fonte`; false, with `obtido`
  // saying why, when it cannot be opened.
  bool Abrir(std::size_t fonte, Obtido& obtido) {
    Fonte& f = Fontes[fonte];
    f.Leitor = std::make_unique<LeitorCompactado>();
    f.DadosLidos = false;
    const FonteDaListagem& dados = Dados.Fontes[fonte];
    PassoCompactado passo = PassoCompactado::Ok;
    if (dados.Pai == kNenhum) {
      passo = f.Leitor->AbrirArquivo(dados.Caminho);
    } else {
      if (!f.Bytes) {
        // Released already, or never produced here: read from its parent
        // again (not counted twice).
        Obtido pai = Buscar(dados.Pai, dados.OrdinalNoPai, false);
        if (pai.Passo != PassoCompactado::Ok || pai.Grande) {
          obtido = std::move(pai);
          obtido.Passo = PassoCompactado::FalhaDoArquivo;
          obtido.Mudou = obtido.Falha == FalhaCompactado::Nenhuma;
          return false;
        }
        Fontes[fonte].Bytes = std::make_shared<const std::string>(std::move(pai.Bytes));
      }
      passo = Fontes[fonte].Leitor->AbrirBytes(Fontes[fonte].Bytes);
    }
    if (passo != PassoCompactado::Ok) {
      obtido.Passo = PassoCompactado::FalhaDoArquivo;
      obtido.Falha = Fontes[fonte].Leitor->Falha();
      obtido.Erro = Fontes[fonte].Leitor->Erro();
      Fontes[fonte].Leitor.reset();
      return false;
    }
    return true;
  }

  // Decides the next unit.
  void Produzir() {
    const std::size_t u = Produzidas;
    const UnidadeDaListagem& unidade = Dados.Unidades[u];
    Decisao& decisao = Decisoes[u];
    const bool entrada = unidade.Entrada != kNenhum;
    if (Cortado || Morta(unidade.Fonte)) {
      if (auto it = Guardados.find(u); it != Guardados.end()) {
        BytesAdiantados -= it->second.Bytes.size();
        Guardados.erase(it);
      }
      if (entrada && Pendente) {
        decisao.Erro = Pendente(EntradaNome(unidade));
        Pendente = nullptr;
      }
      Concluir();
      return;
    }
    Obtido obtido;
    if (auto it = Guardados.find(u); it != Guardados.end()) {
      obtido = std::move(it->second);
      BytesAdiantados -= obtido.Bytes.size();
      Guardados.erase(it);
    } else {
      obtido = Buscar(unidade.Fonte, unidade.Ordinal, true);
    }
    // The message, if any, names the entry; for a nested archive, the first
    // of its entries (which says why it and the others are not read).
    const std::string& arquivo = Dados.Fontes[unidade.Fonte].Nome;
    std::function<std::string(const std::string&)> mensagem;
    if (obtido.Passo == PassoCompactado::FalhaDoArquivo) {
      Fontes[unidade.Fonte].Falhou = true;
      if (unidade.Fonte == 0) Cortado = true;
      mensagem = [&arquivo, obtido = std::move(obtido)](const std::string& nome) {
        return obtido.Mudou ? msg::ArquivoMudou(nome, arquivo)
                            : msg::ArquivoInterrompido(nome, arquivo, obtido.Falha, obtido.Erro);
      };
    } else if (obtido.Passo == PassoCompactado::FalhaDoMembro) {
      if (entrada) {
        mensagem = msg::MembroDanificado;
      } else {
        mensagem = [&aninhado = Dados.Fontes[unidade.Aberta].Nome](const std::string& nome) {
          return msg::AninhadoDanificado(nome, aninhado);
        };
      }
    } else {
      Descompactados += obtido.Tamanho;
      if (Descompactados > Limites.PorArquivo) {
        Cortado = true;
        mensagem = [this](const std::string& nome) {
          return msg::LimiteDoArquivo(nome, Dados.Fontes[0].Nome, Limites.PorArquivo);
        };
      } else if (obtido.Grande && entrada) {
        mensagem = [this](const std::string& nome) {
          return msg::MembroGrande(nome, Limites.PorMembro);
        };
      } else if (obtido.Grande) {
        // It was not too large when listed.
        mensagem = [&arquivo](const std::string& nome) { return msg::ArquivoMudou(nome, arquivo); };
      }
    }
    if (mensagem) {
      if (entrada) {
        decisao.Erro = mensagem(EntradaNome(unidade));
      } else {
        Fontes[unidade.Aberta].Falhou = true;
        Pendente = std::move(mensagem);
      }
    } else if (entrada) {
      decisao.Ok = true;
      Guardados.emplace(u, std::move(obtido));
    } else {
      Fontes[unidade.Aberta].Bytes = std::make_shared<const std::string>(std::move(obtido.Bytes));
      Fontes[unidade.Aberta].Leitor.reset();
    }
    Concluir();
  }

  const std::string& EntradaNome(const UnidadeDaListagem& unidade) const {
    return Entradas[unidade.Entrada].Nome;
  }

  // One more unit produced: the archives whose last unit it was let go of
  // their reader and bytes.
  void Concluir() {
    const std::size_t u = Produzidas++;
    for (std::size_t f = Dados.Unidades[u].Fonte; f != kNenhum; f = Dados.Fontes[f].Pai) {
      if (Fontes[f].Ultima > u) break;
      Fontes[f].Leitor.reset();
      Fontes[f].Bytes.reset();
    }
  }
};

LeituraDeMembros::LeituraDeMembros(const Listagem& listagem)
    : listagem_(listagem), estado_(listagem.Estado) {
  if (!estado_) return;
  for (const GrupoDaListagem& dados : estado_->Grupos) {
    grupos_.push_back(std::make_unique<Grupo>(dados, estado_->Limites, listagem.Entradas));
  }
}

LeituraDeMembros::~LeituraDeMembros() = default;

ConteudoDoMembro LeituraDeMembros::Ler(std::size_t indice) {
  ConteudoDoMembro conteudo;
  conteudo.Falhou = true;
  if (indice < listagem_.Entradas.size()) conteudo.Erro = listagem_.Entradas[indice].Erro;
  if (!estado_ || indice >= estado_->LocalDaEntrada.size() ||
      estado_->LocalDaEntrada[indice].Grupo == kNenhum) {
    return conteudo;
  }
  const auto [g, u] = estado_->LocalDaEntrada[indice];
  Grupo& grupo = *grupos_[g];
  // One unit per hold of the lock, so a thread whose unit is ready takes it
  // while another produces further ones.
  for (;;) {
    std::lock_guard<std::mutex> trava(grupo.Mutex);
    if (grupo.Produzidas <= u) {
      grupo.Produzir();
      continue;
    }
    const Decisao& decisao = grupo.Decisoes[u];
    if (!decisao.Ok) {
      conteudo.Erro = decisao.Erro;
      return conteudo;
    }
    if (auto it = grupo.Guardados.find(u); it != grupo.Guardados.end()) {
      conteudo.Bytes = std::move(it->second.Bytes);
      grupo.Guardados.erase(it);
      conteudo.Falhou = false;
      return conteudo;
    }
    // Asked for again: decompressed again.
    const UnidadeDaListagem& unidade = grupo.Dados.Unidades[u];
    Obtido obtido = grupo.Buscar(unidade.Fonte, unidade.Ordinal, false);
    if (obtido.Passo == PassoCompactado::Ok && !obtido.Grande) {
      conteudo.Bytes = std::move(obtido.Bytes);
      conteudo.Falhou = false;
    } else {
      conteudo.Erro =
          msg::ArquivoMudou(grupo.EntradaNome(unidade), grupo.Dados.Fontes[unidade.Fonte].Nome);
    }
    return conteudo;
  }
}

}  // namespace tavolux
