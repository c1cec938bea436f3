#include "nfe/LeitorNFe.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "comum/Erro.h"
#include "nfe/Caminhos.h"

namespace tavolux {

namespace {

char MinusculaAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where `minusculo` (ASCII lower case) first occurs in `texto` with letters
// of any case; npos when it does not. Letters outside ASCII never take part
// in `minusculo`, so comparing ASCII lower case is comparing without regard
// to case.
std::size_t AcharSemCaixa(std::string_view texto, std::string_view minusculo) {
  for (std::size_t i = 0; i + minusculo.size() <= texto.size(); ++i) {
    std::size_t k = 0;
    while (k < minusculo.size() && MinusculaAscii(texto[i + k]) == minusculo[k]) ++k;
    if (k == minusculo.size()) return i;
  }
  return std::string_view::npos;
}

// `texto` is one of `aceitos`.
bool UmDos(const std::string& texto, std::initializer_list<const char*> aceitos) {
  return std::any_of(aceitos.begin(), aceitos.end(),
                     [&texto](const char* aceito) { return texto == aceito; });
}

// The paths of `tabela`'s facts, "" for those `lido` refuses.
template <std::size_t N, typename Tabela, typename Criterio>
std::array<std::string_view, N> Caminhos(const Tabela& tabela, Criterio lido) {
  std::array<std::string_view, N> caminhos{};
  for (std::size_t i = 0; i < N; ++i) caminhos[i] = lido(tabela[i]) ? tabela[i].Caminho : "";
  return caminhos;
}

// The elements a note's own rules read, found in the walk of its facts: the
// first item's ICMS and PIS groups (the CST) and the tax reform's totals.
constexpr std::array<std::string_view, 4> kElementosDaNota = {"det/imposto/ICMS", "det/imposto/PIS",
                                                              "total/IBSCBSTot", "total/ISTot"};

// The note's facts, read in one walk with the elements above; with or
// without those only the items' sheet shows.
const LeituraDeCaminhos& CaminhosDaNota(bool itens) {
  static const auto montar = [](bool com_itens) {
    return LeituraDeCaminhos(
        Caminhos<kQuantidadeCamposNota>(
            kCamposNota,
            [com_itens](const CampoNota& c) { return com_itens || c.Grupo != GrupoCampo::Itens; }),
        kElementosDaNota);
  };
  static const LeituraDeCaminhos sem = montar(false), com = montar(true);
  return itens ? com : sem;
}

const LeituraDeCaminhos& CaminhosDoItem() {
  static const LeituraDeCaminhos leitura(
      Caminhos<kQuantidadeCamposItem>(kCamposItem, [](const CampoItem&) { return true; }));
  return leitura;
}

// The CST of the first item: that of its PIS/PISOutr group, unless one of
// five ICMS groups is present; the first present in the order below decides,
// even when it has no CST of its own.
std::string EscolherCST(const xml::ElementoXML& icms, const xml::ElementoXML& pis) {
  static constexpr std::array<std::string_view, 5> kOrdem = {"ICMS70", "ICMS00", "ICMS40", "ICMS41",
                                                             "ICMS60"};
  for (const xml::ElementoXML& grupo : icms.LocalizarVarios(kOrdem)) {
    if (grupo) return grupo.Localizar("CST").Texto();
  }
  return pis.Localizar("PISOutr").Localizar("CST").Texto();
}

// A registered cancellation's event types and the results that register it.
bool TipoDeCancelamento(const std::string& tipo) { return UmDos(tipo, {"110111", "110112"}); }
bool ResultadoQueRegistra(const std::string& status) {
  return UmDos(status, {"135", "136", "155"});
}

// The authority's return `ret` (a retEvento) put into `evento`.
void LerRetorno(const xml::ElementoXML& ret, EventoNFe& evento) {
  const xml::ElementoXML inf = ret.Localizar("infEvento");
  static constexpr std::array<std::string_view, 8> kNomes = {
      "chNFe", "tpEvento", "xEvento", "nSeqEvento", "dhRegEvento", "nProt", "cStat", "xMotivo"};
  const auto [chave, tipo, descricao, sequencia, data, protocolo, status, motivo] =
      inf.LocalizarVarios(kNomes);
  evento.TemRetorno = true;
  if (evento.Chave.empty()) evento.Chave = chave.Texto();
  if (evento.Tipo.empty()) evento.Tipo = tipo.Texto();
  if (evento.Descricao.empty()) evento.Descricao = descricao.Texto();
  if (evento.Sequencia.empty()) evento.Sequencia = sequencia.Texto();
  if (evento.Data.empty()) evento.Data = data.Texto();
  evento.Protocolo = protocolo.Texto();
  evento.Status = status.Texto();
  evento.Motivo = motivo.Texto();
}

void LerNota(const xml::DocumentoXML& documento, const xml::ElementoXML& raiz,
             const xml::ElementoXML& info, const OpcoesLeitura& opcoes, ConteudoNFe& c) {
  const auto id = info.Atributo("Id");
  if (!id) {
    throw Erro(documento.Origem() + " traz uma nota fiscal sem o atributo Id no elemento " +
               info.Nome() + "; a nota não foi gravada.");
  }
  // Every text is taken before the note is handed over, so an element that
  // is not plain text stops the document with nothing stored.
  NotaFiscal& nota = c.Nota;
  std::array<xml::ElementoXML, kElementosDaNota.size()> achados;
  CaminhosDaNota(opcoes.Itens).Ler(info, nota.Valores.data(), achados.data());
  const auto& [icms, pis, ibscbs, is] = achados;
  nota[campo::ChaveXml] = ObterChaveAcesso(*id);
  nota[campo::CSTXML] = EscolherCST(icms, pis);
  nota.TemReforma = ibscbs || is;
  if (opcoes.Itens) {
    // Counted first: a note of a million items does not hold its items
    // twice while their list grows.
    std::size_t quantos = 0;
    for ([[maybe_unused]] const xml::ElementoXML det : info.FilhosChamados("det")) ++quantos;
    c.Itens.reserve(quantos);
    for (const xml::ElementoXML det : info.FilhosChamados("det")) {
      CaminhosDoItem().Ler(det, c.Itens.emplace_back().Valores.data());
    }
  }
  c.TemNota = true;

  // The reason is looked at once the note is taken: a reason that is not
  // plain text leaves the note stored, unmarked.
  try {
    const std::string motivo =
        raiz.Localizar("protNFe").Localizar("infProt").Localizar("xMotivo").Texto();
    c.Denegada = AcharSemCaixa(motivo, "denegado") != std::string_view::npos;
  } catch (const Erro& e) {
    // The document's own fault, which names it; a library's error (memory
    // that ran out) is no fact of the document and stops its reading.
    c.ErroAposGravar = e.what();
  }
}

// The event `evento` with `retorno`, the authority's return of it (or
// nothing). Only a cancellation the authority registered takes a note off the
// authorised sheet: event 110111 (cancellation) or 110112 (cancellation by
// substitution) naming a key, and, when the document carries the authority's
// answer, one of the results that register an event. A correction letter, a
// recipient's manifestation, a rejected request is told and cancels nothing.
EventoNFe LerEvento(const xml::ElementoXML& evento, const xml::ElementoXML& retorno) {
  const xml::ElementoXML inf = evento.Localizar("infEvento");
  static constexpr std::array<std::string_view, 5> kNomes = {"chNFe", "tpEvento", "nSeqEvento",
                                                             "dhEvento", "detEvento"};
  const auto [chave, tipo, sequencia, data, detalhe] = inf.LocalizarVarios(kNomes);
  EventoNFe e;
  e.Chave = chave.Texto();
  e.Tipo = tipo.Texto();
  e.Sequencia = sequencia.Texto();
  e.Data = data.Texto();
  static constexpr std::array<std::string_view, 4> kDetalhe = {"descEvento", "xCorrecao", "xJust",
                                                               "chNFeRef"};
  const auto [descricao, correcao, justificativa, substituta] = detalhe.LocalizarVarios(kDetalhe);
  e.Descricao = descricao.Texto();
  e.Texto = correcao ? correcao.Texto() : justificativa.Texto();
  e.ChaveSubstituta = substituta.Texto();
  if (retorno) LerRetorno(retorno, e);
  const xml::ElementoXML resultado = retorno.Localizar("infEvento").Localizar("cStat");
  e.CancelaNota = TipoDeCancelamento(e.Tipo) && !e.Chave.empty() &&
                  (!resultado || ResultadoQueRegistra(resultado.Texto()));
  return e;
}

// The authority's returns where issuing programs save them: the root itself,
// a child of the root, or a child of the root's retEnvEvento; `proprio` (an
// event document's own return, already told) is passed over.
void LerRetornos(const xml::ElementoXML& raiz, const xml::ElementoXML& proprio, ConteudoNFe& c) {
  const auto acrescentar = [&c](const xml::ElementoXML& ret) {
    EventoNFe e;
    LerRetorno(ret, e);
    e.CancelaNota =
        TipoDeCancelamento(e.Tipo) && ResultadoQueRegistra(e.Status) && !e.Chave.empty();
    if (e.CancelaNota && std::find(c.Cancelamentos.begin(), c.Cancelamentos.end(), e.Chave) ==
                             c.Cancelamentos.end()) {
      c.Cancelamentos.push_back(e.Chave);
    }
    c.Eventos.push_back(std::move(e));
  };
  if (raiz.Chamado("retEvento")) acrescentar(raiz);
  for (const xml::ElementoXML ret : raiz.FilhosChamados("retEvento")) {
    if (ret != proprio) acrescentar(ret);
  }
  for (const xml::ElementoXML lote : raiz.FilhosChamados("retEnvEvento")) {
    for (const xml::ElementoXML ret : lote.FilhosChamados("retEvento")) acrescentar(ret);
  }
}

}  // namespace

std::string ObterChaveAcesso(std::string_view id) {
  const auto posicao = AcharSemCaixa(id, "nfe");
  if (posicao == std::string_view::npos) return std::string(id);
  std::string chave;
  chave.reserve(id.size() - 3);
  chave.append(id.substr(0, posicao)).append(id.substr(posicao + 3));
  return chave;
}

ConteudoNFe LerXML(const xml::DocumentoXML& documento, const OpcoesLeitura& opcoes) {
  ConteudoNFe c;
  const xml::ElementoXML raiz = documento.Raiz();
  if (!raiz) {
    c.SemDocumento = true;
    return c;
  }

  // The note's info element: the infNFe of an NFe under the root (signed or
  // not, whatever else the NFe holds), or an infNFe directly under the root.
  // An infNFe under the root with exactly 2 or 3 child nodes is taken for a
  // wrapper and replaced by its own infNFe child.
  xml::ElementoXML info;
  if (const xml::ElementoXML nfe = raiz.LocalizarNoNamespace("NFe", kNamespaceNFe)) {
    info = nfe.LocalizarNoNamespace("infNFe", kNamespaceNFe);
  } else {
    info = raiz.Localizar("infNFe");
    if (info) {
      const int filhos = info.QuantidadeFilhos();
      if (filhos == 2 || filhos == 3) info = info.LocalizarNoNamespace("infNFe", kNamespaceNFe);
    }
  }

  xml::ElementoXML retorno_proprio;
  if (info) {
    LerNota(documento, raiz, info, opcoes, c);
  } else if (const xml::ElementoXML evento = raiz.Localizar("evento")) {
    // An event document: the event with, when the root holds one, the
    // authority's return of it. A lot sent to the authority (envEvento)
    // tells no event the note had, but its cancellation counts.
    retorno_proprio = raiz.Localizar("retEvento");
    EventoNFe e = LerEvento(evento, retorno_proprio);
    c.ChaveDoEvento = e.Chave;
    if (e.CancelaNota) c.Cancelamentos.push_back(e.Chave);
    if (!raiz.Chamado("envEvento")) c.Eventos.push_back(std::move(e));
  } else if (raiz.Chamado("evento")) {
    // A bare event, saved without the authority's answer: told, never a
    // registered cancellation.
    EventoNFe e = LerEvento(raiz, xml::ElementoXML());
    e.CancelaNota = false;
    c.Eventos.push_back(std::move(e));
  }

  if (!c.TemNota) {
    LerRetornos(raiz, retorno_proprio, c);
    static constexpr std::string_view kRaizesDeEvento[] = {"procEventoNFe", "evento", "envEvento",
                                                           "retEnvEvento", "retEvento"};
    c.DocumentoDeEvento = !c.Eventos.empty() || !c.Cancelamentos.empty() ||
                          std::any_of(std::begin(kRaizesDeEvento), std::end(kRaizesDeEvento),
                                      [&raiz](std::string_view r) { return raiz.Chamado(r); });
    return c;
  }
  // A return that is not plain text leaves the note stored, as a reason
  // that is not does.
  try {
    LerRetornos(raiz, retorno_proprio, c);
  } catch (const Erro& e) {
    if (c.ErroAposGravar.empty()) c.ErroAposGravar = e.what();
  }
  return c;
}

}  // namespace tavolux
