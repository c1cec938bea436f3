// Saving a workbook as .xlsx, atomically (see SalvarXlsx.h).
#include "report/excel/SalvarXlsx.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "comum/CausaDoSistema.h"
#include "comum/Erro.h"
#include "comum/Plataforma.h"
#include "report/excel/Compressao.h"
#include "report/excel/EstadoExcel.h"
#include "report/excel/Libxlsxwriter.h"
#include "report/excel/LinhasXml.h"
#include "report/excel/MensagensDeGravacao.h"
#include "report/excel/MontagemXlsx.h"

namespace tavolux::excel {

namespace {

namespace fs = std::filesystem;

// How every temporary file of a save begins its name, followed by a few
// characters that make it unique. Short and the same whatever the target is
// called, so a target whose name fits in its folder has temporaries that fit
// too; and what a killed save leaves is told by this name.
constexpr std::string_view kPrefixoTemporario = ".tavolux.tmp-";

// A new empty file beside the target, with the mode any new file of the
// user gets, held as in use while the object lives (ArquivoReservado): a
// save that starts later in the same folder leaves it alone while this
// process lives, and removes it once a kill has left it behind. Removed
// with the object unless handed over.
class ArquivoTemporario {
 public:
  explicit ArquivoTemporario(const fs::path& pasta_alvo) {
    caminho_ = TextoDoCaminho(pasta_alvo / CaminhoDoSistema(std::string(kPrefixoTemporario)));
    if (const int numero = reserva_.Criar(caminho_); numero != 0) {
      throw Erro("Não foi possível gravar na pasta " + Citar(TextoDoCaminho(pasta_alvo)) + ": " +
                 CausaDoSistema(numero) + ".");
    }
  }
  ~ArquivoTemporario() {
    if (!caminho_.empty()) RemoverArquivo(caminho_);
  }
  ArquivoTemporario(const ArquivoTemporario&) = delete;
  ArquivoTemporario& operator=(const ArquivoTemporario&) = delete;
  const std::string& Caminho() const { return caminho_; }
  // It became the target: kept, and no longer held.
  void Entregue() {
    caminho_.clear();
    reserva_.Soltar();
  }

 private:
  std::string caminho_;
  ArquivoReservado reserva_;
};

// Removes from `pasta_alvo` the temporary files that saves killed before
// their end left behind: their name begins with kPrefixoTemporario and no
// live process holds them (a save beside this one keeps its own). libxlsxwriter's own temporary
// files need nothing: they are removed from the folder as soon as they are open (on Windows, when
// they close, which the system does for a killed process too).
void RemoverTemporariosAbandonados(const fs::path& pasta_alvo) {
  const std::string pasta = PastaComSeparador(TextoDoCaminho(pasta_alvo));
  for (const std::string& nome : ListarPasta(pasta)) {
    if (nome.size() > kPrefixoTemporario.size() && nome.rfind(kPrefixoTemporario, 0) == 0) {
      RemoverSeAbandonado(pasta + nome);
    }
  }
}

// libxlsxwriter prints the numbers of its parts (column widths, page
// margins) with printf, which follows LC_NUMERIC (the cells' numbers are
// printed by LinhasXml, by the C rules always). A program whose locale
// was set from the environment (the window: Qt does it at start-up) would
// write "3667,18" under pt_BR, and no reader opens that file. While alive,
// this thread uses the C rules for numbers and keeps every other category of
// the locale it had; the previous locale comes back on every way out. Other
// threads are not touched.
class NumerosComPonto {
 public:
  NumerosComPonto() {
    if (!c_.Ativo()) throw Erro("Memória insuficiente para salvar a planilha.");
  }

