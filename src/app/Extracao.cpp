#include "app/Extracao.h"

#include <exception>
#include <memory>

#include "app/ListagemPasta.h"
#include "comum/BarraDeProgresso.h"
#include "comum/Interrupcao.h"
#include "comum/Plataforma.h"
#include "nfe/xml/DocumentoXML.h"

namespace tavolux {

Extracao::Extracao(Mensagens& mensagens, Separadores sep)
    : Leitor(Banco, mensagens), RelatorioExcel(mensagens, sep), mensagens_(mensagens) {}

void Extracao::Iniciar(const std::string& caminho_exe) {
  CaminhoExe = PastaComSeparador(caminho_exe);
  CaminhoBanco = PastaComSeparador(CaminhoExe + "Banco") + "database.sqlite";
  Banco.CaminhoBanco = CaminhoBanco;
  try {
    Banco.ConectarBanco();
  } catch (const std::exception& e) {
    // The window opens all the same; the first statement of a run tries to
    // open the store again.
    mensagens_.ErroPadrao(RelatoErroPadrao(e.what()));
  }
}

ResultadoDocumento Extracao::ExportarXML(const std::string& caminho) {
  if (caminho.empty()) {
    mensagens_.Alerta("Nome do arquivo inválido.");
    return ResultadoDocumento::Erro;
  }
  return RegistrarDocumento(LerDocumento(Leitor, caminho));
}

ResultadoDocumento Extracao::RegistrarDocumento(const DocumentoLidoAntes& lido) {
  const LeituraNFe& leitura = lido.Leitura;
  std::string erro = lido.Erro;
  if (erro.empty()) {
    if (leitura.SemDocumento) {
      mensagens_.Mensagem("Erro: XML não carregado corretamente.");
      return ResultadoDocumento::Ignorado;
    }
    try {
      Leitor.Registrar(leitura);
      if (leitura.Tipo == DocumentoLido::Nota) {
        Banco.AnotarNota(leitura.Nota.ChaveXml);
        if (leitura.Denegada) denegadas_.insert(leitura.Nota.ChaveXml);
      } else if (leitura.Tipo == DocumentoLido::Cancelamento) {
        canceladas_.insert(leitura.ChaveCancelada);
      }
    } catch (const PerdaDoLote&) {
      throw;
    } catch (const std::exception& e) {
      erro = e.what();
    }
  }
  if (!erro.empty()) {
    mensagens_.Mensagem("Ocorreu um erro: " + erro);
    return ResultadoDocumento::Erro;
  }
  switch (leitura.Tipo) {
    case DocumentoLido::Nota:
      return ResultadoDocumento::Nota;
    case DocumentoLido::Cancelamento:
      return ResultadoDocumento::Cancelamento;
    case DocumentoLido::Ignorado:
      break;
  }
  return ResultadoDocumento::Ignorado;
}

const NotaFiscal* Extracao::NotaFinal(const std::string& chave, Situacao& situacao) {
  // Denied when a note of the key was denied; else cancelled when a
  // registered cancellation of the key was read (its notes are "AC"); else
  // authorised.
  if (denegadas_.count(chave) != 0 && Banco.LerNotaDenegada(chave, D)) {
    situacao = Situacao::Denegada;
    return &D;
  }
  if (canceladas_.count(chave) != 0 && Banco.LerNotaCancelada(chave, C)) {
    situacao = Situacao::Cancelada;
    return &C;
  }
  if (Banco.LerNotaAutorizada(chave, S)) {
    situacao = Situacao::Autorizada;
    return &S;
  }
  return nullptr;
}

void Extracao::EscreverLinhas() {
  bool preparadas = false;
  Banco.PercorrerNotas([&](const std::string& chave) {
    VerificarInterrupcao();
    try {
      // The first note starts the engine; a failure is reported with the
      // note it stopped and the next note tries again.
      if (!preparadas) {
        RelatorioExcel.PrepararPlanilhas();
        preparadas = true;
      }
      Situacao situacao = Situacao::Autorizada;
      if (const NotaFiscal* nota = NotaFinal(chave, situacao)) {
        RelatorioExcel.EscreverNota(situacao, *nota);
      }
    } catch (const PerdaDoLote&) {
      throw;
    } catch (const Interrompido&) {
      throw;
    } catch (const std::exception& e) {
      mensagens_.Mensagem(std::string("Ocorreu um erro: ") + e.what());
    }
  });
}

void Extracao::RegistrarTodos(const std::vector<std::string>& lista, BarraDeProgresso& barra,
                              ResumoExecucao& resumo) {
  // Every entry read and stored, in listing order, so each note's final
  // situation is known whatever the files are called. The files are read
  // ahead on other threads; this one stores them.
  const int n = static_cast<int>(lista.size());
  Banco.IniciarLote();
  {
    LeituraAntecipada leitura(lista, Banco, mensagens_);
    for (int i = 1; i <= n; ++i) {
      // Set before the file is processed: the bar shows the file under way
      // as done.
      VerificarInterrupcao();
      barra.DefinirPosicao(i);
      switch (RegistrarDocumento(leitura.Proximo())) {
        case ResultadoDocumento::Ignorado:
          ++resumo.Ignorados;
          break;
        case ResultadoDocumento::Erro:
          ++resumo.ArquivosComErro;
          break;
        case ResultadoDocumento::Nota:
        case ResultadoDocumento::Cancelamento:
          break;
      }
    }
  }
  Banco.ConcluirLote();
}

void Extracao::EscreverPlanilhas(ResumoExecucao& resumo) {
  EscreverLinhas();
  if (RelatorioExcel.ExcelAtivo()) {
    resumo.Autorizadas = RelatorioExcel.NotasEscritas(Situacao::Autorizada);
    resumo.Canceladas = RelatorioExcel.NotasEscritas(Situacao::Cancelada);
    resumo.Denegadas = RelatorioExcel.NotasEscritas(Situacao::Denegada);
  }
  RelatorioExcel.EscreverTotais();
  if (!RelatorioExcel.ExcelAtivo()) {
    mensagens_.Alerta(
        "Nenhuma nota fiscal encontrada nos arquivos XML; nenhuma planilha foi gerada.");
  }
}

void Extracao::SalvarPlanilha(const std::string& caminho, BarraDeProgresso& barra,
                              ResumoExecucao& resumo) {
  RelatorioExcel.Salvar(caminho);
  resumo.PlanilhaSalva = true;
  mensagens_.Alerta("Dados exportados para Excel com sucesso!");
  if (mensagens_.Confirme("Você deseja abrir o Arquivo Excel agora?")) mensagens_.Abrir(caminho);
  barra.DefinirPosicao(0);
}

ResumoExecucao Extracao::Executar(const OpcoesExecucao& opcoes) {
  ResumoExecucao resumo;
  BarraDeProgresso barra(mensagens_);
  RelatorioExcel.IniciarExecucao(opcoes);
  denegadas_.clear();
  canceladas_.clear();
  std::vector<std::string> lista;
  std::string erro;
  bool escapou = false;
  bool armazenou = false;  // the store was emptied for this run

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
      armazenou = true;
      mensagens_.HabilitarOpcoes(false);
      mensagens_.Status("Convertendo XML em Planilha do Excel....");
      barra.Mostrar(true);
      barra.DefinirPosicao(0);
      barra.DefinirMaximo(0);

      const std::string pasta = PastaComSeparador(opcoes.CaminhoXML);
      for (const std::string& nome : ListarXML(pasta)) lista.push_back(pasta + nome);

      if (lista.empty()) {
        mensagens_.Alerta("Nenhum arquivo XML encontrado no diretório.");
      } else {
        const int n = static_cast<int>(lista.size());
        resumo.Arquivos = n;
        barra.DefinirMaximo(n);
        RelatorioExcel.ZerarTotais();
        RegistrarTodos(lista, barra, resumo);
        EscreverPlanilhas(resumo);
      }
    }
    resumo.ParouNaVerificacao = lista.empty();

