// The column sums: a value column of one sheet read back cell by cell into a
// money accumulator; a cell that does not convert is reported and left out.
#include "report/Somas.h"

#include <string>

#include "report/FolhaEmUso.h"
#include "report/NumeroTexto.h"
#include "report/Relatorio.h"

namespace tavolux {

bool SomarTextoDaCelula(std::string& texto, Dinheiro& acumulador) {
  if (texto.empty()) return true;
  // Either decimal separator is read as the point.
  for (char& c : texto) {
    if (c == ',') c = '.';
  }
  const std::optional<double> numero = LerNumeroComPonto(texto);
  // A number beyond what the accumulator holds is refused like text, so
  // the total is never silently wrong.
  return numero && SomarAoDinheiro(acumulador, *numero);
}

namespace {

void SomarColuna(const std::shared_ptr<excel::Folha>& referencia, const char* nome, int coluna,
                 int primeira, int ultima, Dinheiro& acumulador, Mensagens& mensagens) {
  acumulador = Dinheiro{};
  if (ultima < primeira) return;
  excel::Folha& folha = FolhaEmUso(referencia, nome);
  for (int linha = primeira; linha <= ultima; ++linha) {
    std::string texto = folha.Cells(linha, coluna);
    if (!SomarTextoDaCelula(texto, acumulador)) {
      mensagens.Mensagem("Erro ao converter " + texto + " para um número.");
    }
  }
}

}  // namespace

void Relatorio::SomarColunaAutorizadas(int coluna, int primeira, int ultima, Dinheiro& acumulador) {
  SomarColuna(Planilha, kFolhaAutorizadas, coluna, primeira, ultima, acumulador, mensagens_);
}

void Relatorio::SomarColunaCanceladas(int coluna, int primeira, int ultima, Dinheiro& acumulador) {
  SomarColuna(Planilha2, kFolhaCanceladas, coluna, primeira, ultima, acumulador, mensagens_);
}

void Relatorio::SomarColunaDenegadas(int coluna, int primeira, int ultima, Dinheiro& acumulador) {
  SomarColuna(Planilha3, kFolhaDenegadas, coluna, primeira, ultima, acumulador, mensagens_);
}

}  // namespace tavolux
