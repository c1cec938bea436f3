#include "app/Extracao.h"

#include <utility>

#include "comum/DescricaoDoErro.h"
#include "comum/Erro.h"
#include "comum/Plataforma.h"

namespace tavolux {

namespace {
// The request to stop of a run nobody can stop.
const Cancelamento kSemCancelamento{};
}  // namespace

Extracao::Extracao(Mensagens& mensagens, Separadores sep)
    : mensagens_(mensagens), sep_(sep), relatorio_(mensagens, std::move(sep)) {}

void Extracao::Iniciar(const std::string& caminho_exe, bool abrir_banco) {
  caminho_exe_ = PastaComSeparador(caminho_exe);
  caminho_banco_ = PastaComSeparador(caminho_exe_ + "Banco") + "database.sqlite";
  banco_.CaminhoBanco = caminho_banco_;
  if (!abrir_banco) return;
  try {
    banco_.ConectarBanco();
  } catch (const std::exception& e) {
    // The window opens all the same; the first statement of a run tries to
    // open the store again.
    mensagens_.ErroPadrao(RelatoErroPadrao(DescricaoDoErro(e)));
  }
}

ResumoExecucao Extracao::Executar(const OpcoesExecucao& opcoes) {
  return Executar(opcoes, kSemCancelamento);
}

ResumoExecucao Extracao::Executar(const OpcoesExecucao& opcoes, const Cancelamento& cancelamento) {
  Corrida corrida(mensagens_, sep_, banco_, relatorio_, caminho_banco_, opcoes, cancelamento);
  return corrida.Executar();
}

}  // namespace tavolux
