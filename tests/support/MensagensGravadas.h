// A message port that records everything the run says, for tests: each
// message box as "Caption: text", the status texts, the progress states and
// the files opened. Confirme answers with a preset answer.
#pragma once

#include <string>
#include <vector>

#include "comum/Mensagens.h"

namespace tavolux::testes {

struct EstadoProgresso {
  int Posicao;
  int Maximo;
  bool Visivel;
  bool operator==(const EstadoProgresso&) const = default;
};

class MensagensGravadas : public Mensagens {
 public:
  void Alerta(const std::string& texto) override { Caixas.push_back("Alerta: " + texto); }
  void Aviso(const std::string& texto) override { Caixas.push_back("Aviso: " + texto); }
  bool Confirme(const std::string& texto) override {
    Caixas.push_back("Confirme: " + texto);
    return RespostaConfirme;
  }
  void Mensagem(const std::string& texto) override { Caixas.push_back("Tavolux: " + texto); }
  void ErroPadrao(const std::string& texto) override { Caixas.push_back("Erro: " + texto); }
  void HabilitarOpcoes(bool habilitar) override {
    Eventos.push_back(habilitar ? "HabilitarOpcoes(true)" : "HabilitarOpcoes(false)");
    OpcoesHabilitadas = habilitar;
  }
  void LimparTela() override { Eventos.push_back("LimparTela"); }
  void Status(const std::string& texto) override {
    Eventos.push_back("Status(" + texto + ")");
    TextoStatus = texto;
  }
  void Progresso(int posicao, int maximo, bool visivel) override {
    Progressos.push_back({posicao, maximo, visivel});
  }
  void Abrir(const std::string& caminho) override { Abertos.push_back(caminho); }

  bool RespostaConfirme = false;
  std::vector<std::string> Caixas;   // every message box, in order
  std::vector<std::string> Eventos;  // window state changes, in order
  std::vector<EstadoProgresso> Progressos;
  std::vector<std::string> Abertos;
  std::string TextoStatus;
  bool OpcoesHabilitadas = true;
};

}  // namespace tavolux::testes
