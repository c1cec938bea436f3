// The reading of archive members (see LeituraDeMembros.h).
//
// Each group (an archive named in a folder with the archives nested in it)
// shares one lock with the others. A unit is a member's bytes, or the bytes
// of a nested archive whose members follow it; units are in listing order.
// A unit goes Livre -> Lendo -> Lida (its bytes or failure known) ->
// Decidida (its outcome settled, in listing order). An archive read in its
// own order (a "sequential" source) has one reader that is moved forward
// through a plan: its units not yet read, in the archive's order; a unit
// read too far ahead of the listing, past the budget, goes back to Livre
// and into the next pass's plan.
#include "app/LeituraDeMembros.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>

#include "app/ArquivoCompactado.h"
#include "app/ArquivoZip.h"
#include "app/EstadoDaListagem.h"

namespace tavolux {

namespace msg = mensagens_listagem;

namespace {

// A unit's bytes as read, or why there are none.
struct Obtido {
  PassoCompactado Passo = PassoCompactado::Ok;
  std::string Bytes;
  // What reading it cost: the bytes decompressed (limit + 1 for one too
  // large) and, in an archive read in its own order, those decompressed to
  // pass the members before it.
  std::int64_t Tamanho = 0;
  bool Grande = false;  // larger than the member limit; Bytes is empty
  FalhaCompactado Falha = FalhaCompactado::Nenhuma;
  int Erro = 0;
  bool Mudou = false;        // the archive no longer holds what was listed
  bool Pulado = false;       // not read: the archive holding it could not be
  bool Limite = false;       // not read: its archive reached its limit before it
  bool Tomado = false;       // its bytes were handed out
  bool ForaDeOrdem = false;  // kept ahead of an earlier unit of its archive
};

enum class Etapa : unsigned char { Livre, Lendo, Lida, Decidida };

// The reader of an archive read in its own order.
struct Cursor {
  LeitorCompactado Leitor;
  bool Aberto = false;
  MembroCompactado Atual;   // the header it stands on
  bool DadosLidos = false;  // that header's data was read
};

Obtido Falhou(const LeitorCompactado& leitor, bool mudou) {
  Obtido obtido;
  obtido.Passo = PassoCompactado::FalhaDoArquivo;
  obtido.Mudou = mudou;
  obtido.Falha = leitor.Falha();
  obtido.Erro = leitor.Erro();
  return obtido;
}

// A member that memory could not hold: lost alone, with the system's words.
LeituraDoMembroZip SemMemoria() {
  LeituraDoMembroZip lido;
  lido.Passo = PassoCompactado::FalhaDoMembro;
  lido.Falha = FalhaCompactado::Sistema;
  lido.Erro = ENOMEM;
  return lido;
}

void MarcarGrande(Obtido& obtido, std::size_t limite) {
  obtido.Tamanho = static_cast<std::int64_t>(obtido.Bytes.size());
  if (obtido.Bytes.size() > limite) {
    obtido.Grande = true;
    std::string().swap(obtido.Bytes);
  }
}

}  // namespace

struct LeituraDeMembros::Estado {
  struct Fonte {
    const FonteDaListagem* Dados = nullptr;
    bool Sequencial = false;
    std::vector<std::size_t> Unidades;  // its own units, in listing order
    std::size_t Ultima = 0;             // its last unit, nested ones' included
    std::size_t Abertura = kNenhum;     // nested: the unit that holds its bytes

    // Sequential.
    std::unique_ptr<Cursor> Leitor;  // between steps; null while in use or before the first
    bool EmUso = false;
    std::vector<std::size_t> Plano;  // this pass's units, in the archive's order
    std::size_t Passo = 0;           // the next of Plano
    std::size_t Frente = 0;          // Unidades[Frente]: its first unit not read yet
    std::uint64_t ForaDeOrdem = 0;   // bytes of units kept ahead of Unidades[Frente]
    std::set<std::size_t> Mantidos;  // those units, not yet taken
    std::int64_t Custo = 0;          // bytes decompressed from it, every pass
    bool Parada = false;             // it can give no more (a failure, its limit)

    // Nested: its bytes, while needed.
    std::shared_ptr<const std::string> Bytes;
    bool SemBytes = false;  // they could not be read
    bool Carregando = false;
    // Read through its directory: where its bytes are read from.
    std::unique_ptr<OrigemZip> Origem;
    int ErroDaOrigem = 0;
    bool OrigemTentada = false;

    bool Falhou = false;  // decided: nothing more is read from it
  };

  // What was decided for a unit.
  struct Decisao {
    bool Ok = false;
    std::string Erro;  // when not Ok: the message, or empty for a unit skipped
  };

