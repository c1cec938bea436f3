#include "report/Arquivos.h"

#include <array>

#include "report/Celulas.h"

namespace tavolux {

namespace {

constexpr std::array<ColunaSimples, 5> kColunas = {{
    {"Arquivo", 60},
    {"Documento", 12},
    {"Chave de Acesso", 50},
    {"Resultado", 30},
    {"Mensagem", 80},
}};

}  // namespace

PlanilhaArquivos::PlanilhaArquivos(excel::Pasta& pasta, const OpcoesExecucao& opcoes)
    // A run of a million documents gives as many rows.
    : formatar_chave_(opcoes.FormatoChave), partes_(pasta, "Arquivos", kColunas, true) {}

void PlanilhaArquivos::Escrever(const ArquivoLido& a, const std::string& resultado,
                                const std::string& mensagem) {
  partes_.Parte().EscreverLinha([&](excel::Folha& f, int l) {
    // Names, kinds and messages are texts as they are ("2024.xml" is no
    // number).
    celulas::Codigo(f, l, 1, a.Arquivo);
    celulas::Codigo(f, l, 2, a.Documento);
    if (!a.Chave.empty()) celulas::Chave(f, l, 3, a.Chave, formatar_chave_);
    celulas::Codigo(f, l, 4, resultado);
    celulas::Codigo(f, l, 5, mensagem);
  });
}

}  // namespace tavolux
