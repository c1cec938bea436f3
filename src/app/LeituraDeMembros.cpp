// The reading of archive members for the run's reading threads (see
// LeituraDeMembros in Listagem.h).
//
// Each group (an archive named in a folder with the archives nested in it)
// has one lock. Its units (a member's bytes, or a nested archive's) are
// taken for decompression in listing order by the threads that ask, each
// thread decompressing outside the lock with a libarchive reader of its
// own: ZIP members are compressed one by one, so several readers of one
// archive pass over each other's members without decompressing them and
// work at once; a solid archive (7z, RAR) has one reader. A reader is moved
// forward header by header; members passed on the way that the listing
// wants soon are decompressed and kept, and a member already passed by
// every reader is found by reading the archive again from its start.
//
// Decompressed units are then decided strictly in listing order (limits,
// messages, what is skipped), so the outcome never depends on which thread
// asked first or how the work was shared.
#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "app/ArquivoCompactado.h"
#include "app/EstadoDaListagem.h"
#include "app/Listagem.h"
#include "comum/Plataforma.h"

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
  bool Mudou = false;   // the archive no longer holds what was listed
  bool Pulado = false;  // not read: it will be decided as skipped
};

Obtido Pulado() {
  Obtido obtido;
  obtido.Pulado = true;
  return obtido;
}

// A reader of one archive of the group, used by one thread at a time.
struct Cursor {
  LeitorCompactado Leitor;
  bool Aberto = false;
  MembroCompactado Atual;   // the header it stands on
  bool DadosLidos = false;  // that header's data was read

  // The first header position it can still give without starting over.
  std::size_t Posicao() const {
    return DadosLidos || Leitor.Lidos() == 0 ? Leitor.Lidos() : Leitor.Lidos() - 1;
  }
};

enum class Etapa : unsigned char { Livre, Lendo, Lida, Decidida };

// What was decided for a unit, in listing order.
struct Decisao {
  bool Ok = false;
  std::string Erro;  // when not Ok: the message, or empty for a unit skipped
};

Obtido LerAtual(Cursor& cursor, std::size_t limite) {
  Obtido obtido;
  obtido.Passo = cursor.Leitor.Ler(obtido.Bytes, limite);
  cursor.DadosLidos = true;
  obtido.Falha = cursor.Leitor.Falha();
  obtido.Erro = cursor.Leitor.Erro();
  obtido.Tamanho = static_cast<std::int64_t>(obtido.Bytes.size());
  if (obtido.Bytes.size() > limite) {
    obtido.Grande = true;
    std::string().swap(obtido.Bytes);
  }
  return obtido;
}

Obtido FalhaDoArquivo(const LeitorCompactado& leitor, bool mudou) {
  Obtido obtido;
  obtido.Passo = PassoCompactado::FalhaDoArquivo;
  obtido.Mudou = mudou;
  obtido.Falha = leitor.Falha();
  obtido.Erro = leitor.Erro();
  return obtido;
}

}  // namespace

struct LeituraDeMembros::Grupo {
  struct Fonte {
    std::vector<std::unique_ptr<Cursor>> Livres;  // readers not in use
    std::size_t Cursores = 0;                     // readers, free or in use
    std::size_t MaximoDeCursores = 1;
    std::shared_ptr<const std::string> Bytes;   // a nested archive, while needed
    bool SemBytes = false;                      // a nested archive that could not be read
    bool Falhou = false;                        // decided: nothing more is read from it
    std::vector<std::size_t> UnidadeDoOrdinal;  // header position -> unit, or kNenhum
    std::size_t Ultima = 0;                     // its last unit (nested ones' included)
  };