 private:
  NumerosNoPadraoC c_;
};

// Owns a libxlsxwriter workbook until workbook_close, which both writes the
// file and frees it; an abandoned workbook is closed and its file discarded,
// whatever the library says of it on stderr (it may be abandoned because of
// what it would say: no descriptor left, a full disk).
class LivroXlsx {
 public:
  explicit LivroXlsx(lxw_workbook* livro) : livro_(livro) {}
  ~LivroXlsx() {
    if (livro_ == nullptr) return;
    const SaidaDeErroSilenciada calada;
    workbook_close(livro_);
  }
  LivroXlsx(const LivroXlsx&) = delete;
  LivroXlsx& operator=(const LivroXlsx&) = delete;
  lxw_workbook* get() const { return livro_; }
  lxw_error Fechar() {
    lxw_workbook* livro = livro_;
    livro_ = nullptr;
    return workbook_close(livro);
  }

 private:
  lxw_workbook* livro_;
};

// The formats of a workbook, made once per combination of number display,
// quote prefix and alignment.
class Formatos {
 public:
  explicit Formatos(lxw_workbook* livro) : livro_(livro) {}

  lxw_format* Numero(int decimais, bool agrupado, int alinhamento) {
    return Obter(Chave(decimais, agrupado, false, alinhamento, true));
  }
  lxw_format* Data(int alinhamento) {
    return Obter(Chave(0, false, false, alinhamento, true) | kData);
  }
  lxw_format* Texto(bool aspas, int alinhamento) {
    if (!aspas && alinhamento == 1) return nullptr;
    return Obter(Chave(0, false, aspas, alinhamento, false));
  }
  lxw_format* Coluna(int alinhamento) {
    return alinhamento == 1 ? nullptr : Obter(Chave(0, false, false, alinhamento, false));
  }
  // The index of `formato` in the file's styles, as a cell refers to it.
  static int Estilo(lxw_format* formato) {
    return formato == nullptr ? LinhasXml::kSemFormato : xlsxwriter::IndiceDoEstilo(formato);
  }

 private:
  static constexpr int kData = 1 << 14;
  static int Chave(int decimais, bool agrupado, bool aspas, int alinhamento, bool numero) {
    return decimais | (agrupado ? 1 << 8 : 0) | (aspas ? 1 << 9 : 0) | (numero ? 1 << 10 : 0) |
           (alinhamento << 11);
  }

  lxw_format* Obter(int chave) {
    auto it = cache_.find(chave);
    if (it != cache_.end()) return it->second;
    lxw_format* formato = nullptr;
    {
      // Its complaint of a failed allocation is ours to word.
      const SaidaDeErroSilenciada calada;
      formato = workbook_add_format(livro_);
    }
    if (formato == nullptr) throw Erro("Memória insuficiente para salvar a planilha.");
    if ((chave & kData) != 0) {
      format_set_num_format(formato, "dd/mm/yyyy hh:mm:ss");
    } else if ((chave & (1 << 10)) != 0) {
      // The display the number was typed with: "0", "0.00", "#,##0.00"...
      // (the file always writes these with "." and ","; the reader shows
      // them in its own locale).
      std::string padrao = (chave & (1 << 8)) != 0 ? "#,##0" : "0";
      const int decimais = chave & 0xFF;
      if (decimais > 0) padrao += "." + std::string(static_cast<std::size_t>(decimais), '0');
      format_set_num_format(formato, padrao.c_str());
    }
    // Without the library's mark (before 1.1.5) the cell is still written
    // as a string, so "040" or a key stays text in the file; only the
    // apostrophe a user would see on editing the cell is not kept.
    if constexpr (xlsxwriter::kMarcaAspas) {
#if LXW_VERSION_ID >= 115
      if ((chave & (1 << 9)) != 0) format_set_quote_prefix(formato);
#endif
    }
    switch ((chave >> 11) & 7) {
      case 2:
        format_set_align(formato, LXW_ALIGN_LEFT);
        break;
      case 3:
        format_set_align(formato, LXW_ALIGN_CENTER);
        break;
      case 4:
        format_set_align(formato, LXW_ALIGN_RIGHT);
        break;
      default:
        break;
    }
    cache_.emplace(chave, formato);
    return formato;
  }