  struct Grupo {
    const GrupoDaListagem* Dados = nullptr;
    std::vector<Fonte> Fontes;
    std::vector<Etapa> Etapas;
    std::vector<std::size_t> EntradaOuSeguinte;  // a unit's entry, or the next unit's
    std::unordered_map<std::size_t, Obtido> Lidas;
    std::unordered_map<std::size_t, Decisao> Decisoes;  // decided, not yet asked for
    std::size_t Decididas = 0;
    std::int64_t Descompactados = 0;
    bool Cortado = false;
    // A nested archive's message, for the next entry decided (its first).
    std::function<std::string(const std::string&)> Pendente;
    bool Terminado = false;  // every unit decided; its readers let go

    bool Morta(std::size_t fonte) const {
      for (std::size_t f = fonte; f != kNenhum; f = Dados->Fontes[f].Pai) {
        if (Fontes[f].Falhou) return true;
      }
      return false;
    }
  };

  explicit Estado(const Listagem& l) : listagem(l), dados(l.Estado) {}

  const Listagem& listagem;
  std::shared_ptr<const EstadoDaListagem> dados;
  std::mutex mutex;
  std::condition_variable mudou;
  std::vector<Grupo> grupos;
  std::function<void(std::size_t)> aviso;
  std::uint64_t guardados = 0;     // bytes read and not taken
  std::size_t primeiro_grupo = 0;  // the groups before it are done

  std::size_t LimiteDoMembro() const { return static_cast<std::size_t>(dados->Limites.PorMembro); }
  const std::string& NomeDaEntrada(const Grupo& g, std::size_t u) const {
    return listagem.Entradas[g.Dados->Unidades[u].Entrada].Nome;
  }

  void Avisar(std::unique_lock<std::mutex>& trava, std::size_t indice) {
    mudou.notify_all();
    if (!aviso) return;
    trava.unlock();
    aviso(indice);
    trava.lock();
  }

  // --- Reading in any order

  // Makes sure the nested source `f` has its bytes (or knows it has none),
  // reading them when its parent is read through a directory, waiting for
  // the thread that reads them, or (a parent read in its own order) for the
  // step that reaches them.
  void GarantirBytes(Grupo& g, std::size_t f, std::unique_lock<std::mutex>& trava) {
    Fonte& fonte = g.Fontes[f];
    while (fonte.Dados->Pai != kNenhum && !fonte.Bytes && !fonte.SemBytes) {
      const std::size_t abertura = fonte.Abertura;
      const Fonte& pai = g.Fontes[fonte.Dados->Pai];
      if (!pai.Sequencial && !fonte.Carregando && g.Etapas[abertura] == Etapa::Livre) {
        fonte.Carregando = true;
        g.Etapas[abertura] = Etapa::Lendo;
        Obtido obtido = LerDireto(g, abertura, trava);
        Guardar(g, abertura, std::move(obtido), trava);
        continue;
      }
      if (pai.Sequencial && !pai.EmUso && !pai.Parada) {
        // Help the parent's reader on to it.
        Produzir(g, fonte.Dados->Pai, trava);
        continue;
      }
      mudou.wait(trava);
    }
  }

  // Opens the archive on disk of `f`, read through its directory, once.
  const OrigemZip* OrigemDe(Grupo& g, std::size_t f, std::unique_lock<std::mutex>& trava) {
    Fonte& fonte = g.Fontes[f];
    if (fonte.Dados->Pai != kNenhum) {
      GarantirBytes(g, f, trava);
      if (!fonte.Bytes) return nullptr;
      if (!fonte.Origem) fonte.Origem = OrigemZip::DaMemoria(fonte.Bytes);
      return fonte.Origem.get();
    }
    if (!fonte.OrigemTentada) {
      fonte.OrigemTentada = true;
      fonte.Origem = OrigemZip::DoDisco(fonte.Dados->Caminho, fonte.ErroDaOrigem);
    }
    return fonte.Origem.get();
  }

  // Unit `u` of a source read through its directory, read now outside the
  // lock; `u` is marked Lendo by the caller.
  Obtido LerDireto(Grupo& g, std::size_t u, std::unique_lock<std::mutex>& trava) {
    const UnidadeDaListagem& unidade = g.Dados->Unidades[u];
    Obtido obtido;
    const OrigemZip* origem = OrigemDe(g, unidade.Fonte, trava);
    if (origem == nullptr) {
      if (g.Fontes[unidade.Fonte].Dados->Pai != kNenhum) {
        obtido.Pulado = true;  // its nested archive could not be read: said there
      } else {
        obtido.Passo = PassoCompactado::FalhaDoArquivo;
        obtido.Falha = FalhaCompactado::Sistema;
        obtido.Erro = g.Fontes[unidade.Fonte].ErroDaOrigem;
      }
      return obtido;
    }
    const DiretorioZip& zip = *g.Fontes[unidade.Fonte].Dados->Zip;
    const std::size_t limite = LimiteDoMembro();
    trava.unlock();
    LeituraDoMembroZip lido;
    try {
      lido = zip.LerMembro(*origem, unidade.Ordinal, obtido.Bytes, limite);
    } catch (const std::bad_alloc&) {
      std::string().swap(obtido.Bytes);
      lido = SemMemoria();
    }
    trava.lock();
    obtido.Passo = lido.Passo;
    obtido.Falha = lido.Falha;
    obtido.Erro = lido.Erro;
    obtido.Mudou = lido.Mudou;
    MarcarGrande(obtido, limite);
    return obtido;
  }

