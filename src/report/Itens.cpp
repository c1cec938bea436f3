/*
 * Writes one row per note item, the note's twelve columns first and the item's facts after them,
 * and keeps a running sum for each amount column. Escrever gets its row from PlanilhaEmPartes,
 * which picks the sheet part, and adds the amounts to totais_ only once that row is complete.
 * EscreverTotais prints those sums, so it belongs after the last Escrever. The sums run across
 * sheet parts, and nothing here resets them.
 */
#include "report/Itens.h"

#include <string>
#include <utility>
#include <vector>

#include "report/Celulas.h"

namespace tavolux {

namespace {

// The note's columns before the item's own.
constexpr std::array<ColunaSimples, 12> kColunasDaNota = {{
    {"Situação", 12},
    {"Chave de Acesso", 50},
    {"Número", 12},
    {"Série", 8},
    {"Modelo", 8},
    {"Data de Emissão", 22},
    {"CNPJ/CPF do Emitente", 20},
    {"Emitente", 40},
    {"UF do Emitente", 8},
    {"CNPJ/CPF do Destinatário", 20},
    {"Destinatário", 40},
    {"UF do Destinatário", 8},
}};

// Static because PlanilhaEmPartes keeps only a span of the table, which would dangle if the vector
// were local.
const std::vector<ColunaSimples>& Colunas() {
  static const std::vector<ColunaSimples> colunas = [] {
    std::vector<ColunaSimples> c(kColunasDaNota.begin(), kColunasDaNota.end());
    for (const CampoItem& campo : kCamposItem) c.push_back({campo.Cabecalho, campo.Largura});
    return c;
  }();
  return colunas;
}

// Sheet columns count from 1, so after the twelve note columns item fact i goes to column 13 + i.
constexpr int kPrimeiraDoItem = static_cast<int>(kColunasDaNota.size()) + 1;

const char* NomeDaSituacao(Situacao situacao) {
  switch (situacao) {
    case Situacao::Autorizada:
      return "Autorizada";
    case Situacao::Cancelada:
      return "Cancelada";
    case Situacao::Denegada:
      return "Denegada";
  }
  return "";
}

}  // namespace

PlanilhaItens::PlanilhaItens(excel::Pasta& pasta, const OpcoesExecucao& opcoes, Separadores sep)
    : formatar_chave_(opcoes.FormatoChave),
      datas_(opcoes.Datas),
      sep_(std::move(sep)),
      // A sheet of very many rows.
      partes_(pasta, "Itens", Colunas(), true) {}

void PlanilhaItens::Escrever(Situacao situacao, const NotaFiscal& nota, const ItemNota& item) {
  // The key's text is rebuilt only when the key changes; the empty test covers the first call,
  // when chave_ is still empty and would match a note without a key.
  if (nota[campo::ChaveXml] != chave_ || texto_da_chave_.empty()) {
    chave_ = nota[campo::ChaveXml];
    texto_da_chave_ = formatar_chave_ ? celulas::ChaveFormatada(chave_) : "'" + chave_;
  }
  // If a cell write throws, EscreverLinha empties the row and rethrows, so the sums below are not
  // reached.
  partes_.Parte().EscreverLinha([&](excel::Folha& f, int l) {
    celulas::Codigo(f, l, 1, NomeDaSituacao(situacao));
    if (!chave_.empty() || !formatar_chave_) celulas::Texto(f, l, 2, texto_da_chave_);
    celulas::Texto(f, l, 3, nota[campo::NUMNF]);
    celulas::Texto(f, l, 4, nota[campo::SerieXml]);
    celulas::Texto(f, l, 5, nota[campo::ModeloXML]);
    celulas::DataHora(f, l, 6, nota[campo::DataEmissao], datas_);
    celulas::Codigo(f, l, 7, nota[campo::CNPJEmitente]);
    celulas::Codigo(f, l, 8, nota[campo::NomeEmpresa]);
    celulas::Codigo(f, l, 9, nota[campo::UFXml]);
    celulas::Codigo(f, l, 10, nota[campo::CNPJDestinatario]);
    celulas::Codigo(f, l, 11, nota[campo::NomeDestinatario]);
    celulas::Codigo(f, l, 12, nota[campo::UFDestinatario]);
    for (std::size_t i = 0; i < kCamposItem.size(); ++i) {
      const int coluna = kPrimeiraDoItem + static_cast<int>(i);
      const std::string& valor = item[i];
      // The row is new: a fact the item lacks leaves its cell empty as it is.
      if (valor.empty()) continue;
      // Codes stay text; quantities, prices, rates and amounts are numbers.
      if (kCamposItem[i].Celula == CelulaItem::Codigo) {
        celulas::Codigo(f, l, coluna, valor);
      } else {
        celulas::Valor(f, l, coluna, valor);
      }
    }
  });
  // The row was written whole; its amounts then count, as their cells show
  // them (a cell that stays text adds nothing).
  for (std::size_t i = 0; i < kCamposItem.size(); ++i) {
    if (kCamposItem[i].Celula != CelulaItem::Valor || item[i].empty()) continue;
    if (const auto numero = celulas::NumeroDoValor(item[i])) SomarAoDinheiro(totais_[i], *numero);
  }
}

void PlanilhaItens::EscreverTotais() {
  // Asks for room for two rows, the blank one and the total, so both stay in the same part; in a
  // newly opened part the total lands in row 3.
  PlanilhaSimples& p = partes_.Parte(2);
  p.Pular(1);
  excel::Folha& f = p.Folha();
  const int l = p.Linha();
  celulas::Codigo(f, l, 1, "Total");
  for (std::size_t i = 0; i < kCamposItem.size(); ++i) {
    if (kCamposItem[i].Celula != CelulaItem::Valor) continue;
    f.SetCells(l, kPrimeiraDoItem + static_cast<int>(i), TextoDinheiro(totais_[i], sep_));
  }
  p.ConcluirLinha();
}

}  // namespace tavolux
