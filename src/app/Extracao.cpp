#include "app/Extracao.h"

#include <exception>
#include <memory>
#include <utility>

#include "app/ListagemPasta.h"
#include "app/RegistroNoBanco.h"
#include "comum/BarraDeProgresso.h"
#include "comum/Erro.h"
#include "comum/Plataforma.h"
#include "report/Eventos.h"
#include "report/Itens.h"
#include "report/Resumo.h"

namespace tavolux {

namespace {
// The request to stop of a run nobody can stop, and the options of a
// document step taken outside a run.
const Cancelamento kSemCancelamento{};
const OpcoesExecucao kOpcoesPadrao{};
}  // namespace

Extracao::Extracao(Mensagens& mensagens, Separadores sep)
    : mensagens_(mensagens),
      sep_(sep),
      relatorio_(mensagens, std::move(sep)),
      opcoes_(&kOpcoesPadrao),
      cancelamento_(&kSemCancelamento) {
  // The reader takes only what the run writes: the note sheets' facts.
  leitura_.Itens = false;
}

void Extracao::Iniciar(const std::string& caminho_exe) {
  caminho_exe_ = PastaComSeparador(caminho_exe);
  caminho_banco_ = PastaComSeparador(caminho_exe_ + "Banco") + "database.sqlite";
  banco_.CaminhoBanco = caminho_banco_;
  try {
    banco_.ConectarBanco();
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
  return RegistrarDocumento(LerDocumento(documento_, caminho, leitura_));
}

void Extracao::Registrar(const ConteudoNFe& conteudo) {
  RegistrarNoBanco(banco_, conteudo);
  if (opcoes_->Eventos) {
    for (const EventoNFe& evento : conteudo.Eventos) banco_.GravarEvento(evento);
  }
  if (conteudo.TemNota && conteudo.Denegada) denegadas_.insert(conteudo.Nota[campo::ChaveXml]);
  canceladas_.insert(conteudo.Cancelamentos.begin(), conteudo.Cancelamentos.end());
}

ResultadoDocumento Extracao::RegistrarDocumento(const DocumentoLido& lido) {
  const ConteudoNFe& conteudo = lido.Conteudo;
  std::string erro = lido.Erro;
  if (erro.empty()) {
    if (conteudo.SemDocumento) {
      mensagens_.Mensagem("Erro: XML não carregado corretamente.");
      return ResultadoDocumento::Ignorado;
    }
    try {
      Registrar(conteudo);
    } catch (const std::exception& e) {
      erro = e.what();
    }
  }
  if (!erro.empty()) {
    mensagens_.Mensagem("Ocorreu um erro: " + erro);
    return ResultadoDocumento::Erro;
  }
  if (conteudo.TemNota) return ResultadoDocumento::Nota;
  if (!conteudo.Cancelamentos.empty()) return ResultadoDocumento::Cancelamento;
  return ResultadoDocumento::Ignorado;
}

const NotaFiscal* Extracao::NotaFinal(const std::string& chave, Situacao& situacao) {
  // Denied when a note of the key was denied; else cancelled when a
  // registered cancellation of the key was read (its notes are "AC"); else
  // authorised.
  NotaFiscal& denegada = copias_[static_cast<std::size_t>(Situacao::Denegada)];
  if (denegadas_.count(chave) != 0 && banco_.LerNotaDenegada(chave, denegada)) {
    situacao = Situacao::Denegada;
    return &denegada;
  }
  NotaFiscal& cancelada = copias_[static_cast<std::size_t>(Situacao::Cancelada)];
  if (canceladas_.count(chave) != 0 && banco_.LerNotaCancelada(chave, cancelada)) {
    situacao = Situacao::Cancelada;
    return &cancelada;
  }
  NotaFiscal& autorizada = copias_[static_cast<std::size_t>(Situacao::Autorizada)];
  if (banco_.LerNotaAutorizada(chave, autorizada)) {
    situacao = Situacao::Autorizada;
    return &autorizada;
  }
  return nullptr;
}

void Extracao::EscreverLinhas() {
  bool preparadas = false;
  banco_.PercorrerNotas([&](const std::string& chave) {
    cancelamento_->Verificar();
    try {
      // The first note starts the engine; a failure is reported with the
      // note it stopped and the next note tries again.
      if (!preparadas) {
        relatorio_.PrepararPlanilhas();
        preparadas = true;
      }
      Situacao situacao = Situacao::Autorizada;
      const NotaFiscal* nota = NotaFinal(chave, situacao);
      if (nota != nullptr && relatorio_.EscreverNota(situacao, *nota) && leitura_.Itens) {
        static constexpr const char* kCodigos[] = {"A", "AC", "D"};
        const auto s = static_cast<std::size_t>(situacao);
        linhas_[s].push_back(banco_.LinhaDaNota(chave, kCodigos[s]));
      }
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
  banco_.IniciarLote();
  {
    LeituraAntecipada leitura(lista, leitura_);
    for (int i = 1; i <= n; ++i) {
      // Set before the file is processed: the bar shows the file under way
      // as done.
      cancelamento_->Verificar();
      barra.DefinirPosicao(i);
      mensagens_.Documento(lista[static_cast<std::size_t>(i - 1)]);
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
    mensagens_.Documento("");
  }
  banco_.ConcluirLote();
}

bool Extracao::MostrarReforma() {
  switch (opcoes_->Reforma) {
    case OpcoesExecucao::ColunasReforma::Sempre:
      return true;
    case OpcoesExecucao::ColunasReforma::Nunca:
      return false;
    case OpcoesExecucao::ColunasReforma::Automatico:
      break;
  }
  // A note that carries the groups counts when it is the one its key's row
  // is read from, on a sheet in use.
  return banco_.AlgumaNotaComReforma([this](const std::string& chave, const std::string& codigo) {
    Situacao situacao = Situacao::Autorizada;
    const NotaFiscal* nota = NotaFinal(chave, situacao);
    static constexpr const char* kCodigos[] = {"A", "AC", "D"};
    return nota != nullptr && codigo == kCodigos[static_cast<std::size_t>(situacao)] &&
           relatorio_.EmUso(situacao) && !(*nota)[campo::NUMNF].empty();
  });
}

void Extracao::EscreverItens() {
  std::optional<PlanilhaItens> itens;
  if (opcoes_->Itens) itens.emplace(*relatorio_.ExcelWorkbook, *opcoes_, sep_);
  ResumoDosItens resumo;
  NotaFiscal nota;
  // The notes in the order of their rows: the authorised sheet's first.
  for (std::size_t s = 0; s < linhas_.size(); ++s) {
    const auto situacao = static_cast<Situacao>(s);
    for (const std::int64_t linha : linhas_[s]) {
      cancelamento_->Verificar();
      try {
        if (!banco_.LerNotaDaLinha(linha, nota)) continue;
        banco_.PercorrerItens(linha, [&](const ItemNota& item) {
          if (itens) itens->Escrever(situacao, nota, item);
          if (opcoes_->Resumo && situacao == Situacao::Autorizada) resumo.Acrescentar(item);
        });
      } catch (const std::exception& e) {
        mensagens_.Mensagem(std::string("Ocorreu um erro: ") + e.what());
      }
    }
  }
  if (itens) itens->EscreverTotais();
  if (opcoes_->Resumo) resumo.Escrever(*relatorio_.ExcelWorkbook, sep_);
}

void Extracao::EscreverPlanilhasExtras() {
  if (opcoes_->Itens || opcoes_->Resumo) EscreverItens();
  if (opcoes_->Eventos) {
    PlanilhaEventos eventos(*relatorio_.ExcelWorkbook, *opcoes_);
    banco_.PercorrerEventos([&](const EventoNFe& evento) {
      cancelamento_->Verificar();
      try {
        eventos.Escrever(evento);
      } catch (const std::exception& e) {
        mensagens_.Mensagem(std::string("Ocorreu um erro: ") + e.what());
      }
    });
  }
}

void Extracao::EscreverPlanilhas(ResumoExecucao& resumo) {
  relatorio_.MostrarReforma(MostrarReforma());
  EscreverLinhas();
  if (relatorio_.ExcelAtivo()) {
    resumo.Autorizadas = relatorio_.NotasEscritas(Situacao::Autorizada);
    resumo.Canceladas = relatorio_.NotasEscritas(Situacao::Cancelada);
    resumo.Denegadas = relatorio_.NotasEscritas(Situacao::Denegada);
  }
  relatorio_.EscreverTotais();
  if (relatorio_.ExcelAtivo()) EscreverPlanilhasExtras();
  if (!relatorio_.ExcelAtivo()) {
    mensagens_.Alerta(
        "Nenhuma nota fiscal encontrada nos arquivos XML; nenhuma planilha foi gerada.");
  }
}

void Extracao::SalvarPlanilha(const std::string& caminho, BarraDeProgresso& barra,
                              ResumoExecucao& resumo) {
  relatorio_.Salvar(caminho);
  resumo.PlanilhaSalva = true;
  mensagens_.Alerta("Dados exportados para Excel com sucesso!");
  if (mensagens_.Confirme("Você deseja abrir o Arquivo Excel agora?")) mensagens_.Abrir(caminho);
  barra.DefinirPosicao(0);
}

ResumoExecucao Extracao::Executar(const OpcoesExecucao& opcoes) {
  return Executar(opcoes, kSemCancelamento);
}

ResumoExecucao Extracao::Executar(const OpcoesExecucao& opcoes, const Cancelamento& cancelamento) {
  ResumoExecucao resumo;
  BarraDeProgresso barra(mensagens_);
  cancelamento_ = &cancelamento;
  opcoes_ = &opcoes;
  leitura_.Itens = opcoes.Itens || opcoes.Resumo;
  for (auto& linhas : linhas_) linhas.clear();
  relatorio_.IniciarExecucao(opcoes, cancelamento);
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
      banco_.LimparNotas();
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
        relatorio_.ZerarTotais();
        RegistrarTodos(lista, barra, resumo);
        EscreverPlanilhas(resumo);
      }
    }
    resumo.ParouNaVerificacao = lista.empty();

    // Save step: only when the engine was started by this run.
    if (relatorio_.ExcelAtivo()) SalvarPlanilha(opcoes.CaminhoExcel, barra, resumo);
  } catch (const Interrompido& i) {
    resumo.Interrompida = i.Motivo();
  } catch (const Parada& p) {
    erro = p.Mensagem();
    escapou = true;
  } catch (const std::exception& e) {
    erro = e.what();
    escapou = true;
  }

  // Clean-up, on every way out. The file of the store shows the last
  // finished run that got past the path checks, as far as it can be written.
  try {
    // A run stopped in its first pass leaves its transaction open.
    banco_.ConcluirLote();
  } catch (...) {
    // Nothing more to say: the run already stopped for its own reason.
  }
  if (armazenou && resumo.Interrompida == 0) banco_.PublicarNotas();
  lista.clear();
  denegadas_.clear();
  canceladas_.clear();
  mensagens_.LimparTela();
  mensagens_.HabilitarOpcoes(true);
  barra.Mostrar(false);
  mensagens_.Status("");

  if (resumo.Interrompida != 0 && relatorio_.ExcelAtivo()) relatorio_.DescartarExcel();
  if (escapou) {
    // A workbook left open by a failed run would otherwise be saved, or
    // written into, by the next run: close it unsaved and forget it.
    if (relatorio_.ExcelAtivo()) relatorio_.DescartarExcel();
    resumo.ErroNaExecucao = true;
    mensagens_.ErroPadrao(RelatoErroPadrao(erro));
  }
  cancelamento_ = &kSemCancelamento;
  opcoes_ = &kOpcoesPadrao;
  for (auto& linhas : linhas_) std::vector<std::int64_t>().swap(linhas);
  return resumo;
}

}  // namespace tavolux