  lxw_workbook* livro_;
  std::map<int, lxw_format*> cache_;
};

void VerificarEscrita(lxw_error erro, const std::string& folha) {
  if (erro != LXW_NO_ERROR) {
    throw Erro("Não foi possível gravar a planilha " + Citar(folha) + ": " + lxw_strerror(erro) +
               ".");
  }
}

// A cell refused is told as the library would tell it.
void VerificarCelula(CelulaRecusada recusa, const std::string& folha) {
  switch (recusa) {
    case CelulaRecusada::Nenhuma:
      return;
    case CelulaRecusada::ForaDosLimites:
      VerificarEscrita(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE, folha);
      return;
    case CelulaRecusada::TextoLongo:
      VerificarEscrita(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED, folha);
      return;
  }
}

std::string MensagemFechamento(lxw_error erro, int numero, const std::string& caminho) {
  std::string causa = numero != 0 ? CausaDoSistema(numero) : std::string(lxw_strerror(erro));
  switch (erro) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      return "Memória insuficiente para salvar a planilha " + Citar(caminho) + ".";
    case LXW_ERROR_CREATING_XLSX_FILE:
      return "Não foi possível criar o arquivo " + Citar(caminho) + ": " + causa + ".";
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
      return FalhaDosTemporarios(caminho, causa);
    default:
      if (numero == 0) causa = "erro de gravação (o disco pode estar cheio)";
      return FalhaAoGravar(caminho, causa);
  }
}

// The target folder of `caminho`, checked: it exists and is a folder, and
// `caminho` is no folder itself.
fs::path PastaDoDestino(const std::string& caminho) {
  if (caminho.empty()) throw Erro("O caminho do arquivo da planilha está vazio.");
  const fs::path alvo = CaminhoDoSistema(caminho);
  if (!alvo.has_filename()) {
    throw Erro("O caminho " + Citar(caminho) + " não tem nome de arquivo.");
  }
  const fs::path pasta_alvo = alvo.has_parent_path() ? alvo.parent_path() : fs::path(".");
  const std::string pasta = TextoDoCaminho(pasta_alvo);
  InfoDeArquivo info;
  if (const int numero = ConsultarCaminho(pasta, info); numero != 0) {
    if (numero == ENOENT) throw Erro("A pasta " + Citar(pasta) + " não existe.");
    throw Erro("Não foi possível acessar a pasta " + Citar(pasta) + ": " + CausaDoSistema(numero) +
               ".");
  }
  if (info.Tipo != TipoDeArquivo::Pasta) {
    throw Erro(Citar(pasta) + " não é uma pasta.");
  }
  if (ConsultarCaminho(caminho, info) == 0 && info.Tipo == TipoDeArquivo::Pasta) {
    throw Erro(Citar(caminho) + " é uma pasta; escolha um nome de arquivo.");
  }
  return pasta_alvo;
}

// Rows handed over are gathered in batches, which a thread of the recording
// turns into XML and compresses while the run goes on with the next rows.
constexpr std::size_t kLinhasPorLote = 512;
// Batches handed over and not yet written; beyond them the run waits, so
// memory does not grow when it is faster than the writing.
constexpr std::size_t kLotesEmEspera = 4;
// XML of rows compressed at a time, and compressed bytes written at a time.
constexpr std::size_t kXmlPorVez = 1 << 18;
constexpr std::size_t kComprimidoPorVez = 1 << 20;

}  // namespace

// A sheet of the file being written. Its rows become XML, compressed as
// they come into a temporary file of their own; the file is put together
// when every row is in.
struct FolhaDoArquivo {
  lxw_worksheet* planilha = nullptr;
  std::string nome;
  std::vector<double> larguras;
  int alinhamento = 1;
  bool compressao_rapida = false;
  std::size_t colunas = 0;  // widest row written
  std::vector<GraficoDeBarras> graficos;
  LinhasXml linhas;
  std::unique_ptr<Compressao> compressao;  // from its first row on
  std::optional<ArquivoTemporario> arquivo;
  ArquivoParaGravar gravacao;
};

