// The per-document step: load and read one file, and write one row per copy
// of the note on the sheet of its situation, keeping the sheet cursor. Every
// error of one document is reported and the run goes on with the next file.
#include "report/Relatorio.h"

#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "nfe/DocumentoXML.h"
#include "report/Colunas.h"
#include "report/FolhaEmUso.h"

namespace tavolux {

namespace {

// Amounts reach the sheet with a decimal comma, every point replaced.
std::string ComVirgula(std::string texto) {
  for (char& c : texto) {
    if (c == '.') c = ',';
  }
  return texto;
}

// The key cut at fixed character positions (1-2, 3-6, 7-19, 20-21, 22-24,
// 25-33, 34-43, 44) and joined by hyphens. Positions count characters, not
// bytes, so a stray non-ASCII character is never split; a short key gives
// short or empty pieces and characters past the 44th are dropped.
std::string ChaveFormatada(const std::string& chave) {
  std::vector<std::size_t> inicios;  // byte offset of each character
  for (std::size_t i = 0; i < chave.size(); ++i) {
    if ((static_cast<unsigned char>(chave[i]) & 0xC0) != 0x80) inicios.push_back(i);
  }
  auto trecho = [&](std::size_t primeiro, std::size_t tamanho) {
    // 1-based first character; the piece ends at the key's end.
    if (primeiro > inicios.size()) return std::string();
    const std::size_t de = inicios[primeiro - 1];
    const std::size_t ultimo = primeiro - 1 + tamanho;  // index past the piece
    const std::size_t ate = ultimo < inicios.size() ? inicios[ultimo] : chave.size();
    return chave.substr(de, ate - de);
  };
  static constexpr std::size_t kPecas[8][2] = {{1, 2},  {3, 4},  {7, 13},  {20, 2},
                                               {22, 3}, {25, 9}, {34, 10}, {44, 1}};
  std::string texto;
  for (std::size_t p = 0; p < 8; ++p) {
    if (p > 0) texto += '-';
    texto += trecho(kPecas[p][0], kPecas[p][1]);
  }
  return texto;
}

template <std::size_t N>
void EscreverLinha(excel::Folha& folha, int linha, const NotaFiscal& nota, bool formatarChave,
                   const std::array<colunas::Campo, N>& valores) {
  int coluna = 1;
  for (colunas::Campo campo : colunas::kCamposTexto) folha.SetCells(linha, coluna++, nota.*campo);

  if (!formatarChave) {
    // The apostrophe keeps a 44-digit key as text.
    folha.SetCells(linha, coluna, "'" + nota.ChaveXml);
  } else if (!nota.ChaveXml.empty()) {
    folha.SetCells(linha, coluna, ChaveFormatada(nota.ChaveXml));
  }
  ++coluna;

  for (colunas::Campo campo : valores) folha.SetCells(linha, coluna++, ComVirgula(nota.*campo));
}

}  // namespace

void Relatorio::ExportarXML(const std::string& caminho) {
  if (caminho.empty()) {
    mensagens_.Alerta("Nome do arquivo inválido.");
    return;
  }
  std::string erro;
  banco_.IniciarDocumento();
  try {
    ExportarDocumento(caminho);
  } catch (const std::exception& e) {
    erro = e.what();
  } catch (...) {
    erro = "erro desconhecido.";
  }
  // What the document's statements did stands, error or not; it is
  // committed before a message box can keep the user waiting.
  try {
    banco_.ConcluirDocumento();
  } catch (const std::exception& e) {
    if (erro.empty()) erro = e.what();
  }
  if (!erro.empty()) mensagens_.Mensagem("Ocorreu um erro: " + erro);
}

void Relatorio::ExportarDocumento(const std::string& caminho) {
  if (!leitor_.XMLLeitor) leitor_.XMLLeitor = std::make_unique<DocumentoXML>();
  leitor_.XMLLeitor->CarregarArquivo(caminho);
  // A cancellation is only recorded: no sheet is requested for it.
  if (!leitor_.LerXML()) return;

  // Requested in this order, each new sheet lands before the previous one:
  // the tabs read Autorizadas, Canceladas, Denegadas.
  if (opcoes_->EmiteDenegados) Planilha3 = ObterPlanilha(kFolhaDenegadas);
  if (opcoes_->EmiteCancelados) Planilha2 = ObterPlanilha(kFolhaCanceladas);
  Planilha = ObterPlanilha(kFolhaAutorizadas);
  ExcluirPlanilha("Planilha1");
  FormatarColunas();

  const std::string chave = leitor_.ObterChaveAcesso();
  banco_.LerNotaAutorizada(chave, S);
  banco_.LerNotaCancelada(chave, C);
  banco_.LerNotaDenegada(chave, D);

  const int modo = opcoes_->ModeloExcel;
  if (modo != 0 && modo != 1) return;
  EscreverCabecalhos();
  if (barra_) barra_->Avancar();

  const bool chave_formatada = opcoes_->FormatoChave;
  auto escrever = [&](excel::Folha& folha, int linha, const NotaFiscal& nota) {
    if (modo == 0) {
      EscreverLinha(folha, linha, nota, chave_formatada, colunas::kValoresAnalitico);
    } else {
      EscreverLinha(folha, linha, nota, chave_formatada, colunas::kValoresSintetico);
    }
  };
  // A counter moves only after its row is complete: after an error the
  // next row of that sheet overwrites the half-written one.
  if (!S.NUMNF.empty()) {
    escrever(FolhaEmUso(Planilha, kFolhaAutorizadas), Linha, S);
    ++Linha;
  }
  if (opcoes_->EmiteCancelados && !C.NUMNF.empty()) {
    escrever(FolhaEmUso(Planilha2, kFolhaCanceladas), LinhaCancelados, C);
    ++LinhaCancelados;
    UltimaLinhaCancelados = LinhaCancelados;
  }
  if (opcoes_->EmiteDenegados && !D.NUMNF.empty()) {
    escrever(FolhaEmUso(Planilha3, kFolhaDenegadas), LinhaDenegados, D);
    ++LinhaDenegados;
    UltimaLinhaDenegados = LinhaDenegados;
  }
  UltimaLinha = Linha;
}

}  // namespace tavolux
