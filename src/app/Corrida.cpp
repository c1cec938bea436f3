#include "app/Corrida.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/DestinoDaPlanilha.h"
#include "app/NomesMostrados.h"
#include "app/RegistroNoBanco.h"
#include "app/TextosLongos.h"
#include "comum/BarraDeProgresso.h"
#include "comum/DescricaoDoErro.h"
#include "comum/Erro.h"
#include "comum/Plataforma.h"
#include "comum/TextoUtf8.h"
#include "report/Arquivos.h"
#include "report/Eventos.h"
#include "report/Itens.h"
#include "report/Resumo.h"
#include "report/excel/Excel.h"
#include "store/CausaSqlite.h"

namespace tavolux {

namespace {
// The situation codes of the store's rows, by situation.
constexpr const char* kCodigos[] = {"A", "AC", "D"};

// The message of a text of the file `nome` cut to what a cell holds; `campo`
// names it as the sheets title it.
std::string MensagemDeCorte(const std::string& campo, const std::string& nome) {
  return "O campo \"" + campo + "\" do arquivo \"" + ComoUtf8Valido(nome) +
         "\" tem mais de 32767 caracteres, o limite de uma célula, e foi cortado.";
}

// The message of a note's row that could not be written, because of `e`:
// with the document the row comes from (`documento`, as DocumentoDaNota
// says it), unless the program's own error came before the note was read
// (`lida` false), which then speaks for itself. A row is never half-written.
std::string MensagemDaLinha(const std::exception& e, bool lida, const std::string& documento) {
  if (!lida && ErroDoPrograma(e)) return std::string("Ocorreu um erro: ") + e.what();
  return "Ocorreu um erro ao escrever a nota " + documento + ": " + DescricaoDoErro(e);
}

// `nome` between quotes, as valid UTF-8, as messages name a file.
std::string Citado(const std::string& nome) { return "\"" + ComoUtf8Valido(nome) + "\""; }

// What a document read without error is, for the sheet "Arquivos".
const char* TipoDeDocumento(const ConteudoNFe& c) {
  if (c.TemNota) return c.Nota[campo::ModeloXML] == "65" ? "NFC-e" : "NF-e";
  return c.DocumentoDeEvento ? "Evento" : "Outro XML";
}

// The key a document read without error is about: its note's, else the key
// it cancels, else its own event's, else its first return's.
const std::string& ChaveDoDocumento(const ConteudoNFe& c) {
  static const std::string kNenhuma;
  if (c.TemNota) return c.Nota[campo::ChaveXml];
  if (!c.Cancelamentos.empty()) return c.Cancelamentos.front();
  if (!c.ChaveDoEvento.empty()) return c.ChaveDoEvento;
  if (!c.Eventos.empty()) return c.Eventos.front().Chave;
  return kNenhuma;
}

}  // namespace

Corrida::Corrida(Mensagens& mensagens, const Separadores& sep, BancoNotas& banco,
                 Relatorio& relatorio, const std::string& caminho_banco,
                 const OpcoesExecucao& opcoes, const Cancelamento& cancelamento)
    : mensagens_(mensagens),
      sep_(sep),
      banco_(banco),
      relatorio_(relatorio),
      caminho_banco_(caminho_banco),
      opcoes_(&opcoes),
      cancelamento_(&cancelamento) {
  // The reader takes what the run writes: the note sheets' facts, and the
  // items when a sheet shows them.
  leitura_.Itens = opcoes.Itens || opcoes.Resumo;
}

void Corrida::Registrar(const ConteudoNFe& conteudo, std::size_t indice) {
  const std::int64_t linha = RegistrarNoBanco(banco_, conteudo);
  if (linha != 0 && listagem_ != nullptr) {
    origens_.emplace_back(linha, static_cast<std::uint32_t>(indice));
  }
  if (opcoes_->Eventos) {
    for (const EventoNFe& evento : conteudo.Eventos) banco_.GravarEvento(evento);
  }
  if (conteudo.TemNota && conteudo.Denegada) denegadas_.insert(conteudo.Nota[campo::ChaveXml]);
  canceladas_.insert(conteudo.Cancelamentos.begin(), conteudo.Cancelamentos.end());
}

ResultadoDocumento Corrida::RegistrarDocumento(DocumentoLido& lido, const std::string& nome,
                                               std::size_t indice, ArquivoLido* registro,
                                               int& cortes) {
  ConteudoNFe& conteudo = lido.Conteudo;
  std::string erro = lido.Erro;
  const auto desfecho = [registro](ArquivoLido::Desfecho d, std::string mensagem) {
    if (registro != nullptr) {
      registro->Resultado = d;
      registro->Mensagem = std::move(mensagem);
    }
  };
  if (lido.SemMensagem) {
    // Not read; a message about its archive already said why.
    desfecho(ArquivoLido::Desfecho::Erro,
             "Não foi lido: o arquivo compactado que o contém parou antes dele.");
    return ResultadoDocumento::Erro;
  }
  if (erro.empty()) {
    if (conteudo.SemDocumento) {
      mensagens_.Mensagem("Erro: XML não carregado corretamente.");
      desfecho(ArquivoLido::Desfecho::Ignorado, "XML não carregado corretamente");
      return ResultadoDocumento::Ignorado;
    }
    // A text longer than a cell holds is cut here, so the note's row is
    // written whole; the document counts as one with an error.
    for (const std::string& campo : CortarTextosLongos(conteudo)) {
      mensagens_.Mensagem(MensagemDeCorte(campo, nome));
      ++cortes;
    }
    if (registro != nullptr) {
      registro->Documento = TipoDeDocumento(conteudo);
      registro->Chave = ChaveDoDocumento(conteudo);
      registro->Denegada = conteudo.TemNota && conteudo.Denegada;
    }
    try {
      Registrar(conteudo, indice);
    } catch (const std::exception& e) {
      // The program's own errors name what failed; the library's (memory
      // that ran out while the document was stored) are said of the file.
      erro = ErroDoPrograma(e) ? e.what()
                               : "Não foi possível ler o arquivo " + Citado(nome) + ": " +
                                     DescricaoDoErro(e) + ".";
    }
  }
  if (!erro.empty()) {
    const std::string mensagem = "Ocorreu um erro: " + erro;
    mensagens_.Mensagem(mensagem);
    desfecho(ArquivoLido::Desfecho::Erro, mensagem);
    return ResultadoDocumento::Erro;
  }
  if (conteudo.TemNota) {
    desfecho(ArquivoLido::Desfecho::Nota, "");
    return ResultadoDocumento::Nota;
  }
  if (!conteudo.Cancelamentos.empty()) {
    desfecho(ArquivoLido::Desfecho::Cancelamento, "");
    return ResultadoDocumento::Cancelamento;
  }
  desfecho(ArquivoLido::Desfecho::Ignorado,
           conteudo.DocumentoDeEvento ? "evento que não cancela" : "não é NF-e, NFC-e nem evento");
  return ResultadoDocumento::Ignorado;
}

const NotaFiscal* Corrida::NotaFinal(const std::string& chave, Situacao& situacao) {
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

std::string Corrida::DocumentoDaNota(const std::string& chave, Situacao situacao) {
  try {
    const std::int64_t linha =
        banco_.LinhaDaNota(chave, kCodigos[static_cast<std::size_t>(situacao)]);
    // Rowids grow in the order notes are stored.
    const auto origem =
        std::lower_bound(origens_.begin(), origens_.end(), std::make_pair(linha, std::uint32_t{0}));
    if (listagem_ != nullptr && origem != origens_.end() && origem->first == linha &&
        origem->second < listagem_->Entradas.size()) {
      return "do arquivo \"" + ComoUtf8Valido(listagem_->Entradas[origem->second].Nome) + "\"";
    }
  } catch (const std::exception&) {
    // The key names it all the same.
  }
  return "de chave " + chave;
}

struct Corrida::SaidaDosItens {
  SaidaDosItens(excel::Pasta& pasta, const OpcoesExecucao& opcoes, const Separadores& sep) {
    if (opcoes.Itens) planilha.emplace(pasta, opcoes, sep);
  }
  std::optional<PlanilhaItens> planilha;
  ResumoDosItens resumo;
};

void Corrida::EscreverItensDaNota(SaidaDosItens& itens, Situacao situacao, const NotaFiscal& nota,
                                  std::int64_t linha) {
  try {
    banco_.PercorrerItens(linha, [&](const ItemNota& item) {
      if (itens.planilha) itens.planilha->Escrever(situacao, nota, item);
      if (opcoes_->Resumo && situacao == Situacao::Autorizada) itens.resumo.Acrescentar(item);
    });
  } catch (const std::exception& e) {
    mensagens_.Mensagem("Ocorreu um erro ao escrever os itens da nota " +
                        DocumentoDaNota(nota[campo::ChaveXml], situacao) + ": " +
                        DescricaoDoErro(e));
  }
}

void Corrida::EscreverLinhas(ResumoExecucao& resumo, std::optional<SaidaDosItens>& itens) {
  bool preparadas = false;
  bool itens_adiados = false;
  banco_.PercorrerNotas([&](const std::string& chave) {
    cancelamento_->Verificar();
    Situacao situacao = Situacao::Autorizada;
    const NotaFiscal* nota = nullptr;
    std::optional<std::int64_t> linha_dos_itens;  // an authorised note's
    try {
      // The first note starts the engine; a failure is reported with the
      // note it stopped and the next note tries again.
      if (!preparadas) {
        relatorio_.PrepararPlanilhas();
        preparadas = true;
      }
      nota = NotaFinal(chave, situacao);
      if (nota != nullptr && relatorio_.EscreverNota(situacao, *nota) && leitura_.Itens) {
        const auto s = static_cast<std::size_t>(situacao);
        const std::int64_t linha = banco_.LinhaDaNota(chave, kCodigos[s]);
        if (situacao == Situacao::Autorizada) {
          linha_dos_itens = linha;
        } else {
          linhas_[s].push_back(linha);
        }
      }
    } catch (const std::exception& e) {
      std::string mensagem = MensagemDaLinha(e, nota != nullptr, DocumentoDaNota(chave, situacao));
      mensagens_.Mensagem(mensagem);
      ++resumo.ArquivosComErro;
      // "Arquivos" shows the error on the row of the document it came from.
      if (opcoes_->Arquivos) linhas_com_erro_.emplace(chave, std::move(mensagem));
      return;
    }
    if (!linha_dos_itens) return;
    // "Itens" is added after the note sheets, which the first note made. A
    // sheet that cannot be added leaves the items for after the rows, where
    // the failure ends the run as any other of the extra sheets.
    if (!itens && !itens_adiados) {
      try {
        itens.emplace(*relatorio_.ExcelWorkbook, *opcoes_, sep_);
      } catch (const std::exception&) {
        itens_adiados = true;
      }
    }
    if (itens_adiados) {
      linhas_[static_cast<std::size_t>(Situacao::Autorizada)].push_back(*linha_dos_itens);
      return;
    }
    EscreverItensDaNota(*itens, situacao, *nota, *linha_dos_itens);
  });
}

void Corrida::RegistrarTodos(const Listagem& listagem, BarraDeProgresso& barra,
                             ResumoExecucao& resumo) {
  // Every entry read and stored, in listing order, so each note's final
  // situation is known whatever the files are called. The files are read
  // ahead on other threads; this one stores them.
  const std::size_t n = listagem.Entradas.size();
  // The sheet "Arquivos" names each entry by its path under the chosen
  // folder; messages by its whole path (both as names are shown).
  const std::string raiz = ComoTextoXml(PastaComSeparador(opcoes_->CaminhoXML));
  auto nome_trocado = listagem.NomesTrocados.begin();
  ArquivoLido registro;
  banco_.IniciarLote();
  {
    LeituraAntecipada leitura(listagem, leitura_);
    for (std::size_t i = 0; i < n; ++i) {
      // Set before the file is processed: the bar shows the file under way
      // as done.
      cancelamento_->Verificar();
      barra.DefinirPosicao(static_cast<int>(i + 1));
      const std::string& nome = listagem.Entradas[i].Nome;
      mensagens_.Documento(nome);
      for (; nome_trocado != listagem.NomesTrocados.end() && nome_trocado->first == i;
           ++nome_trocado) {
        mensagens_.Mensagem(MensagemDeNomeTrocado(nome_trocado->second));
      }
      DocumentoLido lido = leitura.Proximo();
      registro = ArquivoLido{};
      int cortes = 0;
      const ResultadoDocumento resultado =
          RegistrarDocumento(lido, nome, i, opcoes_->Arquivos ? &registro : nullptr, cortes);
      if (opcoes_->Arquivos) {
        // The row's texts as a cell holds them: a name as valid UTF-8 (as
        // messages show it), and a name or a key longer than a cell cut and
        // said like the document's own texts, so the row is never lost.
        registro.Arquivo = ComoUtf8Valido(
            nome.compare(0, raiz.size(), raiz) == 0 ? nome.substr(raiz.size()) : nome);
        for (const std::string& campo : CortarTextosLongos(registro)) {
          mensagens_.Mensagem(MensagemDeCorte(campo, nome));
          ++cortes;
        }
      }
      switch (resultado) {
        case ResultadoDocumento::Ignorado:
          ++resumo.Ignorados;
          break;
        case ResultadoDocumento::Erro:
          ++resumo.ArquivosComErro;
          break;
        case ResultadoDocumento::Nota:
        case ResultadoDocumento::Cancelamento:
          if (cortes > 0) ++resumo.ArquivosComErro;
          break;
      }
      if (opcoes_->Arquivos) banco_.GravarArquivo(registro);
    }
    mensagens_.Documento("");
  }
  banco_.ConcluirLote();
}

bool Corrida::MostrarReforma() {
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
    return nota != nullptr && codigo == kCodigos[static_cast<std::size_t>(situacao)] &&
           relatorio_.EmUso(situacao) && !(*nota)[campo::NUMNF].empty();
  });
}