  // --- Reading in the archive's order

  bool PodeProduzir(const Grupo& g, std::size_t f, std::size_t janela_fim) const {
    const Fonte& fonte = g.Fontes[f];
    if (!fonte.Sequencial || fonte.EmUso || fonte.Parada || fonte.Frente >= fonte.Unidades.size()) {
      return false;
    }
    if (fonte.Dados->Pai != kNenhum && !fonte.Bytes) return false;
    // Taken soon, or needed now.
    return guardados < kBytesGuardados ||
           g.EntradaOuSeguinte[fonte.Unidades[fonte.Frente]] < janela_fim;
  }

  // One step of the reader of the sequential source `f`: the next unit of
  // its plan read (or, past its limit, the rest of it given up).
  void Produzir(Grupo& g, std::size_t f, std::unique_lock<std::mutex>& trava) {
    Fonte& fonte = g.Fontes[f];
    while (fonte.Passo < fonte.Plano.size() && g.Etapas[fonte.Plano[fonte.Passo]] != Etapa::Livre) {
      ++fonte.Passo;
    }
    if (fonte.Passo == fonte.Plano.size()) {
      // A new pass from the start for what the last one left.
      fonte.Plano.clear();
      for (std::size_t i = fonte.Frente; i < fonte.Unidades.size(); ++i) {
        if (g.Etapas[fonte.Unidades[i]] == Etapa::Livre) fonte.Plano.push_back(fonte.Unidades[i]);
      }
      std::sort(fonte.Plano.begin(), fonte.Plano.end(), [&g](std::size_t a, std::size_t b) {
        return g.Dados->Unidades[a].Ordinal < g.Dados->Unidades[b].Ordinal;
      });
      fonte.Passo = 0;
      fonte.Leitor.reset();
      if (fonte.Plano.empty()) return;
    }
    const std::size_t w = fonte.Plano[fonte.Passo++];
    const UnidadeDaListagem& unidade = g.Dados->Unidades[w];
    g.Etapas[w] = Etapa::Lendo;
    fonte.EmUso = true;
    std::unique_ptr<Cursor> cursor = std::move(fonte.Leitor);
    if (!cursor) cursor = std::make_unique<Cursor>();
    const std::shared_ptr<const std::string> bytes = fonte.Bytes;
    const std::int64_t gasto = fonte.Custo;
    trava.unlock();
    std::int64_t passados = 0;
    Obtido obtido;
    try {
      obtido = Avancar(*cursor, *fonte.Dados, bytes, unidade, gasto, passados);
    } catch (const std::bad_alloc&) {
      // This member alone: the reader passes the rest of its data.
      obtido = Obtido{};
      const LeituraDoMembroZip falta = SemMemoria();
      obtido.Passo = falta.Passo;
      obtido.Falha = falta.Falha;
      obtido.Erro = falta.Erro;
      cursor->DadosLidos = true;
    }
    trava.lock();
    fonte.EmUso = false;
    fonte.Custo += passados + (obtido.Limite ? 0 : obtido.Tamanho);
    obtido.Tamanho += passados;
    if (cursor->Aberto) fonte.Leitor = std::move(cursor);
    if (obtido.Passo == PassoCompactado::FalhaDoArquivo || obtido.Limite) {
      // Nothing more comes from it: its other units share the outcome, so
      // the first of them in listing order says so.
      fonte.Parada = true;
      for (std::size_t i = fonte.Frente; i < fonte.Unidades.size(); ++i) {
        const std::size_t q = fonte.Unidades[i];
        if (q == w || g.Etapas[q] != Etapa::Livre) continue;
        Obtido mesmo;
        mesmo.Passo = obtido.Passo;
        mesmo.Falha = obtido.Falha;
        mesmo.Erro = obtido.Erro;
        mesmo.Mudou = obtido.Mudou;
        mesmo.Limite = obtido.Limite;
        g.Etapas[q] = Etapa::Lendo;
        Guardar(g, q, std::move(mesmo), trava, false);
      }
      Guardar(g, w, std::move(obtido), trava);
      return;
    }
    if (w != fonte.Unidades[fonte.Frente] && unidade.Entrada != kNenhum) {
      // Ahead of an earlier unit still to come. Memory holds those the
      // listing wants soonest: later ones give way, and what does not fit
      // is read again in the next pass.
      const std::uint64_t tamanho = obtido.Bytes.size();
      while (fonte.ForaDeOrdem + tamanho > kBytesForaDeOrdem && !fonte.Mantidos.empty() &&
             *fonte.Mantidos.rbegin() > w) {
        Devolver(g, fonte, *fonte.Mantidos.rbegin());
      }
      if (fonte.ForaDeOrdem + tamanho > kBytesForaDeOrdem) {
        g.Etapas[w] = Etapa::Livre;
        Avisar(trava, kNenhumIndice);
        return;
      }
      obtido.ForaDeOrdem = true;
      fonte.ForaDeOrdem += tamanho;
      fonte.Mantidos.insert(w);
    }
    Guardar(g, w, std::move(obtido), trava);
  }