struct LinhaPendente {
  std::size_t folha;
  int numero;
  Linha conteudo;
};

struct GravacaoXlsx::Dados {
  std::string caminho;
  const Cancelamento* cancelamento = nullptr;
  fs::path pasta_alvo;
  ArquivoTemporario temporario;
  std::string pasta_temporarios;
  std::optional<LivroXlsx> livro;
  std::optional<Formatos> formatos;
  std::deque<FolhaDoArquivo> folhas;
  std::vector<LinhaPendente> pendentes;  // the batch being gathered
  bool concluida = false;

  // The writing thread and what it shares with the run's thread. Only it
  // touches the sheets' rows and the formats while it runs.
  std::thread escritor;
  std::mutex mutex;
  std::condition_variable tem_lote, tem_vaga, ocioso;
  // The compressing thread and the pieces of XML it takes, in order, each
  // with its sheet (a sheet's element never moves: the sheets are a deque
  // that only grows at its end).
  std::thread compressor;
  // The system refused to start a thread: the work is done by the caller.
  bool sem_escritor = false;
  bool sem_compressor = false;
  std::condition_variable tem_pedaco, pedaco_livre;
  std::deque<std::pair<FolhaDoArquivo*, std::string>> pedacos;
  bool fim_pedacos = false;
  bool escrevendo = false;  // the writing thread holds a batch
  std::deque<std::vector<LinhaPendente>> lotes;
  bool fim = false;          // no more batches will come
  std::exception_ptr falha;  // what stopped the writing, if anything

  Dados(std::string c, fs::path p)
      : caminho(std::move(c)), pasta_alvo(std::move(p)), temporario(pasta_alvo) {}
};

GravacaoXlsx::GravacaoXlsx(const Pasta::Estado& pasta, const std::string& caminho) {
  fs::path pasta_alvo = PastaDoDestino(caminho);
  RemoverTemporariosAbandonados(pasta_alvo);
  d_ = std::make_unique<Dados>(caminho, std::move(pasta_alvo));
  d_->cancelamento = pasta.cancelamento;
  const NumerosComPonto numeros_com_ponto;
  // libxlsxwriter reports its failures on stderr too, in English ("[ERROR]
  // workbook_close(): ..."), besides returning them; the user gets one
  // Portuguese message from us instead.
  const SaidaDeErroSilenciada calada;
  // The library writes every part of the file but the rows: its sheets
  // stay empty (so it keeps no cell in memory), and the rows, turned into
  // XML and compressed here as they come, are put in them when the file is
  // put together. Its temporary files go to the target folder: the space
  // checked is the one the workbook needs, and a memory-backed /tmp is not
  // filled.
  d_->pasta_temporarios = TextoDoCaminho(d_->pasta_alvo);
  lxw_workbook_options opcoes{};
  opcoes.tmpdir = d_->pasta_temporarios.data();
  d_->livro.emplace(workbook_new_opt(d_->temporario.Caminho().c_str(), &opcoes));
  if (d_->livro->get() == nullptr) throw Erro("Memória insuficiente para salvar a planilha.");
  d_->formatos.emplace(d_->livro->get());
  for (const auto& folha : pasta.folhas) NovaFolha(folha->estado());
  d_->pendentes.reserve(kLinhasPorLote);
}

GravacaoXlsx::~GravacaoXlsx() {
  if (!d_) return;
  Parar();
  PararCompressao();
  if (d_->concluida || !d_->livro) return;
  // Abandoned: the library still writes what it has when closed (silenced
  // by LivroXlsx), and the temporary files go.
  d_->livro.reset();
}

