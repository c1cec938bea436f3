/*
 * Maps each event to one row of ten cells, with keys and dates following the run's options, and
 * turns the authority's status into a plain Sim or Não.
 */
#include "report/Eventos.h"

#include <array>

#include "report/Celulas.h"

namespace tavolux {

namespace {

constexpr std::array<ColunaSimples, 10> kColunas = {{
    {"Chave de Acesso", 50},
    {"Tipo", 10},
    {"Descrição", 35},
    {"Sequência", 12},
    {"Data do Evento", 25},
    {"Protocolo", 20},
    {"Situação", 50},
    {"Registrado", 12},
    {"Texto", 80},
    {"Chave Substituta", 50},
}};

// Compared as text, so any other status, an empty one included, counts as not registered.
bool Registra(const std::string& status) {
  return status == "135" || status == "136" || status == "155";
}

}  // namespace

PlanilhaEventos::PlanilhaEventos(excel::Pasta& pasta, const OpcoesExecucao& opcoes)
    : planilha_(pasta, "Eventos", kColunas),
      formatar_chave_(opcoes.FormatoChave),
      datas_(opcoes.Datas) {}

void PlanilhaEventos::Escrever(const EventoNFe& e) {
  planilha_.EscreverLinha([&](excel::Folha& f, int l) {
    celulas::Chave(f, l, 1, e.Chave, formatar_chave_);
    celulas::Codigo(f, l, 2, e.Tipo);
    celulas::Texto(f, l, 3, e.Descricao);
    celulas::Texto(f, l, 4, e.Sequencia);
    celulas::DataHora(f, l, 5, e.Data, datas_);
    celulas::Codigo(f, l, 6, e.Protocolo);
    // Without a return both cells stay blank, which keeps an unanswered event apart from one
    // marked Não.
    if (e.TemRetorno) {
      celulas::Codigo(f, l, 7, e.Status + " - " + e.Motivo);
      celulas::Codigo(f, l, 8, Registra(e.Status) ? "Sim" : "Não");
    }
    celulas::Codigo(f, l, 9, e.Texto);
    // Tested here because Chave, with formatting off, writes an apostrophe even for an empty key.
    if (!e.ChaveSubstituta.empty()) celulas::Chave(f, l, 10, e.ChaveSubstituta, formatar_chave_);
  });
}

}  // namespace tavolux