void Corrida::EscreverItens(std::optional<SaidaDosItens>& itens) {
  if (!itens) itens.emplace(*relatorio_.ExcelWorkbook, *opcoes_, sep_);
  NotaFiscal nota;
  // The notes whose items wait, in the order of their rows: the authorised
  // sheet's (only when "Itens" could not be added then), the cancelled, the
  // denied.
  for (std::size_t s = 0; s < linhas_.size(); ++s) {
    const auto situacao = static_cast<Situacao>(s);
    for (const std::int64_t linha : linhas_[s]) {
      cancelamento_->Verificar();
      try {
        if (!banco_.LerNotaDaLinha(linha, nota)) continue;
      } catch (const std::exception& e) {
        mensagens_.Mensagem("Ocorreu um erro: " + DescricaoDoErro(e));
        continue;
      }
      EscreverItensDaNota(*itens, situacao, nota, linha);
    }
  }
  if (itens->planilha) itens->planilha->EscreverTotais();
  if (opcoes_->Resumo) itens->resumo.Escrever(*relatorio_.ExcelWorkbook, sep_);
}

void Corrida::EscreverPlanilhasExtras(std::optional<SaidaDosItens>& itens) {
  if (opcoes_->Itens || opcoes_->Resumo) EscreverItens(itens);
  if (opcoes_->Eventos) {
    PlanilhaEventos eventos(*relatorio_.ExcelWorkbook, *opcoes_);
    banco_.PercorrerEventos([&](const EventoNFe& evento) {
      cancelamento_->Verificar();
      try {
        eventos.Escrever(evento);
      } catch (const std::exception& e) {
        mensagens_.Mensagem("Ocorreu um erro ao escrever o evento " +
                            (evento.Chave.empty() ? std::string("sem chave")
                                                  : "da chave " + ComoUtf8Valido(evento.Chave)) +
                            " na folha \"Eventos\": " + DescricaoDoErro(e));
      }
    });
  }
  if (opcoes_->Arquivos) EscreverArquivos();
}

