// The user's preferences: the run options beyond the main window's five
// controls, each described once in a table (its label, group, settings key,
// member of OpcoesExecucao and kind of control). The options dialog is built
// from the table and the settings are read and written through it, so a new
// option is one more entry.
#pragma once

#include <QString>
#include <memory>
#include <span>

#include "comum/OpcoesExecucao.h"

class QSettings;

namespace tavolux {

// The boxes of the options dialog, in the order they are shown.
enum class GrupoPreferencia { Entrada, Planilhas, ColunasEDatas };

// One value of a choice: as kept in the settings (the command line's word),
// and as the dialog shows it.
struct ValorDeEscolha {
  int Valor;
  const char* Chave;
  const char* Rotulo;
};

struct Preferencia {
  enum class Tipo { Marca, Escolha };

  GrupoPreferencia Grupo;
  Tipo Controle;
  // Key in the settings, "grupo/nome".
  const char* Chave;
  // Label, with the '&' of its access key.
  const char* Rotulo;
  // The command line's twin, shown as the control's tip.
  const char* LinhaDeComando;
  // Read and write the member of OpcoesExecucao: 0 or 1 for a check box, a
  // ValorDeEscolha::Valor for a choice.
  int (*Ler)(const OpcoesExecucao& opcoes);
  void (*Gravar)(OpcoesExecucao& opcoes, int valor);
  // The values of a choice, in the order the list shows them; empty for a
  // check box.
  std::span<const ValorDeEscolha> Valores;
};

// Every preference, in the order the dialog shows them within their group.
std::span<const Preferencia> TabelaDePreferencias();

// Title of a group's box in the dialog.
QString TituloDoGrupo(GrupoPreferencia grupo);

// The settings where the preferences are kept: the user's own, under the
// organisation and application named once here, or the file given to
// UsarArquivoDePreferencias.
std::unique_ptr<QSettings> AbrirPreferencias();
// Keeps the preferences in the INI file `caminho` instead of the user's
// settings (tests; "" goes back to the user's settings).
void UsarArquivoDePreferencias(const QString& caminho);

// The preferences kept, laid over `opcoes` (the five controls' options stay
// as they are); a value missing or not understood keeps the default.
OpcoesExecucao LerPreferencias(OpcoesExecucao opcoes = {});
// Keeps the preferences of `opcoes`.
void GravarPreferencias(const OpcoesExecucao& opcoes);
// `destino` with the preferences of `origem` (its paths and five options
// untouched).
OpcoesExecucao ComPreferencias(OpcoesExecucao destino, const OpcoesExecucao& origem);

}  // namespace tavolux
