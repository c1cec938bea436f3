// One run of the extraction, from the path checks to the save: the listing,
// the first pass (every document read and stored), the rows of each note on
// the sheet of its final situation, the totals and the extra sheets, the
// save, and the window back to idle. Extracao makes one for each run, with
// the store, the workbook and the message port, which outlive it; what the
// run learns of its documents (their keys, rowids, failures) ends with it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/LeituraAntecipada.h"
#include "app/Listagem.h"
#include "comum/ArquivoLido.h"
#include "comum/Cancelamento.h"
#include "comum/Mensagens.h"
#include "comum/NotaFiscal.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "nfe/LeitorNFe.h"
#include "report/Relatorio.h"
#include "store/BancoNotas.h"

namespace tavolux {

class BarraDeProgresso;

// What one run did, for the command line's summary.
struct ResumoExecucao {
  int Arquivos = 0;     // entries listed and handed to the per-document step
  int Compactados = 0;  // archives whose members were listed (nested ones included)
  int Autorizadas = 0;  // rows written to each sheet
  int Canceladas = 0;
  int Denegadas = 0;
  int Ignorados = 0;  // documents that are neither a note nor a cancellation
  // Entries whose document step reported an error, and notes whose row met
  // one (a text cut to what a cell holds, a row that could not be written).
  int ArquivosComErro = 0;
  bool PlanilhaSalva = false;       // the workbook was written
  bool ErroNaExecucao = false;      // an error escaped the run (default report)
  bool ParouNaVerificacao = false;  // ended at a path check or an empty folder
  // Why the run was stopped (Cancelamento::Motivo: a signal's number, or
  // Cancelamento::kPeloUsuario); 0 when it was not.
  int Interrompida = 0;
};

// What the per-document step made of one listed entry.
enum class ResultadoDocumento { Nota, Cancelamento, Ignorado, Erro };

class Corrida {
 public:
  // A run with `opcoes` and the request to stop it, `cancelamento`, over the
  // program's store `banco` (its file `caminho_banco`, for messages) and
  // workbook `relatorio`; all must outlive the run.
  Corrida(Mensagens& mensagens, const Separadores& sep, BancoNotas& banco, Relatorio& relatorio,
          const std::string& caminho_banco, const OpcoesExecucao& opcoes,
          const Cancelamento& cancelamento);
  Corrida(const Corrida&) = delete;
  Corrida& operator=(const Corrida&) = delete;

  // The run, once. Reports through the message port only.
  ResumoExecucao Executar();

 private:
  // The per-document step for a document already read (LerDocumento), named
  // `nome` in messages, entry `indice` of the run's listing (if any); what
  // became of it goes to `registro`, when given
  // (the sheet "Arquivos"). A text too long for a cell is cut and said, and
  // counts in `cortes`.
  ResultadoDocumento RegistrarDocumento(DocumentoLido& lido, const std::string& nome,
                                        std::size_t indice, ArquivoLido* registro, int& cortes);
  // What the reader found in one document, handed to the store
  // (RegistrarNoBanco) and noted for the rows' lookups; `indice` is its
  // entry in the listing.
  void Registrar(const ConteudoNFe& conteudo, std::size_t indice);
  // The first pass over the entries of `listagem`: each read, stored and
  // counted in `resumo`, the bar moving once per entry.
  void RegistrarTodos(const Listagem& listagem, BarraDeProgresso& barra, ResumoExecucao& resumo);
  // The second pass and what follows it: the rows, their counts in `resumo`,
  // the totals, the sheets after the note sheets; the alert when no note gave
  // a row.
  void EscreverPlanilhas(ResumoExecucao& resumo);
  // The sheet "Arquivos", from the records of the first pass.
  void EscreverArquivos();
  // How messages name the document a note's row comes from: its file, when
  // the run knows it, else its key.
  std::string DocumentoDaNota(const std::string& chave, Situacao situacao);
  // Whether the note sheets show the tax reform's columns: as the options
  // say, or, automatically, when a note that carries them gets a row.
  bool MostrarReforma();
  // The sheet "Itens" and the sums of "Resumo" while they are written.
  struct SaidaDosItens;
  // The sheets after the note sheets, each when its option asks for it;
  // `itens` holds what the rows' pass already wrote of "Itens" and "Resumo".
  void EscreverPlanilhasExtras(std::optional<SaidaDosItens>& itens);
  // The rest of "Itens" (the items of the notes not authorised) and "Resumo".
  void EscreverItens(std::optional<SaidaDosItens>& itens);
  // The items of the note of rowid `linha`, written on `situacao`'s sheet; a
  // failure is said and the run goes on.
  void EscreverItensDaNota(SaidaDosItens& itens, Situacao situacao, const NotaFiscal& nota,
                           std::int64_t linha);
  // The rows: one per access key, in the order of the key's first note read
  // without error, on the sheet of its final situation. A row that fails is
  // not written, is said naming its document, and counts in `resumo`. When
  // the run writes items, an authorised note's items follow its row at once
  // (their rows come first in "Itens", and its compression overlaps the note
  // sheet's); the others' rowids wait in `linhas_`.
  void EscreverLinhas(ResumoExecucao& resumo, std::optional<SaidaDosItens>& itens);
  // Saves the workbook at `caminho`, says so and offers to open it.
  void SalvarPlanilha(const std::string& caminho, BarraDeProgresso& barra, ResumoExecucao& resumo);
  // Reads the key's first note of its final situation into its copy; null
  // when the key has no note left in the store.
  const NotaFiscal* NotaFinal(const std::string& chave, Situacao& situacao);

  Mensagens& mensagens_;
  // The user's number separators, for the totals the extra sheets write.
  const Separadores& sep_;
  BancoNotas& banco_;
  Relatorio& relatorio_;
  const std::string& caminho_banco_;
  // The run under way: its options and the request to stop it.
  const OpcoesExecucao* const opcoes_;
  const Cancelamento* const cancelamento_;
  OpcoesLeitura leitura_;
  // The copies of the note whose row is being written, by situation.
  std::array<NotaFiscal, kQuantidadeSituacoes> copias_;
  // The rowids of the notes written on each sheet whose items wait for the
  // end of the rows, in row order: the cancelled and denied sheets', and the
  // authorised sheet's only when "Itens" could not be added during the rows.
  std::array<std::vector<std::int64_t>, kQuantidadeSituacoes> linhas_;
  // The run's listing, while it runs, and each stored note's rowid with its
  // entry, in the order stored, so a row's failure names its file.
  const Listagem* listagem_ = nullptr;
  std::vector<std::pair<std::int64_t, std::uint32_t>> origens_;
  // Keys of the run that some document denied, and keys that a registered
  // cancellation named: only those can have a note on another sheet than
  // the authorised one, so only those are looked for there.
  std::unordered_set<std::string> denegadas_, canceladas_;
  // The keys whose row could not be written, each with the message said,
  // for the sheet "Arquivos" (kept only when it is asked for).
  std::unordered_map<std::string, std::string> linhas_com_erro_;
};

}  // namespace tavolux
