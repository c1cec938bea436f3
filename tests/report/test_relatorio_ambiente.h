// The surroundings of a report under test: a recording message port, the
// run's options and the report itself with Brazilian separators.
#pragma once

#include <string>

#include "comum/NotaFiscal.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "report/Relatorio.h"
#include "support/DocumentosTeste.h"
#include "support/MensagensGravadas.h"

namespace tavolux::testes {

struct AmbienteRelatorio {
  explicit AmbienteRelatorio(Separadores sep = Separadores::PtBR()) : relatorio(mensagens, sep) {
    relatorio.IniciarExecucao(opcoes, cancelamento);
  }
  ~AmbienteRelatorio() { relatorio.DescartarExcel(); }

  // Writes `nota` on the sheet of `situacao` as a run does, the sheets made
  // ready before the row.
  void Escrever(Situacao situacao, const NotaFiscal& nota) {
    relatorio.PrepararPlanilhas();
    relatorio.EscreverNota(situacao, nota);
  }

  MensagensGravadas mensagens;
  OpcoesExecucao opcoes;
  Cancelamento cancelamento;
  Relatorio relatorio;
};

// 44-digit keys that differ in their note number.
inline std::string ChaveTeste(int n) {
  std::string numero = std::to_string(n);
  return "3524011234567800019555001" + std::string(9 - numero.size(), '0') + numero + "1000000016";
}

// The record of note number `n`, with the key ChaveTeste(n).
inline NotaFiscal NotaNumero(int n, const std::string& vnf = "100.00") {
  OpcoesNotaTeste o;
  o.Chave = ChaveTeste(n);
  o.NumNF = std::to_string(n);
  o.VNF = vnf;
  return RegistroTeste(o);
}

}  // namespace tavolux::testes
