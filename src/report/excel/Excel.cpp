// The embedded spreadsheet engine (see Excel.h): application, workbooks,
// sheets and cells, with the refusals a spreadsheet makes.
#include "report/excel/Excel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "comum/Erro.h"
#include "comum/TextoUtf8.h"
#include "report/excel/DataHora.h"
#include "report/excel/EstadoExcel.h"
#include "report/excel/SalvarXlsx.h"
#include "report/excel/Utf8.h"

namespace tavolux::excel {

namespace {

// Checks each call, then changes or reads state held in nested Estado structs: the application
// owns its workbooks, a workbook owns its sheets, and a sheet points back to its workbook without
// owning it. Cell input passes the checks and ends in Guardar, which packs each row's cells and
// text bytes together. Rows sit in a queue whose front is row gravadas + 1, so indexing subtracts
// gravadas. Once IniciarGravacao opens a file, ConcluirLinhas moves finished rows out of that
// queue and SaveAs sends the rest before finishing. Quit and Delete only set flags and free the
// data, so references still held elsewhere throw when used.
constexpr int kMaxNome = 31;

[[noreturn]] void Encerrada() {
  throw Erro("A aplicação de planilhas foi encerrada; esta referência não pode mais ser usada.");
}

// Runs before any index is computed from linha or coluna: both are 1-based, and a zero would wrap
// to a huge unsigned index once 1 is subtracted.
void ValidarCelula(int linha, int coluna) {
  if (linha < 1 || linha > kMaxLinhas) {
    throw Erro("Linha " + std::to_string(linha) + " fora dos limites da planilha (1 a " +
               std::to_string(kMaxLinhas) + ").");
  }
  if (coluna < 1 || coluna > kMaxColunas) {
    throw Erro("Coluna " + std::to_string(coluna) + " fora dos limites da planilha (1 a " +
               std::to_string(kMaxColunas) + ").");
  }
}

// "A" is 1, "XFD" 16384; letters of either case; 0 when not a column.
int NumeroDaColuna(std::string_view letra) {
  // Three letters are enough for the last column, and the cap keeps the sum small: "ZZZ" gives
  // 18278, which the final range check turns into 0.
  if (letra.empty() || letra.size() > 3) return 0;
  int numero = 0;
  for (char c : letra) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') return 0;
    // Base 26 with digits 1 to 26 and no zero: "AC" goes 1, then 1 * 26 + 3 = 29; "XFD" goes 24,
    // 630, 16384.
    numero = numero * 26 + (c - 'A' + 1);
  }
  return numero <= kMaxColunas ? numero : 0;
}

bool MesmoNome(std::string_view a, std::string_view b) {
  return utf8::SemCaixa(a) == utf8::SemCaixa(b);
}

// Checks the name by itself; whether another sheet already has it is VerificarNomeLivre's part.
// The tests run in order and the first one that fails decides the message.
void ValidarNome(std::string_view nome) {
  if (nome.empty()) throw Erro("O nome da planilha não pode ficar vazio.");
  const std::string citado = "\"" + std::string(nome) + "\"";
  // The name is an attribute of the workbook's XML, where a line break or a
  // tab would be read back as a space: no control at all.
  const bool controle = std::any_of(nome.begin(), nome.end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  if (controle || !EhTextoXml(nome)) {
    throw Erro("O nome da planilha " + citado + " não é texto válido.");
  }
  // The limit counts characters, not bytes: 31 accented letters of two bytes each take 62 bytes
  // and still pass.
  if (utf8::Caracteres(nome) > static_cast<std::size_t>(kMaxNome)) {
    throw Erro("O nome da planilha " + citado + " tem mais de 31 caracteres.");
  }
  if (nome.find_first_of("[]:*?/\\") != std::string_view::npos) {
    throw Erro("O nome da planilha " + citado +
               " contém um caractere não permitido ([ ] : * ? / \\).");
  }
  // The saved file cannot hold such a name (a quoted sheet reference would
  // be ambiguous), so it is refused here rather than at save time.
  if (nome.front() == '\'' || nome.back() == '\'') {
    throw Erro("O nome da planilha " + citado + " não pode começar nem terminar com apóstrofo.");
  }
}

}  // namespace

// Inverse of NumeroDaColuna, building from the last letter to the first. Subtracting 1 before
// dividing makes up for the missing zero digit: 29 gives 28 % 26 = 2, "C", then 28 / 26 = 1, "A",
// so "AC". Zero or a negative number gives an empty string.
std::string LetraDaColuna(int numero) {
  std::string letras;
  for (int c = numero; c > 0; c = (c - 1) / 26) {
    letras.insert(letras.begin(), static_cast<char>('A' + (c - 1) % 26));
  }
  return letras;
}

// ---- Folha ----

Folha::Folha(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
Folha::~Folha() = default;

namespace {

// The sheet's workbook, alive and open, or an Erro.
std::shared_ptr<Pasta> PastaViva(const Folha::Estado& e) {
  if (e.excluida) {
    throw Erro("A planilha \"" + e.nome + "\" foi excluída e não pode mais ser usada.");
  }
  std::shared_ptr<Pasta> pasta = e.pasta.lock();
  // A workbook that no longer exists and one closed by Quit get the same message. The lock comes
  // first because the closed flag read here lives inside the workbook.
  if (!pasta || pasta->estado().fechada) Encerrada();
  return pasta;
}

// PastaViva's checks without taking a reference to the workbook, for the
// calls made cell by cell: the flags of the sheet and the count of the
// workbook's references, where taking one would add and drop it each time.
void VerificarPastaViva(const Folha::Estado& e) {
  if (e.excluida) {
    throw Erro("A planilha \"" + e.nome + "\" foi excluída e não pode mais ser usada.");
  }
  // pasta_fechada is the sheet's own copy of the closed state, set by Quit, so this test does not
  // have to open the workbook to read its flag.
  if (e.pasta_fechada || e.pasta.expired()) Encerrada();
}

// Refuses a row that already went to the file being written.
void LinhaAindaEmMemoria(const Folha::Estado& e, int linha) {
  // Rows leave in order from the top, so a single count tells which are gone: with gravadas at 10,
  // row 10 is refused and row 11 is the first still usable.
  if (linha <= e.gravadas) {
    throw Erro("A linha " + std::to_string(linha) + " da planilha \"" + e.nome +
               "\" já foi gravada no arquivo e não pode mais ser lida nem alterada.");
  }
}

// Refuses a change of the workbook's shape once its file is being written.
void SemGravacao(const Pasta::Estado& p) {
  if (p.gravacao) {
    throw Erro(
        "A pasta de trabalho já está sendo gravada: suas planilhas, nomes, larguras e "
        "alinhamento não podem mais mudar.");
  }
}

// The row and the cell at (linha, coluna), or nulls when there is none.
struct Lugar {
  const Linha* linha = nullptr;
  const Celula* celula = nullptr;
};

Lugar CelulaEm(const Folha::Estado& e, int linha, int coluna) {
  ValidarCelula(linha, coluna);
  LinhaAindaEmMemoria(e, linha);
  // The row check above guarantees linha > gravadas, so the subtraction cannot go below zero: with
  // 10 rows gone, row 12 is at index 1.
  const auto r = static_cast<std::size_t>(linha - 1 - e.gravadas);
  const auto c = static_cast<std::size_t>(coluna - 1);
  if (r >= e.linhas.size() || c >= e.linhas[r].celulas.size()) return {};
  const Celula& celula = e.linhas[r].celulas[c];
  // A blank cell lying between filled ones has a slot in the vector, yet it is reported like a
  // cell that was never stored.
  if (celula.tipo == TipoCelula::Vazia) return {};
  return {&e.linhas[r], &celula};
}

}  // namespace

std::string Folha::Name() const {
  PastaViva(*estado_);
  return estado_->nome;
}

namespace {

// Refuses `nome` for a sheet of `pasta` other than `propria`: an invalid
// name, or one another sheet has.
void VerificarNomeLivre(const Pasta::Estado& pasta, std::string_view nome, const Folha* propria) {
  ValidarNome(nome);
  for (const auto& outra : pasta.folhas) {
    if (outra.get() != propria && MesmoNome(outra->estado().nome, nome)) {
      throw Erro("Já existe uma planilha chamada \"" + outra->estado().nome +
                 "\" nesta pasta de trabalho; os nomes não distinguem maiúsculas de "
                 "minúsculas.");
    }
  }
}

void ValidarAlinhamento(int codigo) {
  if (codigo < 1 || codigo > 4) {
    throw Erro("Alinhamento horizontal " + std::to_string(codigo) + " inválido.");
  }
}

}  // namespace

void Folha::SetName(std::string_view nome) {
  std::shared_ptr<Pasta> pasta = PastaViva(*estado_);
  SemGravacao(pasta->estado());
  VerificarNomeLivre(pasta->estado(), nome, this);
  estado_->nome = std::string(nome);
}

void Folha::Delete() {
  // Holding the workbook here matters to the end of the method, since the erase works on a list
  // that belongs to it.
  std::shared_ptr<Pasta> pasta = PastaViva(*estado_);
  Pasta::Estado& p = pasta->estado();
  SemGravacao(p);
  if (p.folhas.size() <= 1) {
    throw Erro("A planilha \"" + estado_->nome +
               "\" é a única da pasta de trabalho e não pode ser excluída.");
  }
  // The search finds this sheet: one that has left the list carries excluida or pasta_fechada, or
  // its workbook is closed, and PastaViva has already refused it.
  const auto it = std::find_if(p.folhas.begin(), p.folhas.end(),
                               [this](const auto& f) { return f.get() == this; });
  // ativa is an index, so it has to follow the shift. With three sheets and index 2 active,
  // deleting index 0 moves ativa to 1, the same sheet as before; deleting an active index 1 leaves
  // it at 1, now the sheet from the right.
  const auto posicao = static_cast<std::size_t>(it - p.folhas.begin());
  // The sheet to the right of a deleted active sheet becomes active (the one
  // to the left when it was the last).
  if (posicao < p.ativa || (posicao == p.ativa && p.ativa == p.folhas.size() - 1)) --p.ativa;
  // Other holders may keep this object after it leaves the list. The flag makes their next call
  // throw, and swapping with empty containers gives the memory back now rather than when the last
  // of them lets go.
  estado_->excluida = true;
  std::deque<Linha>().swap(estado_->linhas);
  std::vector<double>().swap(estado_->larguras);
  // Erasing may drop the last reference to this object; nothing after it.
  p.folhas.erase(it);
}

void Folha::SetCellsHorizontalAlignment(int codigo) {
  SemGravacao(PastaViva(*estado_)->estado());
  ValidarAlinhamento(codigo);
  estado_->alinhamento = codigo;
}

void Folha::SetColumnWidth(std::string_view letra, double largura) {
  // Widths go into the file when it is finished, so they may change while
  // it is being written.
  PastaViva(*estado_);
  const int coluna = NumeroDaColuna(letra);
  if (coluna == 0) {
    throw Erro("Coluna \"" + std::string(letra) + "\" inválida: use as letras de A a XFD.");
  }
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(largura >= 0 && largura <= 255)) {
    throw Erro("Largura de coluna inválida para a coluna " + std::string(letra) +
               ": deve estar entre 0 e 255.");
  }
  auto& larguras = estado_->larguras;
  // Columns passed over on the way get -1, the mark for no width set: setting "C" first leaves -1
  // for A and B. Zero cannot serve as that mark because it is an accepted width.
  if (larguras.size() < static_cast<std::size_t>(coluna)) larguras.resize(coluna, -1);
  larguras[coluna - 1] = largura;
}

void Folha::SetCells(int linha, int coluna, std::string_view texto) {
  // The separators are passed on by reference and live in the workbook, so the local reference
  // must last through the call below.
  std::shared_ptr<Pasta> pasta = PastaViva(*estado_);
  SetCells(linha, coluna, texto, pasta->estado().sep);
}

void Folha::SetCells(int linha, int coluna, std::string_view texto, const Separadores& regras) {
  VerificarPastaViva(*estado_);
  ValidarCelula(linha, coluna);
  LinhaAindaEmMemoria(*estado_, linha);
  // Classificar decides from the typed text and the separators whether the cell becomes a number,
  // a text or blank. Guardar then stores the result without interpreting it again.
  Guardar(linha, coluna, Classificar(texto, regras));
}

void Folha::SetTexto(int linha, int coluna, std::string_view texto) {
  VerificarPastaViva(*estado_);
  ValidarCelula(linha, coluna);
  LinhaAindaEmMemoria(*estado_, linha);
  Digitacao d;
  d.tipo = texto.empty() ? TipoCelula::Vazia : TipoCelula::Texto;
  d.texto = texto;
  Guardar(linha, coluna, d);
}

void Folha::SetNumero(int linha, int coluna, double valor, int decimais) {
  VerificarPastaViva(*estado_);
  ValidarCelula(linha, coluna);
  LinhaAindaEmMemoria(*estado_, linha);
  // The range of decimais is checked before it is narrowed to eight bits below, where 256 would
  // silently become 0.
  if (!std::isfinite(valor) || decimais < 0 || decimais > kMaxDecimais) {
    throw Erro("Número inválido para a célula (linha " + std::to_string(linha) + ", coluna " +
               std::to_string(coluna) + ").");
  }
  Digitacao d;
  d.tipo = TipoCelula::Numero;
  d.numero = valor;
  d.decimais = static_cast<std::uint8_t>(decimais);
  Guardar(linha, coluna, d);
}

void Folha::SetData(int linha, int coluna, double serial) {
  VerificarPastaViva(*estado_);
  ValidarCelula(linha, coluna);
  LinhaAindaEmMemoria(*estado_, linha);
  // The negated range also refuses NaN. The upper bound is exclusive, so a fraction of a day after
  // 2958465 still fits.
  if (!(serial >= 0 && serial < 2958466)) {
    throw Erro("Data fora do que a planilha guarda na célula (linha " + std::to_string(linha) +
               ", coluna " + std::to_string(coluna) + ").");
  }
  Digitacao d;
  d.tipo = TipoCelula::Numero;
  d.numero = serial;
  // A date is stored as a plain number; the kData mark is what makes Exibicao show it as a date,
  // while Cells and Numero still give the serial.
  Guardar(linha, coluna, d, Celula::kData);
}

// Works in two stages: it first builds and checks the new cell, then touches the sheet. A text
// refused in the first stage therefore leaves the previous content of the cell as it was.
void Folha::Guardar(int linha, int coluna, const Digitacao& d, std::uint8_t marcas) {
  Celula nova;
  nova.marcas = marcas;
  nova.tipo = d.tipo;
  if (d.tipo == TipoCelula::Numero) {
    nova.numero = d.numero;
    nova.decimais = d.decimais;
    if (d.agrupado) nova.marcas |= Celula::kAgrupado;
  } else if (d.tipo == TipoCelula::Texto) {
    // Text that the saved file could not hold faithfully is refused here,
    // where the caller still knows which cell it was.
    if (!EhUtf8Valido(d.texto) || d.texto.find('\0') != std::string_view::npos) {
      throw Erro("O texto da célula (linha " + std::to_string(linha) + ", coluna " +
                 std::to_string(coluna) + ") não é texto válido.");
    }
    // A text never has more characters than bytes, so the count is made only when the byte size
    // already exceeds the limit. A text of 20000 two-byte letters has 40000 bytes, is counted, and
    // passes.
    if (d.texto.size() > kMaxTextoCelula && utf8::Caracteres(d.texto) > kMaxTextoCelula) {
      throw Erro("O texto da célula (linha " + std::to_string(linha) + ", coluna " +
                 std::to_string(coluna) + ") tem mais de 32767 caracteres.");
    }
    if (d.aspas) nova.marcas |= Celula::kAspas;
  }

  // Rows and cells are stored only up to the last one filled. Storing a blank beyond that creates
  // nothing, and storing one at the end trims backwards, so the container sizes give the last row
  // and column directly.
  auto& linhas = estado_->linhas;
  const auto r = static_cast<std::size_t>(linha - 1 - estado_->gravadas);
  const auto c = static_cast<std::size_t>(coluna - 1);
  if (nova.tipo == TipoCelula::Vazia) {
    if (r >= linhas.size() || c >= linhas[r].celulas.size()) return;
    auto& cells = linhas[r].celulas;
    cells[c] = nova;
    while (!cells.empty() && cells.back().tipo == TipoCelula::Vazia) cells.pop_back();
    // The row's text bytes can be dropped only when no cell remains, because the remaining cells
    // hold offsets into them.
    if (cells.empty()) linhas[r].textos.clear();
    while (!linhas.empty() && linhas.back().celulas.empty()) linhas.pop_back();
    return;
  }
  if (linhas.size() <= r) linhas.resize(r + 1);
  Linha& destino = linhas[r];
  if (destino.celulas.capacity() == 0) {
    // Rows of a sheet are alike: room for as many cells and bytes as the
    // widest row seen, at once, instead of growing cell by cell.
    destino.celulas.reserve(std::max(estado_->maior_linha.celulas, c + 1));
    destino.textos.reserve(estado_->maior_linha.textos);
  }
  if (nova.tipo == TipoCelula::Texto) {
    // Text is only ever appended, and the cell records where it starts and its length without the
    // closing NUL. In an empty row "ab" takes offset 0 and length 2, and the next text starts at
    // 3. Overwriting a cell leaves its old bytes in place, since moving them would break the other
    // cells' offsets.
    nova.texto.inicio = static_cast<std::uint32_t>(destino.textos.size());
    nova.texto.tamanho = static_cast<std::uint32_t>(d.texto.size());
    destino.textos.append(d.texto);
    destino.textos.push_back('\0');
  }
  // Columns skipped on the way become default cells, and the row never shrinks here, so filling an
  // earlier column keeps the later ones.
  if (destino.celulas.size() <= c) destino.celulas.resize(c + 1);
  destino.celulas[c] = nova;
}

void Folha::InserirGraficoDeBarras(std::string_view titulo, std::string_view coluna_categorias,
                                   std::string_view coluna_valores, int primeira, int ultima,
                                   int linha, int coluna) {
  PastaViva(*estado_);
  ValidarCelula(linha, coluna);
  // Column 1 is passed only to have the row number checked; the chart's own columns are checked
  // below from their letters.
  ValidarCelula(primeira, 1);
  ValidarCelula(ultima, 1);
  if (NumeroDaColuna(coluna_categorias) == 0 || NumeroDaColuna(coluna_valores) == 0 ||
      ultima < primeira) {
    throw Erro("O gráfico \"" + std::string(titulo) + "\" não tem um intervalo válido.");
  }
  // libxlsxwriter writes the title into the chart's XML as it is.
  if (!EhTextoXml(titulo)) {
    throw Erro("O título do gráfico \"" + std::string(titulo) + "\" não é texto válido.");
  }
  // Only the ranges are kept, not the values, so the rows named may already have gone to the file
  // and the call is accepted while it is being written.
  estado_->graficos.push_back({std::string(titulo), std::string(coluna_categorias),
                               std::string(coluna_valores), primeira, ultima, linha, coluna});
}

void Folha::ConcluirLinhas(int ultima) {
  std::shared_ptr<Pasta> pasta = PastaViva(*estado_);
  Pasta::Estado& p = pasta->estado();
  // Without a file being written the rows stay, writable, until SaveAs.
  if (!p.gravacao) return;
  Estado& e = *estado_;
  // The file knows the sheet by its position in the workbook. That position holds during a write,
  // because deleting sheets or inserting them before others is refused then and appended ones go
  // last.
  const std::size_t indice =
      static_cast<std::size_t>(std::find_if(p.folhas.begin(), p.folhas.end(),
                                            [this](const auto& f) { return f.get() == this; }) -
                               p.folhas.begin());
  // Asking for a row at or below gravadas does nothing, so calls may repeat or overlap. From
  // gravadas 10, a call with 12 sends rows 11 and 12.
  while (e.gravadas < ultima) {
    ++e.gravadas;
    // Rows past the last stored one have nothing to write, but they are still counted as gone, so
    // later input to them is refused.
    if (e.linhas.empty()) continue;
    // The sizes are taken before the row is moved out, and they become the room Guardar reserves
    // for rows started later.
    e.maior_linha.celulas = std::max(e.maior_linha.celulas, e.linhas.front().celulas.size());
    e.maior_linha.textos = std::max(e.maior_linha.textos, e.linhas.front().textos.size());
    if (!e.linhas.front().celulas.empty()) {
      p.gravacao->EscreverLinha(indice, e.gravadas, std::move(e.linhas.front()));
    }
    e.linhas.pop_front();
  }
}

void Folha::LimparLinha(int linha) {
  PastaViva(*estado_);
  ValidarCelula(linha, 1);
  LinhaAindaEmMemoria(*estado_, linha);
  auto& linhas = estado_->linhas;
  // A row in the middle stays as an empty entry, because removing it would renumber the rows
  // below; only empty rows at the end are dropped.
  const auto r = static_cast<std::size_t>(linha - 1 - estado_->gravadas);
  if (r >= linhas.size()) return;
  linhas[r].celulas.clear();
  linhas[r].textos.clear();
  while (!linhas.empty() && linhas.back().celulas.empty()) linhas.pop_back();
}

std::string Folha::Cells(int linha, int coluna) const {
  std::shared_ptr<Pasta> pasta = PastaViva(*estado_);
  const Lugar celula = CelulaEm(*estado_, linha, coluna);
  if (celula.celula == nullptr) return {};
  if (celula.celula->tipo == TipoCelula::Numero) {
    // Display format plays no part here: decimals, grouping and the date mark are ignored, unlike
    // in Exibicao.
    return NumeroComoTexto(celula.celula->numero, pasta->estado().sep);
  }
  return std::string(celula.linha->Texto(*celula.celula));
}

TipoCelula Folha::Tipo(int linha, int coluna) const {
  PastaViva(*estado_);
  const Celula* celula = CelulaEm(*estado_, linha, coluna).celula;
  return celula == nullptr ? TipoCelula::Vazia : celula->tipo;
}

double Folha::Numero(int linha, int coluna) const {
  PastaViva(*estado_);
  const Celula* celula = CelulaEm(*estado_, linha, coluna).celula;
  // A text and an empty cell both give 0, the same as a stored zero; Tipo tells them apart.
  return celula != nullptr && celula->tipo == TipoCelula::Numero ? celula->numero : 0;
}

std::string Folha::Exibicao(int linha, int coluna) const {
  std::shared_ptr<Pasta> pasta = PastaViva(*estado_);
  const Lugar lugar = CelulaEm(*estado_, linha, coluna);
  const Celula* celula = lugar.celula;
  if (celula == nullptr) return {};
  if (celula->tipo == TipoCelula::Numero) {
    if ((celula->marcas & Celula::kData) != 0) return DataHoraExibida(celula->numero);
    return NumeroExibido(celula->numero, celula->decimais,
                         (celula->marcas & Celula::kAgrupado) != 0, pasta->estado().sep);
  }
  return std::string(lugar.linha->Texto(*celula));
}

bool Folha::PrefixoAspas(int linha, int coluna) const {
  PastaViva(*estado_);
  const Celula* celula = CelulaEm(*estado_, linha, coluna).celula;
  return celula != nullptr && (celula->marcas & Celula::kAspas) != 0;
}

int Folha::HorizontalAlignment() const {
  PastaViva(*estado_);
  return estado_->alinhamento;
}

double Folha::ColumnWidth(int coluna) const {
  PastaViva(*estado_);
  ValidarCelula(1, coluna);
  const auto& larguras = estado_->larguras;
  // larguras reaches only as far as the highest column given a width, so a column beyond it gets
  // the same -1 as an unset one within it.
  return static_cast<std::size_t>(coluna) <= larguras.size() ? larguras[coluna - 1] : -1;
}

int Folha::UltimaLinha() const {
  PastaViva(*estado_);
  // Rows already sent count in full, and the rows in memory follow them: 10 gone and 3 held gives
  // 13.
  return estado_->gravadas + static_cast<int>(estado_->linhas.size());
}

int Folha::UltimaColuna() const {
  PastaViva(*estado_);
  std::size_t maior = 0;
  // A row's size is its last filled column, since Guardar trims blanks from the end. Only rows
  // still in memory are looked at.
  for (const auto& linha : estado_->linhas) maior = std::max(maior, linha.celulas.size());
  return static_cast<int>(maior);
}

// ---- Pasta ----

Pasta::Pasta(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
Pasta::~Pasta() = default;

namespace {

// The workbook's counterpart of PastaViva: its methods go through it to reach the state, so a
// workbook closed by Quit throws before anything is read.
const Pasta::Estado& Aberta(const Pasta& pasta) {
  if (pasta.estado().fechada) Encerrada();
  return pasta.estado();
}

std::shared_ptr<Folha> NovaFolha(const std::shared_ptr<Pasta>& pasta, std::string nome) {
  auto e = std::make_unique<Folha::Estado>();
  // The sheet's link to its workbook is weak. The workbook already owns its sheets, and an owning
  // link back would keep both alive forever.
  e->pasta = pasta;
  e->nome = std::move(nome);
  return std::make_shared<Folha>(std::move(e));
}

}  // namespace

int Pasta::WorksheetsCount() const { return static_cast<int>(Aberta(*this).folhas.size()); }

std::shared_ptr<Folha> Pasta::Worksheets(int posicao) const {
  const Estado& e = Aberta(*this);
  if (posicao < 1 || static_cast<std::size_t>(posicao) > e.folhas.size()) {
    throw Erro("Não existe planilha na posição " + std::to_string(posicao) +
               " (a pasta de trabalho tem " + std::to_string(e.folhas.size()) + ").");
  }
  return e.folhas[posicao - 1];
}

std::shared_ptr<Folha> Pasta::Worksheets(std::string_view nome) const {
  const Estado& e = Aberta(*this);
  for (const auto& folha : e.folhas) {
    if (MesmoNome(folha->estado().nome, nome)) return folha;
  }
  throw Erro("Não existe planilha chamada \"" + std::string(nome) + "\" nesta pasta de trabalho.");
}

std::shared_ptr<Folha> Pasta::WorksheetsAdd() {
  SemGravacao(Aberta(*this));
  Estado& e = *estado_;
  std::string nome;
  const auto usado = [&e](const std::string& n) {
    return std::any_of(e.folhas.begin(), e.folhas.end(),
                       [&n](const auto& f) { return MesmoNome(f->estado().nome, n); });
  };
  do {
    // The counter only goes up, so the name of a deleted sheet is not handed out again by it.
    // Numbers taken by hand-named sheets, in any letter case, are skipped: if "planilha4" exists,
    // the number after 3 is 5.
    nome = "Planilha" + std::to_string(++e.ultimo_numero);
  } while (usado(nome));
  // The new sheet needs a shared reference to this workbook, so the workbook must itself be held
  // by a shared_ptr, as WorkbooksAdd creates it.
  auto folha = NovaFolha(shared_from_this(), std::move(nome));
  e.folhas.insert(e.folhas.begin() + static_cast<std::ptrdiff_t>(e.ativa), folha);
  // e.ativa now indexes the new sheet: it took the active sheet's place.
  return folha;
}

std::shared_ptr<Folha> Pasta::AcrescentarPlanilha(std::string_view nome, int alinhamento,
                                                  bool rapida) {
  Aberta(*this);
  Estado& e = *estado_;
  VerificarNomeLivre(e, nome, nullptr);
  ValidarAlinhamento(alinhamento);
  auto folha = NovaFolha(shared_from_this(), std::string(nome));
  folha->estado().alinhamento = alinhamento;
  folha->estado().compressao_rapida = rapida;
  // The file learns of the sheet before the list does, so if this throws, the workbook keeps its
  // old sheets and active index. Alignment and compression are set earlier because the sheet's
  // state is handed over here.
  if (e.gravacao) e.gravacao->AcrescentarFolha(folha->estado());
  e.folhas.push_back(folha);
  e.ativa = e.folhas.size() - 1;
  return folha;
}

Pasta::Estado::Estado() = default;
Pasta::Estado::~Estado() = default;

void Pasta::IniciarGravacao(const std::string& caminho) {
  Estado& e = *estado_;
  Aberta(*this);
  SemGravacao(e);
  // If the constructor throws, gravacao stays null and the workbook can still be changed or saved
  // in the ordinary way.
  e.gravacao = std::make_unique<GravacaoXlsx>(e, caminho);
  e.destino = caminho;
}

bool Pasta::Gravando() const { return estado_->gravacao != nullptr; }

void Pasta::SaveAs(const std::string& caminho) const {
  Estado& e = *estado_;
  Aberta(*this);
  if (!e.gravacao) {
    SalvarXlsx(e, caminho);
    return;
  }
  // The paths are compared as plain strings, so another spelling of the same file is refused too.
  // The recording goes on after this refusal, and a later call with the right path can finish it.
  if (caminho != e.destino) {
    throw Erro("A pasta de trabalho está sendo gravada em \"" + e.destino +
               "\" e não pode ser salva em outro arquivo.");
  }
  // The rows still in memory go now; then the file is finished. Either way
  // the recording ends: after a failure its temporary file is gone.
  std::unique_ptr<GravacaoXlsx> gravacao = std::move(e.gravacao);
  for (std::size_t i = 0; i < e.folhas.size(); ++i) {
    Folha::Estado& folha = e.folhas[i]->estado();
    while (!folha.linhas.empty()) {
      // The count goes up first because it is also the row's number in the file. Empty rows
      // advance it without being written, so the rows after them keep their numbers.
      ++folha.gravadas;
      if (!folha.linhas.front().celulas.empty()) {
        gravacao->EscreverLinha(i, folha.gravadas, std::move(folha.linhas.front()));
      }
      folha.linhas.pop_front();
    }
  }
  gravacao->Concluir(&e);
}

// ---- Aplicacao ----

Aplicacao::Aplicacao(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
Aplicacao::~Aplicacao() = default;

namespace {

Aplicacao::Estado& Ativa(const Aplicacao& app) {
  if (app.estado().encerrada) Encerrada();
  return app.estado();
}

}  // namespace

std::shared_ptr<Aplicacao> Aplicacao::Criar(const Separadores& sep,
                                            const Cancelamento* cancelamento) {
  auto e = std::make_unique<Estado>();
  e->sep = sep;
  e->cancelamento = cancelamento;
  return std::make_shared<Aplicacao>(std::move(e));
}

std::shared_ptr<Pasta> Aplicacao::WorkbooksAdd() {
  Estado& e = Ativa(*this);
  auto estado = std::make_unique<Pasta::Estado>();
  estado->sep = e.sep;
  estado->cancelamento = e.cancelamento;
  auto pasta = std::make_shared<Pasta>(std::move(estado));
  // The first sheet is added after make_shared because it needs a reference to a workbook that
  // already exists.
  pasta->estado().folhas.push_back(NovaFolha(pasta, "Planilha1"));
  e.pastas.push_back(pasta);
  return pasta;
}

std::shared_ptr<Pasta> Aplicacao::Workbooks(int indice) const {
  const Estado& e = Ativa(*this);
  if (indice < 1 || static_cast<std::size_t>(indice) > e.pastas.size()) {
    throw Erro("Não existe pasta de trabalho aberta de número " + std::to_string(indice) + ".");
  }
  return e.pastas[indice - 1];
}

void Aplicacao::Quit() {
  Estado& e = Ativa(*this);
  e.encerrada = true;
  for (const auto& pasta : e.pastas) {
    Pasta::Estado& p = pasta->estado();
    // The flag goes on the workbook and on each of its sheets: PastaViva reads the first, while
    // VerificarPastaViva reads only the sheet's copy. The sheets must be marked before the list is
    // cleared, as they cannot be reached from here afterwards.
    p.fechada = true;
    for (const auto& folha : p.folhas) {
      folha->estado().pasta_fechada = true;
      std::deque<Linha>().swap(folha->estado().linhas);
      std::vector<double>().swap(folha->estado().larguras);
    }
    p.folhas.clear();
    // A file being written is abandoned: its temporary goes.
    p.gravacao.reset();
  }
  e.pastas.clear();
}

}  // namespace tavolux::excel
