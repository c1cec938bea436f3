#include "app/Extracao.h"

#include <exception>
#include <vector>

#include "app/ListagemPasta.h"
#include "comum/BarraDeProgresso.h"

namespace tavolux {

Extracao::Extracao(Mensagens& mensagens, Separadores sep)
    : Leitor(Banco, mensagens), Report(Leitor, Banco, mensagens, sep), mensagens_(mensagens) {}

void Extracao::Iniciar(const std::string& caminho_exe) {
  CaminhoExe = caminho_exe;
  if (CaminhoExe.empty() || CaminhoExe.back() != '/') CaminhoExe += '/';
  CaminhoBanco = CaminhoExe + "Banco/database.sqlite";
  Banco.CaminhoBanco = CaminhoBanco;
  try {
    Banco.ConectarBanco();
  } catch (const std::exception& e) {
    // The window opens all the same; the first statement of a run tries to
    // open the store again.
    mensagens_.ErroPadrao(RelatoErroPadrao(e.what()));
  }
}

ResumoExecucao Extracao::Executar(const OpcoesExecucao& opcoes) {
  ResumoExecucao resumo;
  BarraDeProgresso barra(mensagens_);
  Report.IniciarExecucao(opcoes, barra);
  std::vector<std::string> lista;
  std::string erro;
  bool escapou = false;

  try {
    bool listar = true;
    if (opcoes.CaminhoExcel.empty()) {
      mensagens_.Alerta("Por favor selecione os caminhos corretamente");
      listar = false;
    } else if (opcoes.CaminhoXML.empty()) {
      mensagens_.Alerta("Por favor, selecione um caminho válido para o arquivo XML.");
      listar = false;
    }

    if (listar) {
      Banco.LimparNotas();
      mensagens_.HabilitarOpcoes(false);
      mensagens_.Status("Convertendo XML em Planilha do Excel....");
      barra.Mostrar(true);
      barra.DefinirPosicao(0);
      barra.DefinirMaximo(0);

      std::string pasta = opcoes.CaminhoXML;
      if (pasta.back() != '/') pasta += '/';
      for (const std::string& nome : ListarXML(pasta)) lista.push_back(pasta + nome);

      if (lista.empty()) {
        mensagens_.Alerta("Nenhum arquivo XML encontrado no diretório.");
      } else {
        const int n = static_cast<int>(lista.size());
        resumo.Arquivos = n;
        barra.DefinirMaximo(n);
        Report.ZerarTotais();
        for (int i = 1; i <= n; ++i) {
          // Set before the file is processed: the bar shows the file under
          // way as done.
          barra.DefinirPosicao(i);
          Report.ExportarXML(lista[static_cast<std::size_t>(i - 1)]);
        }
        if (Report.ExcelAtivo()) {
          resumo.Autorizadas = Report.Linha - 2;
          resumo.Canceladas = opcoes.EmiteCancelados ? Report.LinhaCancelados - 2 : 0;
          resumo.Denegadas = opcoes.EmiteDenegados ? Report.LinhaDenegados - 2 : 0;
        }
        Report.EscreverTotais();
        if (!Report.ExcelAtivo()) {
          mensagens_.Alerta(
              "Nenhuma nota fiscal encontrada nos arquivos XML; nenhuma planilha foi gerada.");
        }
      }
    }
    resumo.ParouNaVerificacao = lista.empty();

    // Save step: only when the engine was started by this run.
    if (Report.ExcelAtivo()) {
      Report.ExcelWorkbook->SaveAs(opcoes.CaminhoExcel);
      Report.ProgExcel->Quit();
      Report.ProgExcel.reset();
      resumo.PlanilhaSalva = true;
      mensagens_.Alerta("Dados exportados para Excel com sucesso!");
      if (mensagens_.Confirme("Você deseja abrir o Arquivo Excel agora?")) {
        mensagens_.Abrir(opcoes.CaminhoExcel);
      }
      barra.DefinirPosicao(0);
    }
  } catch (const std::exception& e) {
    erro = e.what();
    escapou = true;
  }

  // Clean-up, on every way out.
  lista.clear();
  mensagens_.LimparTela();
  mensagens_.HabilitarOpcoes(true);
  barra.Mostrar(false);
  mensagens_.Status("");

  if (escapou) {
    // A workbook left open by a failed run would otherwise be saved, or
    // written into, by the next run: close it unsaved and forget it.
    if (Report.ExcelAtivo()) Report.DescartarExcel();
    resumo.ErroNaExecucao = true;
    mensagens_.ErroPadrao(RelatoErroPadrao(erro));
  }
  return resumo;
}

}  // namespace tavolux