void Corrida::EscreverArquivos() {
  PlanilhaArquivos planilha(*relatorio_.ExcelWorkbook, *opcoes_);
  banco_.PercorrerArquivos([&](const ArquivoLido& a, bool primeira) {
    cancelamento_->Verificar();
    std::string resultado;
    // An ignored document's reason is in its Resultado; Mensagem is for
    // errors.
    std::string mensagem = a.Resultado == ArquivoLido::Desfecho::Erro ? a.Mensagem : std::string();
    switch (a.Resultado) {
      case ArquivoLido::Desfecho::Nota: {
        // The key's final situation, as NotaFinal finds it; the row shows
        // the first note of the key read with that situation's mark.
        Situacao situacao = Situacao::Autorizada;
        if (denegadas_.count(a.Chave) != 0) {
          situacao = Situacao::Denegada;
        } else if (canceladas_.count(a.Chave) != 0) {
          situacao = Situacao::Cancelada;
        }
        const char* folha = relatorio_.Folha(situacao).Nome;
        const auto falha = linhas_com_erro_.find(a.Chave);
        if (!primeira || a.Denegada != (situacao == Situacao::Denegada)) {
          resultado = "cópia de nota já lida";
        } else if (falha != linhas_com_erro_.end()) {
          // The key's row could not be written: its document is an error.
          resultado = "erro";
          mensagem = falha->second;
        } else if (relatorio_.EmUso(situacao)) {
          resultado = folha;
        } else {
          resultado = std::string("ignorado: a planilha \"") + folha + "\" não foi gravada";
        }
        break;
      }
      case ArquivoLido::Desfecho::Cancelamento:
        resultado = "cancelamento registrado";
        break;
      case ArquivoLido::Desfecho::Ignorado:
        resultado = "ignorado: " + a.Mensagem;
        break;
      case ArquivoLido::Desfecho::Erro:
        resultado = "erro";
        break;
    }
    // A message holds the file's name, which a cell may not hold whole; it
    // was shown whole.
    CortarTexto(mensagem, excel::kMaxTextoCelula);
    try {
      planilha.Escrever(a, resultado, mensagem);
    } catch (const std::exception& e) {
      mensagens_.Mensagem("Ocorreu um erro ao escrever a linha do arquivo " + Citado(a.Arquivo) +
                          " na folha \"Arquivos\": " + DescricaoDoErro(e));
    }
  });
}

