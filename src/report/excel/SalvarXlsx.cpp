// Saving a workbook as .xlsx through libxlsxwriter, atomically (see
// SalvarXlsx.h).
#include "report/excel/SalvarXlsx.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "comum/CausaDoSistema.h"
#include "comum/Erro.h"
#include "report/excel/EstadoExcel.h"

namespace tavolux::excel {

namespace {

namespace fs = std::filesystem;

std::string Citar(const std::string& texto) { return "\"" + texto + "\""; }

// The temporary file beside the target: removed unless handed over.
class ArquivoTemporario {
 public:
  explicit ArquivoTemporario(std::string caminho) : caminho_(std::move(caminho)) {}
  ~ArquivoTemporario() {
    if (!caminho_.empty()) ::unlink(caminho_.c_str());
  }
  ArquivoTemporario(const ArquivoTemporario&) = delete;
  ArquivoTemporario& operator=(const ArquivoTemporario&) = delete;
  const std::string& Caminho() const { return caminho_; }
  void Entregue() { caminho_.clear(); }

 private:
  std::string caminho_;
};

// Owns a libxlsxwriter workbook until workbook_close, which both writes the
// file and frees it; an abandoned workbook is closed and its file discarded.
class LivroXlsx {
 public:
  explicit LivroXlsx(lxw_workbook* livro) : livro_(livro) {}
  ~LivroXlsx() {
    if (livro_ != nullptr) workbook_close(livro_);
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
  lxw_format* Texto(bool aspas, int alinhamento) {
    if (!aspas && alinhamento == 1) return nullptr;
    return Obter(Chave(0, false, aspas, alinhamento, false));
  }
  lxw_format* Coluna(int alinhamento) {
    return alinhamento == 1 ? nullptr : Obter(Chave(0, false, false, alinhamento, false));
  }

 private:
  static int Chave(int decimais, bool agrupado, bool aspas, int alinhamento, bool numero) {
    return decimais | (agrupado ? 1 << 8 : 0) | (aspas ? 1 << 9 : 0) | (numero ? 1 << 10 : 0) |
           (alinhamento << 11);
  }

  lxw_format* Obter(int chave) {
    auto it = cache_.find(chave);
    if (it != cache_.end()) return it->second;
    lxw_format* formato = workbook_add_format(livro_);
    if (formato == nullptr) throw Erro("Memória insuficiente para salvar a planilha.");
    if ((chave & (1 << 10)) != 0) {
      // The display the number was typed with: "0", "0.00", "#,##0.00"...
      // (the file always writes these with "." and ","; the reader shows
      // them in its own locale).
      std::string padrao = (chave & (1 << 8)) != 0 ? "#,##0" : "0";
      const int decimais = chave & 0xFF;
      if (decimais > 0) padrao += "." + std::string(static_cast<std::size_t>(decimais), '0');
      format_set_num_format(formato, padrao.c_str());
    }
#if LXW_VERSION_ID >= 115
    if ((chave & (1 << 9)) != 0) format_set_quote_prefix(formato);
#else
    // libxlsxwriter before 1.1.5 cannot mark a quote prefix. The cell is
    // still written as a string, so "040" or a key stays text in the file;
    // only the apostrophe a user would see on editing the cell is not kept.
#endif
    switch (chave >> 11) {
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

void EscreverFolha(lxw_workbook* livro, Formatos& formatos, const Folha::Estado& folha,
                   const TabelaTextos& textos) {
  lxw_worksheet* planilha = workbook_add_worksheet(livro, folha.nome.c_str());
  if (planilha == nullptr) {
    throw Erro("Não foi possível criar a planilha " + Citar(folha.nome) +
               " no arquivo (nome recusado ou sem espaço para arquivos temporários).");
  }
  const int alinhamento = folha.alinhamento;

  // Column widths, and the alignment as the column default so cells typed
  // later in the saved file are aligned as the written ones.
  std::size_t colunas = folha.larguras.size();
  for (const auto& cells : folha.linhas) colunas = std::max(colunas, cells.size());
  for (std::size_t c = 0; c < colunas; ++c) {
    const bool tem_largura = c < folha.larguras.size() && folha.larguras[c] >= 0;
    if (!tem_largura && alinhamento == 1) continue;
    const double largura = tem_largura ? folha.larguras[c] : LXW_DEF_COL_WIDTH;
    const auto col = static_cast<lxw_col_t>(c);
    VerificarEscrita(
        worksheet_set_column(planilha, col, col, largura, formatos.Coluna(alinhamento)),
        folha.nome);
  }

  for (std::size_t r = 0; r < folha.linhas.size(); ++r) {
    const auto& cells = folha.linhas[r];
    const auto linha = static_cast<lxw_row_t>(r);
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const Celula& celula = cells[c];
      const auto col = static_cast<lxw_col_t>(c);
      lxw_error erro = LXW_NO_ERROR;
      if (celula.tipo == TipoCelula::Numero) {
        erro = worksheet_write_number(
            planilha, linha, col, celula.numero,
            formatos.Numero(celula.decimais, (celula.marcas & Celula::kAgrupado) != 0,
                            alinhamento));
      } else if (celula.tipo == TipoCelula::Texto) {
        lxw_format* formato = formatos.Texto((celula.marcas & Celula::kAspas) != 0, alinhamento);
        const std::string_view texto = textos.Texto(celula.texto);
        // libxlsxwriter writes an empty string as nothing; an apostrophe typed
        // alone keeps its formatted (blank) cell.
        erro = texto.empty() ? worksheet_write_blank(planilha, linha, col, formato)
                             : worksheet_write_string(planilha, linha, col, texto.data(), formato);
      }
      VerificarEscrita(erro, folha.nome);
    }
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
      return "Não foi possível usar os arquivos temporários ao salvar " + Citar(caminho) + ": " +
             causa + ".";
    default:
      if (numero == 0) causa = "erro de gravação (o disco pode estar cheio)";
      return "Não foi possível gravar o arquivo " + Citar(caminho) + ": " + causa + ".";
  }
}

}  // namespace

void SalvarXlsx(const Pasta::Estado& pasta, const std::string& caminho) {
  if (caminho.empty()) throw Erro("O caminho do arquivo da planilha está vazio.");
  const fs::path alvo(caminho);
  if (!alvo.has_filename()) {
    throw Erro("O caminho " + Citar(caminho) + " não tem nome de arquivo.");
  }
  const fs::path pasta_alvo = alvo.has_parent_path() ? alvo.parent_path() : fs::path(".");
  struct stat info {};
  if (::stat(pasta_alvo.c_str(), &info) != 0) {
    const int numero = errno;
    if (numero == ENOENT) throw Erro("A pasta " + Citar(pasta_alvo.string()) + " não existe.");
    throw Erro("Não foi possível acessar a pasta " + Citar(pasta_alvo.string()) + ": " +
               CausaDoSistema(numero) + ".");
  }
  if (!S_ISDIR(info.st_mode)) {
    throw Erro(Citar(pasta_alvo.string()) + " não é uma pasta.");
  }
  if (::stat(alvo.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    throw Erro(Citar(caminho) + " é uma pasta; escolha um nome de arquivo.");
  }

  std::string modelo = (pasta_alvo / ("." + alvo.filename().string() + ".tmp-XXXXXX")).string();
  const int fd = ::mkstemp(modelo.data());
  if (fd < 0) {
    const int numero = errno;
    throw Erro("Não foi possível gravar na pasta " + Citar(pasta_alvo.string()) + ": " +
               CausaDoSistema(numero) + ".");
  }
  ArquivoTemporario temporario(modelo);
  // mkstemp creates the file private (0600); the workbook gets the mode any
  // new file of the user gets.
  const mode_t mascara = ::umask(0);
  ::umask(mascara);
  ::fchmod(fd, 0666 & ~mascara);
  ::close(fd);

  {
    // constant_memory: by default libxlsxwriter keeps every cell of every
    // sheet in memory (well over 100 bytes a cell) until the file is closed,
    // which would add several hundred megabytes for a report of millions of
    // cells already held by the engine. In this mode each row goes to a
    // temporary file as soon as the next row starts; rows must therefore be
    // written in order (they are) and texts are written inline in the cells
    // instead of in a shared-strings table, which every reader accepts.
    // Its temporary files go to the target folder: the space checked is the
    // one the workbook needs, and a memory-backed /tmp is not filled.
    std::string pasta_temporarios = pasta_alvo.string();
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;
    opcoes.tmpdir = pasta_temporarios.data();
    LivroXlsx livro(workbook_new_opt(temporario.Caminho().c_str(), &opcoes));
    if (livro.get() == nullptr) throw Erro("Memória insuficiente para salvar a planilha.");
    Formatos formatos(livro.get());
    for (const auto& folha : pasta.folhas) {
      EscreverFolha(livro.get(), formatos, folha->estado(), pasta.textos);
    }
    errno = 0;
    const lxw_error erro = livro.Fechar();
    if (erro != LXW_NO_ERROR) throw Erro(MensagemFechamento(erro, errno, caminho));
  }

  // The data must be on disk before the rename makes it the target, or a
  // crash could leave an empty file under the target's name.
  const int sync_fd = ::open(temporario.Caminho().c_str(), O_RDONLY);
  if (sync_fd < 0 || ::fsync(sync_fd) != 0) {
    const int numero = errno;
    if (sync_fd >= 0) ::close(sync_fd);
    throw Erro("Não foi possível gravar o arquivo " + Citar(caminho) + ": " +
               CausaDoSistema(numero) + ".");
  }
  ::close(sync_fd);
  if (::rename(temporario.Caminho().c_str(), caminho.c_str()) != 0) {
    const int numero = errno;
    throw Erro("Não foi possível substituir o arquivo " + Citar(caminho) + ": " +
               CausaDoSistema(numero) + ".");
  }
  temporario.Entregue();
  const int pasta_fd = ::open(pasta_alvo.c_str(), O_RDONLY | O_DIRECTORY);
  if (pasta_fd >= 0) {
    ::fsync(pasta_fd);  // makes the rename durable; the file is already complete
    ::close(pasta_fd);
  }
}

}  // namespace tavolux::excel
