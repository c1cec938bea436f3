// The surroundings of a report under test: a fresh store in a temporary
// folder, the reader, a recording message port, the run's options and
// progress bar, and the report itself with Brazilian separators.
#pragma once

#include <string>

#include "comum/BarraDeProgresso.h"
#include "comum/OpcoesExecucao.h"
#include "comum/Separadores.h"
#include "nfe/LeitorNFe.h"
#include "report/Relatorio.h"
#include "store/BancoNotas.h"
#include "support/DocumentosTeste.h"
#include "support/MensagensGravadas.h"
#include "support/Suporte.h"

namespace tavolux::testes {

struct AmbienteRelatorio {
  explicit AmbienteRelatorio(Separadores sep = Separadores::PtBR())
      : relatorio(leitor, banco, mensagens, sep) {
    CriarBancoDeTeste(pasta / "database.sqlite");
    banco.CaminhoBanco = pasta / "database.sqlite";
    banco.ConectarBanco();
    relatorio.IniciarExecucao(opcoes, barra);
  }
  ~AmbienteRelatorio() { relatorio.DescartarExcel(); }

  // Writes `conteudo` as the file `nome` of the temporary folder; its path.
  std::string Arquivo(const std::string& nome, const std::string& conteudo) {
    const std::string caminho = pasta / nome;
    GravarArquivo(caminho, conteudo);
    return caminho;
  }
  // Writes and exports one document.
  void Exportar(const std::string& nome, const std::string& conteudo) {
    relatorio.ExportarXML(Arquivo(nome, conteudo));
  }

  PastaTemporaria pasta;
  MensagensGravadas mensagens;
  BancoNotas banco;
  LeitorNFe leitor{banco, mensagens};
  OpcoesExecucao opcoes;
  BarraDeProgresso barra{mensagens};
  Relatorio relatorio;
};

// 44-digit keys that differ in their note number.
inline std::string ChaveTeste(int n) {
  std::string numero = std::to_string(n);
  return "3524011234567800019555001" + std::string(9 - numero.size(), '0') + numero + "1000000016";
}

}  // namespace tavolux::testes