void Corrida::EscreverPlanilhas(ResumoExecucao& resumo) {
  relatorio_.MostrarReforma(MostrarReforma());
  std::optional<SaidaDosItens> itens;
  EscreverLinhas(resumo, itens);
  if (relatorio_.ExcelAtivo()) {
    resumo.Autorizadas = relatorio_.NotasEscritas(Situacao::Autorizada);
    resumo.Canceladas = relatorio_.NotasEscritas(Situacao::Cancelada);
    resumo.Denegadas = relatorio_.NotasEscritas(Situacao::Denegada);
  }
  relatorio_.EscreverTotais();
  if (relatorio_.ExcelAtivo()) EscreverPlanilhasExtras(itens);
  if (!relatorio_.ExcelAtivo()) {
    mensagens_.Alerta(
        "Nenhuma nota fiscal encontrada nos arquivos XML; nenhuma planilha foi gerada.");
  }
}

void Corrida::SalvarPlanilha(const std::string& caminho, BarraDeProgresso& barra,
                             ResumoExecucao& resumo) {
  relatorio_.Salvar(caminho);
  resumo.PlanilhaSalva = true;
  mensagens_.Alerta("Dados exportados para Excel com sucesso!");
  if (mensagens_.Confirme("Você deseja abrir o Arquivo Excel agora?")) mensagens_.Abrir(caminho);
  barra.DefinirPosicao(0);
}