  Grupo(const GrupoDaListagem& dados, const LimitesDaListagem& limites,
        const std::vector<EntradaListada>& entradas, std::size_t cursores)
      : Dados(dados),
        Limites(limites),
        Entradas(entradas),
        Fontes(dados.Fontes.size()),
        Etapas(dados.Unidades.size(), Etapa::Livre),
        Decisoes(dados.Unidades.size()) {
    for (std::size_t f = 0; f < dados.Fontes.size(); ++f) {
      Fontes[f].UnidadeDoOrdinal.assign(dados.Fontes[f].Cabecalhos, kNenhum);
      Fontes[f].MaximoDeCursores = dados.Fontes[f].Independentes ? cursores : 1;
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
  std::condition_variable Mudou;  // a unit was read or decided, a reader came back
  std::vector<Fonte> Fontes;
  std::vector<Etapa> Etapas;
  std::vector<Decisao> Decisoes;
  std::size_t ProximaLivre = 0;  // no unit before it is Livre
  std::size_t Decididas = 0;     // units decided, from the first
  std::int64_t Descompactados = 0;
  bool Cortado = false;  // the rest of the group is skipped
  // A nested archive's message, for the next entry decided (its first).
  std::function<std::string(const std::string&)> Pendente;
  std::unordered_map<std::size_t, Obtido> Lidas;      // read, not yet decided
  std::size_t BytesLidos = 0;                         // of those
  std::unordered_map<std::size_t, Obtido> Guardados;  // decided, not yet taken

  bool Morta(std::size_t fonte) const {
    for (std::size_t f = fonte; f != kNenhum; f = Dados.Fontes[f].Pai) {
      if (Fontes[f].Falhou) return true;
    }
    return false;
  }

  const std::string& EntradaNome(const UnidadeDaListagem& unidade) const {
    return Entradas[unidade.Entrada].Nome;
  }

  // The entry `indice` is unit `u`: decompresses units in listing order
  // until u is decided, helping the other threads and waiting for them.
  ConteudoDoMembro Ler(std::size_t u) {
    std::unique_lock<std::mutex> trava(Mutex);
    for (;;) {
      Decidir();
      if (Etapas[u] == Etapa::Decidida) return Entregar(u, trava);
      while (ProximaLivre <= u && Etapas[ProximaLivre] != Etapa::Livre) ++ProximaLivre;
      if (ProximaLivre <= u) {
        LerUnidade(ProximaLivre++, trava);
      } else {
        Mudou.wait(trava);
      }
    }
  }

  ConteudoDoMembro Entregar(std::size_t u, std::unique_lock<std::mutex>& trava) {
    ConteudoDoMembro conteudo;
    const Decisao& decisao = Decisoes[u];
    if (!decisao.Ok) {
      conteudo.Falhou = true;
      conteudo.Erro = decisao.Erro;
      return conteudo;
    }
    if (auto it = Guardados.find(u); it != Guardados.end()) {
      conteudo.Bytes = std::move(it->second.Bytes);
      Guardados.erase(it);
      return conteudo;
    }
    // Asked for again: decompressed again, with readers of its own.
    trava.unlock();
    const UnidadeDaListagem& unidade = Dados.Unidades[u];
    Obtido obtido = LerDeNovo(unidade.Fonte, unidade.Ordinal, unidade.Marca);
    if (obtido.Passo == PassoCompactado::Ok && !obtido.Grande) {
      conteudo.Bytes = std::move(obtido.Bytes);
    } else {
      conteudo.Falhou = true;
      conteudo.Erro = msg::ArquivoMudou(EntradaNome(unidade), Dados.Fontes[unidade.Fonte].Nome);
    }
    trava.lock();
    return conteudo;
  }

  // Decompresses unit `q` (marked Livre) with a reader of its archive,
  // outside the lock.
  void LerUnidade(std::size_t q, std::unique_lock<std::mutex>& trava) {
    const UnidadeDaListagem& unidade = Dados.Unidades[q];
    Etapas[q] = Etapa::Lendo;
    if (Cortado || Morta(unidade.Fonte)) {
      Guardar(q, Pulado());
      return;
    }
    Fonte& fonte = Fontes[unidade.Fonte];
    // A nested archive's members wait for its bytes, read by the unit
    // before them.
    Mudou.wait(trava, [&] {
      return Dados.Fontes[unidade.Fonte].Pai == kNenhum || fonte.Bytes || fonte.SemBytes;
    });
    if (fonte.SemBytes) {
      Guardar(q, Pulado());  // skipped, with the nested archive's message
      return;
    }
    std::unique_ptr<Cursor> cursor = TomarCursor(fonte, unidade.Ordinal, trava);
    const std::shared_ptr<const std::string> bytes = fonte.Bytes;
    trava.unlock();
    Obtido obtido = Avancar(*cursor, unidade.Fonte, bytes, unidade.Ordinal, unidade.Marca, true);
    trava.lock();
    DevolverCursor(fonte, std::move(cursor));
    Guardar(q, std::move(obtido));
  }

  // A free reader of `fonte` for header `ordinal`: the one nearest before
  // it; a new one while there may be more; or one to start over.
  std::unique_ptr<Cursor> TomarCursor(Fonte& fonte, std::size_t ordinal,
                                      std::unique_lock<std::mutex>& trava) {
    for (;;) {
      auto melhor = fonte.Livres.end();
      for (auto it = fonte.Livres.begin(); it != fonte.Livres.end(); ++it) {
        if ((*it)->Posicao() <= ordinal &&
            (melhor == fonte.Livres.end() || (*it)->Posicao() > (*melhor)->Posicao())) {
          melhor = it;
        }
      }
      if (melhor == fonte.Livres.end() && fonte.Cursores < fonte.MaximoDeCursores) {
        ++fonte.Cursores;
        return std::make_unique<Cursor>();
      }
      if (melhor == fonte.Livres.end() && !fonte.Livres.empty()) {
        // Every free reader is past it: one starts over.
        fonte.Livres.back() = std::make_unique<Cursor>();
        melhor = fonte.Livres.end() - 1;
      }
      if (melhor != fonte.Livres.end()) {
        std::unique_ptr<Cursor> cursor = std::move(*melhor);
        fonte.Livres.erase(melhor);
        return cursor;
      }
      Mudou.wait(trava);
    }
  }

  void DevolverCursor(Fonte& fonte, std::unique_ptr<Cursor> cursor) {
    if (cursor->Aberto) {
      fonte.Livres.push_back(std::move(cursor));
    } else {
      --fonte.Cursores;  // it failed: the next one opens afresh
    }
    Mudou.notify_all();
  }

  // Moves `cursor`, a reader of archive `fonte` (whose bytes are `bytes`
  // when nested), to header `ordinal` and decompresses that member.
  // `adiantar`: members passed on the way that come soon are read and kept.
  Obtido Avancar(Cursor& cursor, std::size_t fonte, const std::shared_ptr<const std::string>& bytes,
                 std::size_t ordinal, std::size_t esperada, bool adiantar) {
    const auto limite = static_cast<std::size_t>(Limites.PorMembro);
    if (!cursor.Aberto) {
      const PassoCompactado passo = Dados.Fontes[fonte].Pai == kNenhum
                                        ? cursor.Leitor.AbrirArquivo(Dados.Fontes[fonte].Caminho)
                                        : cursor.Leitor.AbrirBytes(bytes);
      if (passo != PassoCompactado::Ok) return FalhaDoArquivo(cursor.Leitor, false);
      cursor.Aberto = true;
    }
    while (cursor.Leitor.Lidos() < ordinal + 1) {
      const PassoCompactado passo = cursor.Leitor.Proximo(cursor.Atual, false);
      cursor.DadosLidos = false;
      if (passo != PassoCompactado::Ok) {
        cursor.Aberto = false;
        return FalhaDoArquivo(cursor.Leitor, passo == PassoCompactado::Fim);
      }
      const std::size_t j = cursor.Leitor.Lidos() - 1;
      if (j != ordinal && adiantar && Adiantar(cursor, fonte, j, limite)) {
        cursor.Aberto = false;
        return FalhaDoArquivo(cursor.Leitor, false);
      }
    }
    // The archive on disk may have been replaced since it was listed.
    if (cursor.Atual.Marca != esperada) {
      cursor.Aberto = false;
      return FalhaDoArquivo(cursor.Leitor, true);
    }
    Obtido obtido = LerAtual(cursor, limite);
    if (obtido.Passo == PassoCompactado::FalhaDoArquivo) cursor.Aberto = false;
    return obtido;
  }

  // Header `j` of `fonte` passed on the way: read and kept when a unit not
  // taken yet wants it soon. True when the reader broke doing so.
  bool Adiantar(Cursor& cursor, std::size_t fonte, std::size_t j, std::size_t limite) {
    const std::size_t w = Fontes[fonte].UnidadeDoOrdinal[j];
    if (w == kNenhum) return false;
    {
      const std::lock_guard<std::mutex> trava(Mutex);
      if (Etapas[w] != Etapa::Livre || w >= Decididas + kJanela || BytesLidos >= kBytesGuardados ||
          cursor.Atual.Marca != Dados.Unidades[w].Marca) {
        return false;
      }
      Etapas[w] = Etapa::Lendo;
    }
    Obtido obtido = LerAtual(cursor, limite);
    const bool quebrou = obtido.Passo == PassoCompactado::FalhaDoArquivo;
    const std::lock_guard<std::mutex> trava(Mutex);
    Guardar(w, std::move(obtido));
    return quebrou;
  }

  // Unit `q` read (under the lock). A nested archive's bytes serve its
  // members from now on.
  void Guardar(std::size_t q, Obtido obtido) {
    const UnidadeDaListagem& unidade = Dados.Unidades[q];
    if (unidade.Entrada == kNenhum) {
      Fonte& aberta = Fontes[unidade.Aberta];
      if (obtido.Passo == PassoCompactado::Ok && !obtido.Grande && !obtido.Pulado) {
        aberta.Bytes = std::make_shared<const std::string>(std::move(obtido.Bytes));
      } else {
        aberta.SemBytes = true;
      }
      std::string().swap(obtido.Bytes);
    }
    BytesLidos += obtido.Bytes.size();
    Lidas[q] = std::move(obtido);
    Etapas[q] = Etapa::Lida;
    Mudou.notify_all();
  }

  // Decides the units read, in listing order, as far as they go.
  void Decidir() {
    bool alguma = false;
    while (Decididas < Etapas.size() && Etapas[Decididas] == Etapa::Lida) {
      const std::size_t u = Decididas;
      auto it = Lidas.find(u);
      Obtido obtido = std::move(it->second);
      Lidas.erase(it);
      BytesLidos -= obtido.Bytes.size();
      DecidirUnidade(u, std::move(obtido));
      Etapas[u] = Etapa::Decidida;
      ++Decididas;
      // The archives whose last unit it was let go of their readers and
      // bytes.
      for (std::size_t f = Dados.Unidades[u].Fonte; f != kNenhum; f = Dados.Fontes[f].Pai) {
        if (Fontes[f].Ultima > u) break;
        Fontes[f].Cursores -= Fontes[f].Livres.size();
        Fontes[f].Livres.clear();
        Fontes[f].Bytes.reset();
      }
      alguma = true;
    }
    if (alguma) Mudou.notify_all();
  }

  void DecidirUnidade(std::size_t u, Obtido obtido) {
    const UnidadeDaListagem& unidade = Dados.Unidades[u];
    Decisao& decisao = Decisoes[u];
    const bool entrada = unidade.Entrada != kNenhum;
    if (Cortado || Morta(unidade.Fonte)) {
      if (entrada && Pendente) {
        decisao.Erro = Pendente(EntradaNome(unidade));
        Pendente = nullptr;
      }
      return;
    }
    // The message, if any, names the entry; for a nested archive, the first
    // of its entries (which says why it and the others are not read).
    const std::string& arquivo = Dados.Fontes[unidade.Fonte].Nome;
    std::function<std::string(const std::string&)> mensagem;
    if (obtido.Passo == PassoCompactado::FalhaDoArquivo) {
      Fontes[unidade.Fonte].Falhou = true;
      if (unidade.Fonte == 0) Cortado = true;
      mensagem = [&arquivo, mudou = obtido.Mudou, falha = obtido.Falha,
                  erro = obtido.Erro](const std::string& nome) {
        return mudou ? msg::ArquivoMudou(nome, arquivo)
                     : msg::ArquivoInterrompido(nome, arquivo, falha, erro);
      };
    } else if (obtido.Passo == PassoCompactado::FalhaDoMembro) {
      if (entrada) {
        mensagem = [falha = obtido.Falha, erro = obtido.Erro](const std::string& nome) {
          return msg::MembroIlegivel(nome, falha, erro);
        };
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
    }
  }

  // Member `ordinal` of archive `fonte` read again from the start, with
  // readers of its own (nested archives read from their parents again).
  Obtido LerDeNovo(std::size_t fonte, std::size_t ordinal, std::size_t esperada) {
    std::shared_ptr<const std::string> bytes;
    const FonteDaListagem& dados = Dados.Fontes[fonte];
    if (dados.Pai != kNenhum) {
      const std::size_t abertura = Fontes[dados.Pai].UnidadeDoOrdinal[dados.OrdinalNoPai];
      Obtido pai = LerDeNovo(dados.Pai, dados.OrdinalNoPai, Dados.Unidades[abertura].Marca);
      if (pai.Passo != PassoCompactado::Ok || pai.Grande) return pai;
      bytes = std::make_shared<const std::string>(std::move(pai.Bytes));
    }
    Cursor cursor;
    return Avancar(cursor, fonte, bytes, ordinal, esperada, false);
  }
};

LeituraDeMembros::LeituraDeMembros(const Listagem& listagem)
    : listagem_(listagem), estado_(listagem.Estado) {
  if (!estado_) return;
  // Readers of one ZIP at once: as many as the threads that may ask, up to
  // four (each holds libarchive's copy of the archive's directory: about
  // 16 MB for 100,000 members).
  const std::size_t cursores = std::clamp<std::size_t>(ProcessadoresDisponiveis(), 1, 4);
  for (const GrupoDaListagem& dados : estado_->Grupos) {
    grupos_.push_back(
        std::make_unique<Grupo>(dados, estado_->Limites, listagem.Entradas, cursores));
  }
}

LeituraDeMembros::~LeituraDeMembros() = default;

ConteudoDoMembro LeituraDeMembros::Ler(std::size_t indice) {
  if (!estado_ || indice >= estado_->LocalDaEntrada.size() ||
      estado_->LocalDaEntrada[indice].Grupo == kNenhum) {
    ConteudoDoMembro conteudo;
    conteudo.Falhou = true;
    if (indice < listagem_.Entradas.size()) conteudo.Erro = listagem_.Entradas[indice].Erro;
    return conteudo;
  }
  const auto [g, u] = estado_->LocalDaEntrada[indice];
  return grupos_[g]->Ler(u);
}

}  // namespace tavolux
