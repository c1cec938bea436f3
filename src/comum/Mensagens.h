// The port through which the run talks to the person: one operation per kind
// of message box, plus the window state the run drives (options enabled,
// status text, progress bar) and the shell's "open". The window implements it
// with Qt, the command line with stderr, the tests with a recorder.
#pragma once

#include <string>

namespace tavolux {

class Mensagens {
 public:
  virtual ~Mensagens() = default;

  // Caption "Alerta", information icon, OK button.
  virtual void Alerta(const std::string& texto) = 0;
  // Caption "Aviso", warning icon, OK button.
  virtual void Aviso(const std::string& texto) = 0;
  // Caption "Confirme", question icon, Yes and No; true for Yes.
  virtual bool Confirme(const std::string& texto) = 0;
  // The simple message box: no icon, OK, the application title as caption.
  virtual void Mensagem(const std::string& texto) = 0;
  // The default error report: error icon, the application title as caption.
  // Receives the text already completed by RelatoErroPadrao().
  virtual void ErroPadrao(const std::string& texto) = 0;

  // The window state the run drives. A port without a window (the command
  // line, most tests) has none to drive, so these do nothing by default.
  //
  // Enables or disables the sheet mode, the three check boxes and the
  // extraction button together.
  virtual void HabilitarOpcoes(bool /*habilitar*/) {}
  // Brings the options back to their defaults and empties both path boxes.
  virtual void LimparTela() {}
  // Text of the status bar's first panel ("" clears it).
  virtual void Status(const std::string& /*texto*/) {}
  // The progress bar's state; a position beyond the maximum shows as full.
  virtual void Progresso(int /*posicao*/, int /*maximo*/, bool /*visivel*/) {}
  // The shell's "open" of a file; failures are not reported.
  virtual void Abrir(const std::string& caminho) = 0;
  // The listed document the next messages are about, "" once they are about
  // none: the window lists each error of a run beside its file.
  virtual void Documento(const std::string& /*caminho*/) {}
};

// The text of the default error report: the message with a full stop appended
// when its last character's code is above that of ".". An empty message stays
// empty.
std::string RelatoErroPadrao(const std::string& mensagem);

}  // namespace tavolux
