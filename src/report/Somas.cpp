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

void Relatorio::SomarColuna(Situacao situacao, int coluna, int primeira, int ultima,
                            Dinheiro& acumulador) {
  acumulador = Dinheiro{};
  if (ultima < primeira) return;
  const FolhaNotas& f = Folha(situacao);
  excel::Folha& folha = FolhaEmUso(f.Planilha, f.Nome);
  for (int linha = primeira; linha <= ultima; ++linha) {
    std::string texto = folha.Cells(linha, coluna);
    if (!SomarTextoDaCelula(texto, acumulador)) {
      mensagens_.Mensagem("Erro ao converter " + texto + " para um número.");
    }
  }
}

}  // namespace tavolux