void GravacaoXlsx::NovaFolha(const Folha::Estado& e) {
  const NumerosComPonto numeros_com_ponto;
  const SaidaDeErroSilenciada calada;
  FolhaDoArquivo& f = d_->folhas.emplace_back();
  f.planilha = workbook_add_worksheet(d_->livro->get(), e.nome.c_str());
  if (f.planilha == nullptr) {
    d_->folhas.pop_back();
    throw Erro("Não foi possível criar a planilha " + Citar(e.nome) +
               " no arquivo (nome recusado ou sem espaço para arquivos temporários).");
  }
  f.nome = e.nome;
  f.larguras = e.larguras;
  f.alinhamento = e.alinhamento;
  f.compressao_rapida = e.compressao_rapida;
  f.linhas.ReferenciasSeguidasImplicitas(e.compressao_rapida);
}

void GravacaoXlsx::InserirGrafico(FolhaDoArquivo& f, const GraficoDeBarras& g) {
  // A column chart (vertical bars) of the sheet's own cells: the file holds
  // the formulas, and the reader draws it from the cells.
  lxw_chart* grafico = workbook_add_chart(d_->livro->get(), LXW_CHART_COLUMN);
  if (grafico == nullptr) throw Erro("Memória insuficiente para salvar a planilha.");
  const std::string folha = "'" + f.nome + "'!";
  const auto intervalo = [&](const std::string& coluna) {
    return "=" + folha + "$" + coluna + "$" + std::to_string(g.primeira) + ":$" + coluna + "$" +
           std::to_string(g.ultima);
  };
  lxw_chart_series* serie =
      chart_add_series(grafico, intervalo(g.categorias).c_str(), intervalo(g.valores).c_str());
  if (serie == nullptr) throw Erro("Memória insuficiente para salvar a planilha.");
  chart_title_set_name(grafico, g.titulo.c_str());
  chart_legend_set_position(grafico, LXW_CHART_LEGEND_NONE);
  VerificarEscrita(worksheet_insert_chart(f.planilha, static_cast<lxw_row_t>(g.linha - 1),
                                          static_cast<lxw_col_t>(g.coluna - 1), grafico),
                   f.nome);
}

void GravacaoXlsx::AcrescentarFolha(const Folha::Estado& folha) {
  // The writing thread uses the library's workbook and the list of sheets:
  // it finishes what it was given before either changes.
  std::unique_lock<std::mutex> trava(d_->mutex);
  d_->ocioso.wait(trava, [this] { return d_->falha || (d_->lotes.empty() && !d_->escrevendo); });
  NovaFolha(folha);
}

void GravacaoXlsx::EscreverLinha(std::size_t folha, int linha, Linha&& conteudo) {
  d_->pendentes.push_back({folha, linha, std::move(conteudo)});
  if (d_->pendentes.size() < kLinhasPorLote) return;
  std::vector<LinhaPendente> lote;
  lote.swap(d_->pendentes);
  d_->pendentes.reserve(kLinhasPorLote);
  {
    std::unique_lock<std::mutex> trava(d_->mutex);
    d_->tem_vaga.wait(trava, [this] { return d_->falha || d_->lotes.size() < kLotesEmEspera; });
    // After a failure nothing more is written; the save reports it.
    if (d_->falha) return;
    d_->lotes.push_back(std::move(lote));
  }
  if (d_->sem_escritor) {
    EscreverAqui();
  } else if (!d_->escritor.joinable()) {
    try {
      d_->escritor = std::thread([this] { Escrever(); });
    } catch (const std::system_error&) {
      // The system starts no more threads: the rows are written here.
      d_->sem_escritor = true;
      EscreverAqui();
    }
  } else {
    d_->tem_lote.notify_one();
  }
}

void GravacaoXlsx::EscreverAqui() {
  std::vector<LinhaPendente> lote;
  {
    std::lock_guard<std::mutex> trava(d_->mutex);
    if (d_->lotes.empty()) return;
    lote = std::move(d_->lotes.front());
    d_->lotes.pop_front();
  }
  try {
    EscreverLote(lote);
  } catch (...) {
    // Kept for the save to report, as the writing thread keeps it.
    std::lock_guard<std::mutex> trava(d_->mutex);
    if (!d_->falha) d_->falha = std::current_exception();
    d_->lotes.clear();
  }
}