  // Unit `v`, kept ahead and not taken, let go: read again in the next pass.
  void Devolver(Grupo& g, Fonte& fonte, std::size_t v) {
    auto it = g.Lidas.find(v);
    const std::uint64_t tamanho = it->second.Bytes.size();
    fonte.ForaDeOrdem -= tamanho;
    guardados -= tamanho;
    g.Lidas.erase(it);
    g.Etapas[v] = Etapa::Livre;
    fonte.Mantidos.erase(v);
  }

  // Moves `cursor`, a reader of `fonte` (whose bytes are `bytes` when
  // nested), to the member of `unidade` and reads it. Members passed on the
  // way count their declared size in `passados` (a solid archive
  // decompresses them to pass them); past the archive's limit, counting
  // from `gasto`, it stops with Limite.
  Obtido Avancar(Cursor& cursor, const FonteDaListagem& fonte,
                 const std::shared_ptr<const std::string>& bytes, const UnidadeDaListagem& unidade,
                 std::int64_t gasto, std::int64_t& passados) {
    const std::size_t limite = LimiteDoMembro();
    const std::int64_t limite_arquivo = dados->Limites.PorArquivo;
    if (!cursor.Aberto) {
      const PassoCompactado passo = fonte.Pai == kNenhum ? cursor.Leitor.AbrirArquivo(fonte.Caminho)
                                                         : cursor.Leitor.AbrirBytes(bytes);
      if (passo != PassoCompactado::Ok) return Falhou(cursor.Leitor, false);
      cursor.Aberto = true;
      cursor.DadosLidos = false;
    }
    while (cursor.Leitor.Lidos() < unidade.Ordinal + 1) {
      if (cursor.Leitor.Lidos() > 0 && !cursor.DadosLidos) {
        // Passing the current member decompresses it in a solid archive.
        const std::int64_t declarado = std::max<std::int64_t>(cursor.Leitor.TamanhoDeclarado(), 0);
        if (gasto + passados + declarado > limite_arquivo) {
          Obtido obtido;
          obtido.Limite = true;
          cursor.Aberto = false;
          return obtido;
        }
        passados += declarado;
      }
      const PassoCompactado passo = cursor.Leitor.Proximo(cursor.Atual, false);
      cursor.DadosLidos = false;
      if (passo != PassoCompactado::Ok) {
        cursor.Aberto = false;
        return Falhou(cursor.Leitor, passo == PassoCompactado::Fim);
      }
    }
    // The archive on disk may have been replaced since it was listed.
    if (cursor.Leitor.Lidos() != unidade.Ordinal + 1 || cursor.Atual.Marca != unidade.Marca) {
      cursor.Aberto = false;
      return Falhou(cursor.Leitor, true);
    }
    Obtido obtido;
    obtido.Passo = cursor.Leitor.Ler(obtido.Bytes, limite);
    cursor.DadosLidos = true;
    obtido.Falha = cursor.Leitor.Falha();
    obtido.Erro = cursor.Leitor.Erro();
    MarcarGrande(obtido, limite);
    if (obtido.Passo == PassoCompactado::FalhaDoArquivo) cursor.Aberto = false;
    return obtido;
  }

  // --- Units read

  // Unit `q` read (under the lock): kept for whoever takes it. A nested
  // archive's bytes serve its members from now on. The front of its
  // sequential source moves on.
  void Guardar(Grupo& g, std::size_t q, Obtido obtido, std::unique_lock<std::mutex>& trava,
               bool avisar = true) {
    const UnidadeDaListagem& unidade = g.Dados->Unidades[q];
    if (unidade.Entrada == kNenhum) {
      Fonte& aberta = g.Fontes[unidade.Aberta];
      aberta.Carregando = false;
      if (obtido.Passo == PassoCompactado::Ok && !obtido.Grande && !obtido.Pulado &&
          !obtido.Limite) {
        aberta.Bytes = std::make_shared<const std::string>(std::move(obtido.Bytes));
      } else {
        aberta.SemBytes = true;
      }
      std::string().swap(obtido.Bytes);
    }
    guardados += obtido.Bytes.size();
    g.Lidas[q] = std::move(obtido);
    g.Etapas[q] = Etapa::Lida;
    Fonte& fonte = g.Fontes[unidade.Fonte];
    while (fonte.Frente < fonte.Unidades.size() &&
           g.Etapas[fonte.Unidades[fonte.Frente]] >= Etapa::Lida) {
      const std::size_t r = fonte.Unidades[fonte.Frente++];
      if (auto it = g.Lidas.find(r); it != g.Lidas.end() && it->second.ForaDeOrdem) {
        it->second.ForaDeOrdem = false;
        fonte.ForaDeOrdem -= it->second.Bytes.size();
        fonte.Mantidos.erase(r);
      }
    }
    if (avisar) {
      Avisar(trava, unidade.Entrada == kNenhum ? kNenhumIndice : unidade.Entrada);
    }
  }