ResumoExecucao Corrida::Executar() {
  const OpcoesExecucao& opcoes = *opcoes_;
  ResumoExecucao resumo;
  BarraDeProgresso barra(mensagens_);
  relatorio_.IniciarExecucao(opcoes, *cancelamento_);
  Listagem listagem;
  std::string erro;
  // The cause, in Portuguese, of a library's error that escaped (memory that
  // ran out): it names nothing, so the run says it stopped.
  std::string causa_da_biblioteca;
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
    // What the workbook would replace is looked at before anything is read:
    // the store, the program, the chosen archive, a file that is no
    // workbook; the listed files once they are known.
    std::optional<DestinoDaPlanilha> destino;
    if (listar) {
      destino.emplace(opcoes.CaminhoExcel);
      const RecusaDoDestino recusa = destino->AntesDaListagem(opcoes.CaminhoXML, caminho_banco_,
                                                              opcoes.SubstituicaoConfirmada);
      if (recusa) {
        AvisarRecusa(mensagens_, opcoes.CaminhoExcel, recusa);
        listar = false;
      }
    }
    bool recusada = false;

    if (listar) {
      banco_.LimparNotas();
      armazenou = true;
      mensagens_.HabilitarOpcoes(false);
      mensagens_.Status("Convertendo XML em Planilha do Excel....");
      barra.Mostrar(true);
      barra.DefinirPosicao(0);
      barra.DefinirMaximo(0);

      // The whole listing first (archives opened and their members listed),
      // so the bar counts documents. Messages name each entry by its path.
      listagem = ListarDocumentos(opcoes.CaminhoXML, opcoes.Subpastas, {}, true);
      listagem_ = &listagem;
      origens_.clear();

      if (listagem.Entradas.empty()) {
        mensagens_.Alerta("Nenhum arquivo XML encontrado no diretório.");
      } else if (const RecusaDoDestino recusa = destino->NaListagem(listagem); recusa) {
        // A check of the paths, as the ones above: the store file keeps
        // the last run's notes.
        AvisarRecusa(mensagens_, opcoes.CaminhoExcel, recusa);
        recusada = true;
        armazenou = false;
      } else {
        const int n = static_cast<int>(listagem.Entradas.size());
        resumo.Arquivos = n;
        resumo.Compactados = static_cast<int>(listagem.ArquivosAbertos);
        barra.DefinirMaximo(n);
        relatorio_.ZerarTotais();
        RegistrarTodos(listagem, barra, resumo);
        EscreverPlanilhas(resumo);
      }
    }
    resumo.ParouNaVerificacao = listagem.Entradas.empty() || recusada;

    // Save step: only when the engine was started by this run.
    if (relatorio_.ExcelAtivo()) SalvarPlanilha(opcoes.CaminhoExcel, barra, resumo);
  } catch (const Interrompido& i) {
    resumo.Interrompida = i.Motivo();
  } catch (const Parada& p) {
    erro = p.Mensagem();
    escapou = true;
  } catch (const std::exception& e) {
    if (ErroDoPrograma(e)) {
      erro = e.what();
    } else {
      causa_da_biblioteca = DescricaoDoErro(e);
    }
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
  // A file that cannot be written keeps an earlier run in silence; one that
  // could, but was held by another program past the wait, is said.
  if (armazenou && resumo.Interrompida == 0 &&
      banco_.PublicarNotas() == BancoNotas::Publicacao::Bloqueada) {
    mensagens_.Mensagem("O banco de dados " + caminho_banco_ +
                        " ficou em uso por outro programa por mais de " +
                        TextoDaEspera(banco_.Espera) +
                        " e não recebeu as notas desta conversão; a planilha não depende dele.");
  }
  listagem_ = nullptr;
  listagem = Listagem();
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
    if (causa_da_biblioteca.empty()) {
      mensagens_.ErroPadrao(RelatoErroPadrao(erro));
    } else {
      mensagens_.ErroPadrao("A conversão parou: " + causa_da_biblioteca + ".");
    }
  }
  return resumo;
}

}  // namespace tavolux