void GravacaoXlsx::Escrever() {
  for (;;) {
    std::vector<LinhaPendente> lote;
    {
      std::unique_lock<std::mutex> trava(d_->mutex);
      d_->tem_lote.wait(trava, [this] { return d_->fim || !d_->lotes.empty(); });
      if (d_->lotes.empty()) return;
      lote = std::move(d_->lotes.front());
      d_->lotes.pop_front();
      d_->escrevendo = true;
    }
    d_->tem_vaga.notify_one();
    try {
      EscreverLote(lote);
    } catch (...) {
      std::lock_guard<std::mutex> trava(d_->mutex);
      d_->falha = std::current_exception();
      d_->lotes.clear();
      d_->escrevendo = false;
      d_->tem_vaga.notify_all();
      d_->ocioso.notify_all();
      return;
    }
    {
      std::lock_guard<std::mutex> trava(d_->mutex);
      d_->escrevendo = false;
    }
    d_->ocioso.notify_all();
  }
}

void GravacaoXlsx::Parar() {
  {
    std::lock_guard<std::mutex> trava(d_->mutex);
    d_->fim = true;
  }
  d_->tem_lote.notify_all();
  if (d_->escritor.joinable()) d_->escritor.join();
}

void GravacaoXlsx::EscreverLote(const std::vector<LinhaPendente>& lote) {
  Formatos& formatos = *d_->formatos;
  for (const LinhaPendente& p : lote) {
    // A request to stop is honoured while saving a large workbook too.
    if (d_->cancelamento != nullptr) d_->cancelamento->Verificar();
    FolhaDoArquivo& f = d_->folhas[p.folha];
    LinhasXml& linhas = f.linhas;
    linhas.IniciarLinha(static_cast<std::uint32_t>(p.numero - 1));
    const auto& cells = p.conteudo.celulas;
    f.colunas = std::max(f.colunas, cells.size());
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const Celula& celula = cells[c];
      const auto col = static_cast<std::uint32_t>(c);
      CelulaRecusada recusa = CelulaRecusada::Nenhuma;
      if (celula.tipo == TipoCelula::Numero) {
        const bool agrupado = (celula.marcas & Celula::kAgrupado) != 0;
        lxw_format* formato = (celula.marcas & Celula::kData) != 0
                                  ? formatos.Data(f.alinhamento)
                                  : formatos.Numero(celula.decimais, agrupado, f.alinhamento);
        recusa = linhas.Numero(col, celula.numero, Formatos::Estilo(formato));
      } else if (celula.tipo == TipoCelula::Texto) {
        const bool aspas = (celula.marcas & Celula::kAspas) != 0;
        recusa = linhas.Texto(col, p.conteudo.Texto(celula),
                              Formatos::Estilo(formatos.Texto(aspas, f.alinhamento)));
      }
      VerificarCelula(recusa, f.nome);
    }
    linhas.TerminarLinha();
    if (linhas.Xml().size() >= kXmlPorVez) EntregarXml(f);
  }
}

void GravacaoXlsx::EntregarXml(FolhaDoArquivo& f) {
  std::string xml;
  xml.swap(f.linhas.Xml());
  if (xml.empty()) return;
  {
    std::unique_lock<std::mutex> trava(d_->mutex);
    // A few pieces wait at most, so memory does not grow when the XML comes
    // faster than it is compressed.
    d_->pedaco_livre.wait(trava, [this] { return d_->falha || d_->pedacos.size() < 4; });
    if (d_->falha) return;
    d_->pedacos.emplace_back(&f, std::move(xml));
  }
  if (d_->sem_compressor) {
    ComprimirAqui();
  } else if (!d_->compressor.joinable()) {
    try {
      d_->compressor = std::thread([this] { ComprimirPedacos(); });
    } catch (const std::system_error&) {
      // The system starts no more threads: the rows are compressed here.
      d_->sem_compressor = true;
      ComprimirAqui();
    }
  } else {
    d_->tem_pedaco.notify_one();
  }
}