  // Bytes of unit `u`, read, handed out.
  std::string TirarBytes(Obtido& obtido, Grupo& g, std::size_t u) {
    std::string bytes = std::move(obtido.Bytes);
    obtido.Bytes.clear();
    obtido.Tomado = true;
    guardados -= bytes.size();
    if (obtido.ForaDeOrdem) {
      Fonte& fonte = g.Fontes[g.Dados->Unidades[u].Fonte];
      fonte.ForaDeOrdem -= bytes.size();
      fonte.Mantidos.erase(u);
      obtido.ForaDeOrdem = false;
    }
    return bytes;
  }

  // --- Outcomes, in listing order

  // Decides the units read, in order, as far as they go.
  void Decidir(Grupo& g) {
    while (g.Decididas < g.Etapas.size() && g.Etapas[g.Decididas] == Etapa::Lida) {
      const std::size_t u = g.Decididas;
      DecidirUnidade(g, u);
      g.Etapas[u] = Etapa::Decidida;
      ++g.Decididas;
      // The archives whose last unit it was let go of their readers and
      // bytes.
      for (std::size_t f = g.Dados->Unidades[u].Fonte; f != kNenhum; f = g.Dados->Fontes[f].Pai) {
        if (g.Fontes[f].Ultima > u) break;
        g.Fontes[f].Leitor.reset();
        g.Fontes[f].Bytes.reset();
        g.Fontes[f].Origem.reset();
      }
    }
    if (g.Decididas == g.Etapas.size() && !g.Terminado) {
      g.Terminado = true;
      while (primeiro_grupo < grupos.size() && grupos[primeiro_grupo].Terminado) ++primeiro_grupo;
    }
  }

  void DecidirUnidade(Grupo& g, std::size_t u) {
    const UnidadeDaListagem& unidade = g.Dados->Unidades[u];
    auto it = g.Lidas.find(u);
    Obtido& obtido = it->second;
    Decisao decisao;
    const bool entrada = unidade.Entrada != kNenhum;
    const auto concluir = [&] {
      if (entrada) {
        if (!decisao.Ok && !obtido.Tomado) {
          guardados -= obtido.Bytes.size();
          std::string().swap(obtido.Bytes);
        }
        g.Decisoes[u] = std::move(decisao);
      }
      // A unit handed out or skipped needs nothing more; one still waiting
      // for its bytes to be taken keeps them.
      if (!entrada || obtido.Tomado || !g.Decisoes[u].Ok) g.Lidas.erase(it);
    };
    if (g.Cortado || g.Morta(unidade.Fonte) || obtido.Pulado) {
      if (entrada && g.Pendente) {
        decisao.Erro = g.Pendente(NomeDaEntrada(g, u));
        g.Pendente = nullptr;
      }
      concluir();
      return;
    }
    // The message, if any, names the entry; for a nested archive, the first
    // of its entries (which says why it and the others are not read).
    const std::string& arquivo = g.Dados->Fontes[unidade.Fonte].Nome;
    std::function<std::string(const std::string&)> mensagem;
    if (obtido.Passo == PassoCompactado::FalhaDoArquivo) {
      g.Fontes[unidade.Fonte].Falhou = true;
      if (unidade.Fonte == 0) g.Cortado = true;
      mensagem = [&arquivo, mudou = obtido.Mudou, falha = obtido.Falha,
                  erro = obtido.Erro](const std::string& nome) {
        return mudou ? msg::ArquivoMudou(nome, arquivo)
                     : msg::ArquivoInterrompido(nome, arquivo, falha, erro);
      };
    } else if (obtido.Limite) {
      g.Cortado = true;
      mensagem = [this, &g](const std::string& nome) {
        return msg::LimiteDoArquivo(nome, g.Dados->Fontes[0].Nome, dados->Limites.PorArquivo);
      };
    } else if (obtido.Passo == PassoCompactado::FalhaDoMembro) {
      if (entrada) {
        mensagem = [falha = obtido.Falha, erro = obtido.Erro](const std::string& nome) {
          return msg::MembroIlegivel(nome, falha, erro);
        };
      } else {
        mensagem = [&aninhado = g.Dados->Fontes[unidade.Aberta].Nome](const std::string& nome) {
          return msg::AninhadoDanificado(nome, aninhado);
        };
      }
    } else {
      g.Descompactados += obtido.Tamanho;
      if (g.Descompactados > dados->Limites.PorArquivo) {
        g.Cortado = true;
        mensagem = [this, &g](const std::string& nome) {
          return msg::LimiteDoArquivo(nome, g.Dados->Fontes[0].Nome, dados->Limites.PorArquivo);
        };
      } else if (obtido.Grande && entrada) {
        mensagem = [this](const std::string& nome) {
          return msg::MembroGrande(nome, dados->Limites.PorMembro);
        };
      } else if (obtido.Grande) {
        // It was not too large when listed.
        mensagem = [&arquivo](const std::string& nome) { return msg::ArquivoMudou(nome, arquivo); };
      }
    }
    if (mensagem) {
      if (entrada) {
        decisao.Erro = mensagem(NomeDaEntrada(g, u));
      } else {
        g.Fontes[unidade.Aberta].Falhou = true;
        g.Pendente = std::move(mensagem);
      }
    } else if (entrada) {
      decisao.Ok = true;
    }
    concluir();
  }

