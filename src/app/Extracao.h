// The extraction run, without a window: checks the two paths, empties the
// store, lists the folder (with its sub-folders and archives when asked),
// reads and stores every listed document, writes one row per note on the
// sheet of its final situation, writes the totals and the extra sheets asked
// for, saves the workbook and offers to open it, and always returns the
// window to idle.
// The window, the command line and the tests each call it with their own
// message port.
#pragma once

#include <array>
#include <chrono>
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

class Extracao {
 public:
  // The store and the report persist across runs of one program.
  Extracao(Mensagens& mensagens, Separadores sep);

  // Start-up: the executable's folder is `caminho_exe` with its trailing
  // separator, the store is Banco/database.sqlite in it ('\' on Windows), and
  // the store is opened; a failure goes to the default error report and the
  // program goes on (the first statement of a run tries again). With
  // `abrir_banco` false the store is left for the run to open: the command
  // line, whose one run follows at once, so that a store that cannot be
  // opened is said once, by the run.
  void Iniciar(const std::string& caminho_exe, bool abrir_banco = true);
  const std::string& CaminhoExe() const { return caminho_exe_; }
  const std::string& CaminhoBanco() const { return caminho_banco_; }

  // One run with `opcoes`, as the window's "Extrair" button and the command
  // line start it. Reports through the message port only. A stop asked of
  // `cancelamento` ends it where it can clean up: no workbook saved, an
  // older one kept.
  ResumoExecucao Executar(const OpcoesExecucao& opcoes, const Cancelamento& cancelamento);
  ResumoExecucao Executar(const OpcoesExecucao& opcoes);

  // How long the store waits for a lock another program holds on its file
  // (BancoNotas::Espera, a minute unless changed); before Iniciar.
  void DefinirEsperaDoBanco(std::chrono::milliseconds espera) { banco_.Espera = espera; }

  // Tests: the note sheets take rows up to `linha` only
  // (Relatorio::LimitarLinhasParaTeste).
  void LimitarLinhasDasNotasParaTeste(int linha) { relatorio_.LimitarLinhasParaTeste(linha); }

  // True while a workbook is held open: a run that wrote notes and has not
  // saved or discarded it yet.
  bool PlanilhaAberta() const { return relatorio_.ExcelAtivo(); }
  // The report, for those who look at its sheets and counters.
  const Relatorio& RelatorioExcel() const { return relatorio_; }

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
  Separadores sep_;
  std::string caminho_exe_;
  std::string caminho_banco_;
  BancoNotas banco_;
  Relatorio relatorio_;
  // The run under way: its options and the request to stop it.
  const OpcoesExecucao* opcoes_ = nullptr;
  const Cancelamento* cancelamento_ = nullptr;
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