void GravacaoXlsx::ComprimirAqui() {
  std::pair<FolhaDoArquivo*, std::string> pedaco;
  {
    std::lock_guard<std::mutex> trava(d_->mutex);
    if (d_->pedacos.empty()) return;
    pedaco = std::move(d_->pedacos.front());
    d_->pedacos.pop_front();
  }
  // A failure goes to the caller, as the compressing thread's goes to the
  // writing one.
  Comprimir(*pedaco.first, pedaco.second);
}

void GravacaoXlsx::ComprimirPedacos() {
  for (;;) {
    std::pair<FolhaDoArquivo*, std::string> pedaco;
    {
      std::unique_lock<std::mutex> trava(d_->mutex);
      d_->tem_pedaco.wait(trava, [this] { return d_->fim_pedacos || !d_->pedacos.empty(); });
      if (d_->pedacos.empty()) return;
      pedaco = std::move(d_->pedacos.front());
      d_->pedacos.pop_front();
    }
    d_->pedaco_livre.notify_one();
    try {
      Comprimir(*pedaco.first, pedaco.second);
    } catch (...) {
      std::lock_guard<std::mutex> trava(d_->mutex);
      if (!d_->falha) d_->falha = std::current_exception();
      d_->pedacos.clear();
      d_->tem_vaga.notify_all();
      d_->pedaco_livre.notify_all();
      d_->ocioso.notify_all();
      return;
    }
  }
}

void GravacaoXlsx::PararCompressao() {
  {
    std::lock_guard<std::mutex> trava(d_->mutex);
    d_->fim_pedacos = true;
  }
  d_->tem_pedaco.notify_all();
  if (d_->compressor.joinable()) d_->compressor.join();
}

void GravacaoXlsx::Comprimir(FolhaDoArquivo& f, std::string_view xml) {
  if (!f.compressao) {
    f.compressao = std::make_unique<Compressao>(f.compressao_rapida);
    f.arquivo.emplace(d_->pasta_alvo);
    VerificarGravacao(f.gravacao.Abrir(f.arquivo->Caminho()));
  }
  f.compressao->Acrescentar(xml);
  std::string& saida = f.compressao->Saida();
  if (saida.size() >= kComprimidoPorVez) {
    VerificarGravacao(f.gravacao.Gravar(saida.data(), saida.size()));
    saida.clear();
  }
}

void GravacaoXlsx::VerificarGravacao(int numero) const {
  if (numero != 0) {
    throw Erro(FalhaAoGravar(d_->caminho, CausaDoSistema(numero)));
  }
}

std::optional<LinhasComprimidas> GravacaoXlsx::TerminarLinhas(FolhaDoArquivo& f) {
  if (f.linhas.Vazia()) return std::nullopt;
  Comprimir(f, {});
  f.compressao->Terminar(false);
  std::string& saida = f.compressao->Saida();
  VerificarGravacao(f.gravacao.Gravar(saida.data(), saida.size()));
  saida.clear();
  VerificarGravacao(f.gravacao.Fechar());
  // The range of the cells, widened, as spreadsheets do, by the columns
  // given a format of their own.
  std::uint32_t coluna_min = f.linhas.ColunaMin();
  std::uint32_t coluna_max = f.linhas.ColunaMax();
  if (f.alinhamento != 1 && f.colunas > 0) {
    coluna_min = 0;
    coluna_max = std::max(coluna_max, static_cast<std::uint32_t>(f.colunas - 1));
  }
  const std::uint32_t linha_min = f.linhas.LinhaMin(), linha_max = f.linhas.LinhaMax();
  std::string dimensao = ReferenciaDaCelula(linha_min, coluna_min);
  if (linha_min != linha_max || coluna_min != coluna_max) {
    dimensao += ':';
    dimensao += ReferenciaDaCelula(linha_max, coluna_max);
  }
  return LinhasComprimidas{f.arquivo->Caminho(), f.compressao->Crc(), f.compressao->Tamanho(),
                           f.compressao->TamanhoComprimido(), std::move(dimensao)};
}