  // Member `ordinal` of source `f` read again from the start, with readers
  // of its own (nested archives read from their parents again).
  Obtido LerDeNovo(const Grupo& g, std::size_t f, std::size_t unidade_id) {
    const FonteDaListagem& dados_fonte = g.Dados->Fontes[f];
    const UnidadeDaListagem& unidade = g.Dados->Unidades[unidade_id];
    std::shared_ptr<const std::string> bytes;
    if (dados_fonte.Pai != kNenhum) {
      Obtido pai = LerDeNovo(g, dados_fonte.Pai, g.Fontes[f].Abertura);
      if (pai.Passo != PassoCompactado::Ok || pai.Grande) return pai;
      bytes = std::make_shared<const std::string>(std::move(pai.Bytes));
    }
    const std::size_t limite = LimiteDoMembro();
    Obtido obtido;
    if (dados_fonte.Zip) {
      int erro = 0;
      std::unique_ptr<OrigemZip> origem =
          bytes ? OrigemZip::DaMemoria(bytes) : OrigemZip::DoDisco(dados_fonte.Caminho, erro);
      if (!origem) {
        obtido.Passo = PassoCompactado::FalhaDoArquivo;
        return obtido;
      }
      const LeituraDoMembroZip lido =
          dados_fonte.Zip->LerMembro(*origem, unidade.Ordinal, obtido.Bytes, limite);
      obtido.Passo = lido.Passo;
      MarcarGrande(obtido, limite);
      return obtido;
    }
    Cursor cursor;
    std::int64_t passados = 0;
    return Avancar(cursor, dados_fonte, bytes, unidade, 0, passados);
  }
};

LeituraDeMembros::LeituraDeMembros(const Listagem& listagem)
    : estado_(std::make_unique<Estado>(listagem)) {
  Estado& e = *estado_;
  if (!e.dados) return;
  e.grupos.resize(e.dados->Grupos.size());
  for (std::size_t gi = 0; gi < e.dados->Grupos.size(); ++gi) {
    const GrupoDaListagem& dados = e.dados->Grupos[gi];
    Estado::Grupo& g = e.grupos[gi];
    g.Dados = &dados;
    g.Fontes.resize(dados.Fontes.size());
    g.Etapas.assign(dados.Unidades.size(), Etapa::Livre);
    g.EntradaOuSeguinte.assign(dados.Unidades.size(), kNenhum);
    for (std::size_t f = 0; f < dados.Fontes.size(); ++f) {
      g.Fontes[f].Dados = &dados.Fontes[f];
      g.Fontes[f].Sequencial = !dados.Fontes[f].Zip;
    }
    std::size_t seguinte = kNenhum;
    for (std::size_t u = dados.Unidades.size(); u-- > 0;) {
      if (dados.Unidades[u].Entrada != kNenhum) seguinte = dados.Unidades[u].Entrada;
      g.EntradaOuSeguinte[u] = seguinte;
    }
    for (std::size_t u = 0; u < dados.Unidades.size(); ++u) {
      const UnidadeDaListagem& unidade = dados.Unidades[u];
      g.Fontes[unidade.Fonte].Unidades.push_back(u);
      if (unidade.Aberta != kNenhum) g.Fontes[unidade.Aberta].Abertura = u;
      for (std::size_t f = unidade.Fonte; f != kNenhum; f = dados.Fontes[f].Pai) {
        g.Fontes[f].Ultima = std::max(g.Fontes[f].Ultima, u);
      }
    }
  }
}

LeituraDeMembros::~LeituraDeMembros() = default;

void LeituraDeMembros::AoMudar(std::function<void(std::size_t)> aviso) {
  const std::lock_guard<std::mutex> trava(estado_->mutex);
  estado_->aviso = std::move(aviso);
}

namespace {

// The group and unit of entry `indice`, or nothing for an entry that is no
// member.
const EstadoDaListagem::Local* LocalDe(const std::shared_ptr<const EstadoDaListagem>& dados,
                                       std::size_t indice) {
  if (!dados || indice >= dados->LocalDaEntrada.size() ||
      dados->LocalDaEntrada[indice].Grupo == kNenhum) {
    return nullptr;
  }
  return &dados->LocalDaEntrada[indice];
}

}  // namespace

bool LeituraDeMembros::ProntaDesdeOInicio(std::size_t indice) const {
  const EstadoDaListagem::Local* local = LocalDe(estado_->dados, indice);
  if (local == nullptr) return true;
  const GrupoDaListagem& g = estado_->dados->Grupos[local->Grupo];
  return static_cast<bool>(g.Fontes[g.Unidades[local->Unidade].Fonte].Zip);
}

std::uint64_t LeituraDeMembros::TamanhoDeclarado(std::size_t indice) const {
  const EstadoDaListagem::Local* local = LocalDe(estado_->dados, indice);
  if (local == nullptr) return 0;
  const std::uint64_t declarado =
      estado_->dados->Grupos[local->Grupo].Unidades[local->Unidade].Declarado;
  // One declared past the limit is refused without being decompressed.
  return declarado > static_cast<std::uint64_t>(estado_->dados->Limites.PorMembro) ? 0 : declarado;
}

std::optional<std::string> LeituraDeMembros::Tomar(std::size_t indice) {
  Estado& e = *estado_;
  const EstadoDaListagem::Local* local = LocalDe(e.dados, indice);
  if (local == nullptr) return std::nullopt;
  std::unique_lock<std::mutex> trava(e.mutex);
  Estado::Grupo& g = e.grupos[local->Grupo];
  const std::size_t u = local->Unidade;
  const std::size_t f = g.Dados->Unidades[u].Fonte;
  if (g.Fontes[f].Sequencial) {
    // Ready by the time it is taken; otherwise read on to it.
    while (g.Etapas[u] < Etapa::Lida) {
      if (!g.Fontes[f].EmUso && !g.Fontes[f].Parada &&
          (g.Dados->Fontes[f].Pai == kNenhum || g.Fontes[f].Bytes)) {
        e.Produzir(g, f, trava);
      } else if (g.Dados->Fontes[f].Pai != kNenhum && !g.Fontes[f].Bytes && !g.Fontes[f].SemBytes) {
        e.GarantirBytes(g, f, trava);
      } else {
        e.mudou.wait(trava);
      }
    }
  } else if (g.Etapas[u] == Etapa::Livre) {
    g.Etapas[u] = Etapa::Lendo;
    Obtido obtido = e.LerDireto(g, u, trava);
    std::optional<std::string> bytes;
    if (obtido.Passo == PassoCompactado::Ok && !obtido.Grande && !obtido.Pulado) {
      bytes = std::move(obtido.Bytes);
    }
    obtido.Bytes.clear();
    obtido.Tomado = true;
    e.Guardar(g, u, std::move(obtido), trava, false);
    return bytes;
  } else {
    e.mudou.wait(trava, [&] { return g.Etapas[u] >= Etapa::Lida; });
  }
  auto it = g.Lidas.find(u);
  if (it == g.Lidas.end() || it->second.Tomado) return std::nullopt;
  const Obtido& obtido = it->second;
  const bool legivel =
      obtido.Passo == PassoCompactado::Ok && !obtido.Grande && !obtido.Pulado && !obtido.Limite;
  const bool parado = e.guardados >= kBytesGuardados;
  std::string bytes = e.TirarBytes(it->second, g, u);
  // A reader held back by the bytes not taken may go on.
  if (parado && e.guardados < kBytesGuardados) e.Avisar(trava, kNenhumIndice);
  if (!legivel) return std::nullopt;
  return bytes;
}

bool LeituraDeMembros::Produzir(std::size_t janela_fim) {
  Estado& e = *estado_;
  std::unique_lock<std::mutex> trava(e.mutex);
  for (std::size_t gi = e.primeiro_grupo; gi < e.grupos.size(); ++gi) {
    Estado::Grupo& g = e.grupos[gi];
    if (g.Terminado) continue;
    if (g.EntradaOuSeguinte.empty() || g.EntradaOuSeguinte[0] >= janela_fim) break;
    // The source whose first unit not read comes first in the listing.
    std::size_t melhor = kNenhum;
    for (std::size_t f = 0; f < g.Fontes.size(); ++f) {
      if (!e.PodeProduzir(g, f, janela_fim)) continue;
      if (melhor == kNenhum || g.Fontes[f].Unidades[g.Fontes[f].Frente] <
                                   g.Fontes[melhor].Unidades[g.Fontes[melhor].Frente]) {
        melhor = f;
      }
    }
    if (melhor != kNenhum) {
      e.Produzir(g, melhor, trava);
      return true;
    }
    // A nested archive read in its own order inside one read through its
    // directory waits for its bytes: read them.
    for (std::size_t f = 0; f < g.Fontes.size(); ++f) {
      Estado::Fonte& fonte = g.Fontes[f];
      if (!fonte.Sequencial || fonte.Dados->Pai == kNenhum || fonte.Bytes || fonte.SemBytes ||
          fonte.Carregando || fonte.Frente >= fonte.Unidades.size()) {
        continue;
      }
      if (g.Fontes[fonte.Dados->Pai].Sequencial) continue;
      if (g.EntradaOuSeguinte[fonte.Unidades[fonte.Frente]] >= janela_fim) continue;
      e.GarantirBytes(g, f, trava);
      return true;
    }
  }
  return false;
}

ConteudoDoMembro LeituraDeMembros::Decidir(std::size_t indice) {
  Estado& e = *estado_;
  ConteudoDoMembro conteudo;
  const EstadoDaListagem::Local* local = LocalDe(e.dados, indice);
  if (local == nullptr) {
    conteudo.Falhou = true;
    if (indice < e.listagem.Entradas.size()) conteudo.Erro = e.listagem.Entradas[indice].Erro;
    return conteudo;
  }
  std::unique_lock<std::mutex> trava(e.mutex);
  Estado::Grupo& g = e.grupos[local->Grupo];
  const std::size_t u = local->Unidade;
  e.Decidir(g);
  auto it = g.Decisoes.find(u);
  if (it == g.Decisoes.end()) {
    // Asked before the members ahead of it were read: a caller's mistake.
    conteudo.Falhou = true;
    conteudo.Erro = "erro interno: membro decidido fora de ordem.";
    return conteudo;
  }
  conteudo.Falhou = !it->second.Ok;
  conteudo.Erro = std::move(it->second.Erro);
  g.Decisoes.erase(it);
  return conteudo;
}

ConteudoDoMembro LeituraDeMembros::Ler(std::size_t indice) {
  Estado& e = *estado_;
  const EstadoDaListagem::Local* local = LocalDe(e.dados, indice);
  if (local == nullptr) return Decidir(indice);
  std::unique_lock<std::mutex> trava(e.mutex);
  Estado::Grupo& g = e.grupos[local->Grupo];
  const std::size_t u = local->Unidade;
  for (;;) {
    e.Decidir(g);
    if (g.Etapas[u] == Etapa::Decidida) break;
    // Whatever comes before it, read by this thread when it can.
    bool fez = false;
    for (std::size_t q = g.Decididas; q <= u && !fez; ++q) {
      if (g.Etapas[q] != Etapa::Livre) continue;
      const std::size_t f = g.Dados->Unidades[q].Fonte;
      Estado::Fonte& fonte = g.Fontes[f];
      if (!fonte.Sequencial) {
        g.Etapas[q] = Etapa::Lendo;
        Obtido obtido = e.LerDireto(g, q, trava);
        e.Guardar(g, q, std::move(obtido), trava);
        fez = true;
      } else if (fonte.Dados->Pai != kNenhum && !fonte.Bytes && !fonte.SemBytes) {
        if (!g.Fontes[fonte.Dados->Pai].Sequencial || !g.Fontes[fonte.Dados->Pai].EmUso) {
          e.GarantirBytes(g, f, trava);
          fez = true;
        }
      } else if (!fonte.EmUso && !fonte.Parada) {
        e.Produzir(g, f, trava);
        fez = true;
      }
    }
    if (!fez) e.mudou.wait(trava);
  }
  ConteudoDoMembro conteudo;
  auto d = g.Decisoes.find(u);
  if (d == g.Decisoes.end()) {
    // Decided and taken by an earlier request: read again, with a reader of
    // its own.
    trava.unlock();
    const UnidadeDaListagem& unidade = g.Dados->Unidades[u];
    Obtido obtido = e.LerDeNovo(g, unidade.Fonte, u);
    if (obtido.Passo == PassoCompactado::Ok && !obtido.Grande) {
      conteudo.Bytes = std::move(obtido.Bytes);
    } else {
      conteudo.Falhou = true;
      conteudo.Erro =
          msg::ArquivoMudou(e.listagem.Entradas[indice].Nome, g.Dados->Fontes[unidade.Fonte].Nome);
    }
    return conteudo;
  }
  conteudo.Falhou = !d->second.Ok;
  conteudo.Erro = std::move(d->second.Erro);
  g.Decisoes.erase(d);
  if (!conteudo.Falhou) {
    auto it = g.Lidas.find(u);
    if (it != g.Lidas.end() && !it->second.Tomado) {
      conteudo.Bytes = e.TirarBytes(it->second, g, u);
      g.Lidas.erase(it);
    }
  }
  return conteudo;
}

}  // namespace tavolux
