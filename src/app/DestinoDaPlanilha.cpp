/*
 * Decides whether a run may write its workbook at a path by comparing the identity of the file
 * already there with those of the files the run depends on. The constructor takes that identity
 * once; the two checks, one for before the folder is listed and one for the finished listing,
 * compare against it and stop at the first reason to refuse. Both return a RecusaDoDestino, which
 * tests false when they found no objection. AvisarRecusa turns a refusal into the message for the
 * user.
 */
#include "app/DestinoDaPlanilha.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "app/EstadoDaListagem.h"
#include "comum/CausaDoSistema.h"
#include "comum/TextoUtf8.h"
#include "report/excel/ArquivoExistente.h"

namespace tavolux {

namespace {

// A path may hold bytes that are not valid UTF-8, so the text is made valid before it joins a
// message.
std::string Aspas(const std::string& texto) {
  std::string aspas = "\"";
  aspas += ComoUtf8Valido(texto);
  aspas += '"';
  return aspas;
}

// Every refusal says where the workbook was asked to go, why not, and what
// to do.
std::string TextoDaRecusa(const std::string& caminho, const std::string& razao,
                          const std::string& conselho) {
  return "A planilha não pode ser gravada em " + Aspas(caminho) + ": " + razao + ". " + conselho;
}

const char* NomeDoTipo(TipoDeArquivo tipo) {
  switch (tipo) {
    case TipoDeArquivo::Fifo:
      return "um pipe nomeado (FIFO)";
    case TipoDeArquivo::Socket:
      return "um socket";
    case TipoDeArquivo::Dispositivo:
      return "um dispositivo";
    default:
      return "um arquivo especial";
  }
}

// The first entry of `listagem` (a file on disk) whose identity is
// `identidade`, or the count of entries when none is. A hundred thousand
// files take a fifth of a second one by one, so a few threads share them,
// in blocks taken in listing order; a thread that cannot be made leaves its
// share to the others.
std::size_t PrimeiraEntradaIgual(const Listagem& listagem, const IdentidadeDeArquivo& identidade) {
  constexpr std::size_t kBloco = 512;
  constexpr unsigned kThreads = 8;
  const std::size_t n = listagem.Entradas.size();
  std::atomic<std::size_t> proximo{0};
  // Starts at n, meaning none found, and from then on only goes down.
  std::atomic<std::size_t> achada{n};
  // Runs at once in the helpers and the calling thread. They share proximo and achada by
  // reference, while outro belongs to each run.
  const auto procurar = [&] {
    IdentidadeDeArquivo outro;
    for (;;) {
      const std::size_t inicio = proximo.fetch_add(kBloco);
      // Blocks are handed out in rising order, so one that starts at or past the match found can
      // only hold later entries. Earlier blocks are already taken, and their threads still finish
      // them. With 1300 entries the blocks start at 0, 512 and 1024 (ending at 1300); the next
      // start, 1536, ends the search.
      if (inicio >= n || inicio >= achada.load()) return;
      const std::size_t fim = std::min(n, inicio + kBloco);
      for (std::size_t i = inicio; i < fim; ++i) {
        const EntradaListada& entrada = listagem.Entradas[i];
        // Members of archives have no file of their own on disk; NaListagem checks the archive
        // that holds them.
        if (entrada.Leitura != EntradaListada::Tipo::Arquivo) continue;
        if (IdentificarArquivo(entrada.CaminhoNoDisco(), outro) != 0 || !(outro == identidade)) {
          continue;
        }
        // The earliest in listing order wins, whichever thread finds it.
        std::size_t atual = achada.load();
        // A failed exchange reloads atual, so the loop ends once i is stored or a smaller index is
        // there. If 700 is stored first, 30 replaces it; if 30 is first, 700 is dropped.
        while (i < atual && !achada.compare_exchange_weak(atual, i)) {
        }
        break;
      }
    }
  };
  std::vector<std::thread> ajudantes;
  const unsigned threads = std::min(ProcessadoresDisponiveis(), kThreads);
  // A helper is started only if there is a block for it beyond those of the threads before it: 512
  // entries start none, 513 one, and more than 3584 the full seven, processors permitting.
  for (unsigned t = 1; t < threads && n > kBloco * t; ++t) {
    try {
      ajudantes.emplace_back(procurar);
    } catch (const std::system_error&) {
      break;
    }
  }
  // The calling thread searches too, so the answer is complete even with no helper.
  procurar();
  // The helpers use this function's locals, so they must end before it returns; only then is
  // achada final.
  for (std::thread& ajudante : ajudantes) ajudante.join();
  return achada.load();
}

// Tipo and Erro keep their defaults; callers whose reason needs them fill them in.
RecusaDoDestino Recusa(RecusaDoDestino::Motivo motivo, std::string nome = {}) {
  RecusaDoDestino recusa;
  recusa.Razao = motivo;
  recusa.Nome = std::move(nome);
  return recusa;
}

}  // namespace

DestinoDaPlanilha::DestinoDaPlanilha(const std::string& caminho) : caminho_(caminho) {
  // A path that leads nowhere (or through something the save will refuse
  // by its own message) replaces nothing.
  existe_ = !caminho.empty() && IdentificarArquivo(caminho, identidade_) == 0;
}

// The identity and file type checks come before the confirmation is looked at, so agreeing to
// replace the file never lifts them.
RecusaDoDestino DestinoDaPlanilha::AntesDaListagem(const std::string& escolhido,
                                                   const std::string& banco,
                                                   bool substituicao_confirmada) const {
  using Motivo = RecusaDoDestino::Motivo;
  if (!existe_) return {};
  IdentidadeDeArquivo outro;
  if (IdentificarPrograma(outro) == 0 && outro == identidade_) return Recusa(Motivo::Programa);
  if (IdentificarArquivo(banco, outro) == 0 && outro == identidade_) return Recusa(Motivo::Banco);
  if (IdentificarArquivo(escolhido, outro) == 0 && outro == identidade_) {
    return Recusa(Motivo::Compactado, escolhido);
  }
  InfoDeArquivo info;
  if (const int erro = ConsultarCaminho(caminho_, info); erro != 0) {
    RecusaDoDestino recusa = Recusa(Motivo::Ilegivel);
    recusa.Erro = erro;
    return recusa;
  }
  // A folder is refused by the save, with its own message.
  if (info.Tipo == TipoDeArquivo::Pasta) return {};
  // Decided before the contents are examined, since opening a FIFO to read can block until
  // something writes to it.
  if (info.Tipo != TipoDeArquivo::Comum) {
    RecusaDoDestino recusa = Recusa(Motivo::NaoEhArquivoComum);
    recusa.Tipo = info.Tipo;
    return recusa;
  }
  // The confirmation waives only the look at the contents below.
  if (substituicao_confirmada) return {};
  excel::ConteudoExistente conteudo = excel::ConteudoExistente::Outro;
  if (const int erro = excel::ExaminarArquivoExistente(caminho_, conteudo); erro != 0) {
    RecusaDoDestino recusa = Recusa(Motivo::Ilegivel);
    recusa.Erro = erro;
    return recusa;
  }
  if (conteudo == excel::ConteudoExistente::Outro) return Recusa(Motivo::NaoEhPlanilha);
  return {};
}

RecusaDoDestino DestinoDaPlanilha::NaListagem(const Listagem& listagem) const {
  using Motivo = RecusaDoDestino::Motivo;
  if (!existe_) return {};
  // An index equal to the number of entries means no match.
  if (const std::size_t i = PrimeiraEntradaIgual(listagem, identidade_);
      i < listagem.Entradas.size()) {
    return Recusa(Motivo::Documento, listagem.Entradas[i].Nome);
  }
  IdentidadeDeArquivo outro;
  // The archives named in the folders walked; the chosen one was looked at
  // before the listing.
  if (listagem.Estado) {
    for (const GrupoDaListagem& grupo : listagem.Estado->Grupos) {
      if (grupo.Fontes.empty()) continue;
      // Only the group's first archive is on disk; the others are nested in it and have no path to
      // compare.
      const FonteDaListagem& fonte = grupo.Fontes.front();
      if (IdentificarArquivo(fonte.Caminho, outro) == 0 && outro == identidade_) {
        return Recusa(Motivo::Compactado, fonte.Nome);
      }
    }
  }
  return {};
}

// Sends nothing for Nenhum, so it can be given the result of a check that passed. The switch has
// no default: a Motivo added without a case here would refuse without a message.
void AvisarRecusa(Mensagens& mensagens, const std::string& caminho, const RecusaDoDestino& recusa) {
  const std::string conselho = "Escolha outro nome para a planilha.";
  switch (recusa.Razao) {
    case RecusaDoDestino::Motivo::Nenhum:
      return;
    case RecusaDoDestino::Motivo::Documento:
      mensagens.Aviso(TextoDaRecusa(
          caminho, "esse arquivo é o documento " + Aspas(recusa.Nome) + ", lido nesta conversão",
          conselho));
      return;
    case RecusaDoDestino::Motivo::Compactado:
      mensagens.Aviso(TextoDaRecusa(
          caminho,
          "esse arquivo é o arquivo compactado " + Aspas(recusa.Nome) + ", lido nesta conversão",
          conselho));
      return;
    case RecusaDoDestino::Motivo::Banco:
      mensagens.Aviso(
          TextoDaRecusa(caminho, "esse arquivo é o banco de dados do Tavolux", conselho));
      return;
    case RecusaDoDestino::Motivo::Programa:
      mensagens.Aviso(TextoDaRecusa(caminho, "esse arquivo é o próprio programa", conselho));
      return;
    case RecusaDoDestino::Motivo::NaoEhArquivoComum:
      mensagens.Aviso(TextoDaRecusa(
          caminho, std::string("esse caminho não é um arquivo comum, é ") + NomeDoTipo(recusa.Tipo),
          conselho));
      return;
    // Has its own advice, because deleting the old file also clears the way.
    case RecusaDoDestino::Motivo::NaoEhPlanilha:
      mensagens.Aviso(TextoDaRecusa(caminho,
                                    "esse arquivo já existe e não é uma planilha do Excel, e foi "
                                    "mantido como estava",
                                    "Apague-o ou escolha outro nome para a planilha."));
      return;
    case RecusaDoDestino::Motivo::Ilegivel:
      mensagens.Aviso(TextoDaRecusa(caminho,
                                    "esse arquivo já existe e não pôde ser conferido (" +
                                        CausaDoSistema(recusa.Erro) +
                                        "), e foi mantido como estava",
                                    conselho));
      return;
  }
}

}  // namespace tavolux