void GravacaoXlsx::Concluir(const Pasta::Estado* pasta) {
  // The batches handed over are written first, then the last one here.
  Parar();
  if (d_->falha) std::rethrow_exception(d_->falha);
  if (pasta != nullptr) {
    for (std::size_t i = 0; i < d_->folhas.size() && i < pasta->folhas.size(); ++i) {
      d_->folhas[i].larguras = pasta->folhas[i]->estado().larguras;
      d_->folhas[i].graficos = pasta->folhas[i]->estado().graficos;
    }
  }
  EscreverLote(d_->pendentes);
  d_->pendentes.clear();
  // The XML of the last rows of each sheet goes to the compressing thread,
  // which then ends.
  for (FolhaDoArquivo& f : d_->folhas) EntregarXml(f);
  PararCompressao();
  if (d_->falha) std::rethrow_exception(d_->falha);
  std::vector<std::optional<LinhasComprimidas>> linhas;
  for (FolhaDoArquivo& f : d_->folhas) linhas.push_back(TerminarLinhas(f));
  {
    const NumerosComPonto numeros_com_ponto;
    const SaidaDeErroSilenciada calada;
    Formatos& formatos = *d_->formatos;
    // Column widths, and the alignment as the column default so cells typed
    // later in the saved file are aligned as the written ones.
    for (FolhaDoArquivo& f : d_->folhas) {
      const std::size_t colunas = std::max(f.larguras.size(), f.colunas);
      for (std::size_t c = 0; c < colunas; ++c) {
        const bool tem_largura = c < f.larguras.size() && f.larguras[c] >= 0;
        if (!tem_largura && f.alinhamento == 1) continue;
        const double largura = tem_largura ? f.larguras[c] : LXW_DEF_COL_WIDTH;
        const auto col = static_cast<lxw_col_t>(c);
        VerificarEscrita(
            worksheet_set_column(f.planilha, col, col, largura, formatos.Coluna(f.alinhamento)),
            f.nome);
      }
    }
    for (FolhaDoArquivo& f : d_->folhas) {
      for (const GraficoDeBarras& g : f.graficos) InserirGrafico(f, g);
    }
    errno = 0;
    const lxw_error erro = d_->livro->Fechar();
    const int numero = errno;
    d_->livro.reset();
    if (erro != LXW_NO_ERROR) throw Erro(MensagemFechamento(erro, numero, d_->caminho));
  }
  const std::string& caminho = d_->caminho;
  ArquivoTemporario arquivo(d_->pasta_alvo);
  MontarXlsx(d_->temporario.Caminho(), linhas, arquivo.Caminho(), caminho);

  // The data must be on disk before the rename makes it the target, or a
  // crash could leave an empty file under the target's name.
  if (const int numero = GravarNoDisco(arquivo.Caminho()); numero != 0) {
    throw Erro(FalhaAoGravar(caminho, CausaDoSistema(numero)));
  }
  if (const int numero = SubstituirArquivo(arquivo.Caminho(), caminho); numero != 0) {
    throw Erro("Não foi possível substituir o arquivo " + Citar(caminho) + ": " +
               CausaDoSistema(numero) + ".");
  }
  arquivo.Entregue();
  d_->concluida = true;
}

void SalvarXlsx(const Pasta::Estado& pasta, const std::string& caminho) {
  GravacaoXlsx gravacao(pasta, caminho);
  for (std::size_t i = 0; i < pasta.folhas.size(); ++i) {
    const Folha::Estado& folha = pasta.folhas[i]->estado();
    for (std::size_t r = 0; r < folha.linhas.size(); ++r) {
      if (folha.linhas[r].celulas.empty()) continue;
      gravacao.EscreverLinha(i, folha.gravadas + static_cast<int>(r) + 1, Linha(folha.linhas[r]));
    }
  }
  gravacao.Concluir(&pasta);
}

}  // namespace tavolux::excel
