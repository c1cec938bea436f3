// The note rows: one row per note on the sheet of its situation, keeping the
// sheet cursor.
#include "report/Relatorio.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "comum/Erro.h"
#include "report/Celulas.h"
#include "report/FolhaEmUso.h"
#include "report/Somas.h"

namespace tavolux {

namespace {

// A row's cells: see Celulas.h. Every amount is a number shown with the
// decimals the document wrote ("0,00", "1234,56"); a code ("00") or a key
// stays text.
void EscreverLinha(excel::Folha& folha, int linha, const NotaFiscal& nota,
                   const OpcoesExecucao& opcoes, const std::vector<colunas::Coluna>& colunas) {
  int numero = 1;
  for (const colunas::Coluna& coluna : colunas) {
    const std::string& campo = nota[coluna.Campo];
    switch (coluna.Dados->Celula) {
      case CelulaCampo::Texto:
        celulas::Texto(folha, linha, numero, campo);
        break;
      case CelulaCampo::Chave:
        celulas::Chave(folha, linha, numero, campo, opcoes.FormatoChave);
        break;
      case CelulaCampo::Valor:
        celulas::Valor(folha, linha, numero, campo);
        break;
      case CelulaCampo::DataHora:
        celulas::DataHora(folha, linha, numero, campo, opcoes.Datas);
        break;
    }
    ++numero;
  }
}

}  // namespace

bool Relatorio::EmUso(Situacao situacao) const {
  const FolhaNotas& folha = Folha(situacao);
  return folha.Opcao == nullptr || opcoes_->*folha.Opcao;
}

const std::vector<colunas::Coluna>& Relatorio::Colunas() const {
  return colunas::ColunasDoModo(opcoes_->ModeloExcel, reforma_);
}

bool Relatorio::EscreverNota(Situacao situacao, const NotaFiscal& nota) {
  const int modo = opcoes_->ModeloExcel;
  const bool escreve = EmUso(situacao) && !nota[campo::NUMNF].empty() && (modo == 0 || modo == 1);
  if (escreve) {
    FolhaNotas& f = Folha(situacao);
    excel::Folha& folha = FolhaEmUso(f.Planilha, f.Nome);
    if (f.Linha > ultima_linha_) {
      throw Erro("Linha " + std::to_string(f.Linha) + " fora dos limites da planilha (1 a " +
                 std::to_string(ultima_linha_) + ").");
    }
    try {
      EscreverLinha(folha, f.Linha, nota, *opcoes_, Colunas());
    } catch (...) {
      // No half row: the row is emptied and stays the next one; the note's
      // amounts are not summed.
      folha.LimparLinha(f.Linha);
      throw;
    }
    ConcluirNota(f, f.Linha);
    ++f.Linha;
    if (situacao != Situacao::Autorizada) f.UltimaLinha = f.Linha;
    ++f.Escritas;
  }
  FolhaNotas& autorizadas = Folha(Situacao::Autorizada);
  autorizadas.UltimaLinha = autorizadas.Linha;
  return escreve;
}

void Relatorio::ConcluirNota(FolhaNotas& f, int linha) {
  excel::Folha& folha = *f.Planilha;
  int numero = 1;
  for (const colunas::Coluna& coluna : Colunas()) {
    if (!coluna.Dados->Rotulo.empty()) {
      std::string texto;
      if (!SomarCelula(folha, linha, numero, f.Total[coluna.Campo], texto)) {
        f.Falhas.push_back({numero, linha, std::move(texto)});
      }
    }
    ++numero;
  }
  folha.ConcluirLinhas(linha);
}

}  // namespace tavolux