    // Save step: only when the engine was started by this run.
    if (RelatorioExcel.ExcelAtivo()) SalvarPlanilha(opcoes.CaminhoExcel, barra, resumo);
  } catch (const Interrompido& i) {
    resumo.Interrompida = i.Sinal();
  } catch (const std::exception& e) {
    erro = e.what();
    escapou = true;
  }

  // Clean-up, on every way out. The file of the store shows the last
  // finished run that got past the path checks, as far as it can be written.
  try {
    // A run stopped in its first pass leaves its transaction open.
    Banco.ConcluirLote();
  } catch (const std::exception&) {
    // Nothing more to say: the run already stopped for its own reason.
  }
  if (armazenou && resumo.Interrompida == 0) Banco.PublicarNotas();
  lista.clear();
  denegadas_.clear();
  canceladas_.clear();
  mensagens_.LimparTela();
  mensagens_.HabilitarOpcoes(true);
  barra.Mostrar(false);
  mensagens_.Status("");

  if (resumo.Interrompida != 0 && RelatorioExcel.ExcelAtivo()) RelatorioExcel.DescartarExcel();
  if (escapou) {
    // A workbook left open by a failed run would otherwise be saved, or
    // written into, by the next run: close it unsaved and forget it.
    if (RelatorioExcel.ExcelAtivo()) RelatorioExcel.DescartarExcel();
    resumo.ErroNaExecucao = true;
    mensagens_.ErroPadrao(RelatoErroPadrao(erro));
  }
  return resumo;
}

}  // namespace tavolux
