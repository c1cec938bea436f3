// The table of preferences and their settings.
#include "Preferencias.h"

#include <QSettings>
#include <type_traits>

namespace tavolux {

namespace {

// Where the preferences live: HKEY_CURRENT_USER\Software\Tavolux\Tavolux on
// Windows, ~/.config/Tavolux/Tavolux.conf elsewhere.
constexpr const char* kOrganizacao = "Tavolux";
constexpr const char* kAplicacao = "Tavolux";

// Built on first use and handed out by reference, so UsarArquivoDePreferencias assigns to the same
// string AbrirPreferencias tests. Empty means the user's own settings.
QString& ArquivoDeTeste() {
  static QString arquivo;
  return arquivo;
}

// The member is a template argument, so each instance is a plain function whose address fits the
// table's Ler pointer.
template <bool OpcoesExecucao::*Membro>
int LerMarca(const OpcoesExecucao& opcoes) {
  return opcoes.*Membro ? 1 : 0;
}

template <bool OpcoesExecucao::*Membro>
void GravarMarca(OpcoesExecucao& opcoes, int valor) {
  opcoes.*Membro = valor != 0;
}

template <auto Membro>
int LerEscolha(const OpcoesExecucao& opcoes) {
  return static_cast<int>(opcoes.*Membro);
}

// decltype of the member expression yields a reference type; without remove_cvref_t the cast from
// int would not compile. The cast checks no range: the callers here pass a Valor from the table or
// a number just read from the same member.
template <auto Membro>
void GravarEscolha(OpcoesExecucao& opcoes, int valor) {
  using Tipo = std::remove_cvref_t<decltype(opcoes.*Membro)>;
  opcoes.*Membro = static_cast<Tipo>(valor);
}

template <bool OpcoesExecucao::*Membro>
constexpr Preferencia Marca(GrupoPreferencia grupo, const char* chave, const char* rotulo,
                            const char* linha_de_comando) {
  return {grupo,
          Preferencia::Tipo::Marca,
          chave,
          rotulo,
          linha_de_comando,
          &LerMarca<Membro>,
          &GravarMarca<Membro>,
          {}};
}

template <auto Membro>
constexpr Preferencia Escolha(GrupoPreferencia grupo, const char* chave, const char* rotulo,
                              const char* linha_de_comando,
                              std::span<const ValorDeEscolha> valores) {
  return {grupo,
          Preferencia::Tipo::Escolha,
          chave,
          rotulo,
          linha_de_comando,
          &LerEscolha<Membro>,
          &GravarEscolha<Membro>,
          valores};
}

using Reforma = OpcoesExecucao::ColunasReforma;
// Needs static storage, since the entry in kPreferencias holds only a span over it. The second
// text is what the settings keep, so changing one leaves values already stored unmatched.
constexpr ValorDeEscolha kValoresReforma[] = {
    {static_cast<int>(Reforma::Automatico), "auto", "Automático (quando alguma nota as traz)"},
    {static_cast<int>(Reforma::Sempre), "sempre", "Sempre"},
    {static_cast<int>(Reforma::Nunca), "nunca", "Nunca"},
};

using G = GrupoPreferencia;
constexpr Preferencia kPreferencias[] = {
    Marca<&OpcoesExecucao::Subpastas>(G::Entrada, "entrada/subpastas",
                                      "Ler &subpastas e arquivos compactados", "--subpastas"),
    Marca<&OpcoesExecucao::Itens>(G::Planilhas, "planilhas/itens",
                                  "Gravar a planilha \"&Itens\" (cada item das notas)", "--itens"),
    Marca<&OpcoesExecucao::Resumo>(G::Planilhas, "planilhas/resumo",
                                   "Gravar a planilha \"&Resumo\" (itens por CST, CFOP e alíquota)",
                                   "--resumo"),
    Marca<&OpcoesExecucao::Eventos>(
        G::Planilhas, "planilhas/eventos",
        "Gravar a planilha \"&Eventos\" (cartas de correção, cancelamentos e outros)", "--eventos"),
    Marca<&OpcoesExecucao::Arquivos>(
        G::Planilhas, "planilhas/arquivos",
        "Gravar a planilha \"&Arquivos\" (cada arquivo lido e o que se fez dele)", "--arquivos"),
    Escolha<&OpcoesExecucao::Reforma>(G::ColunasEDatas, "colunas/reforma",
                                      "&Colunas da reforma tributária",
                                      "--reforma auto|sempre|nunca", kValoresReforma),
    Marca<&OpcoesExecucao::Datas>(G::ColunasEDatas, "colunas/datas", "&Datas como data do Excel",
                                  "--datas"),
};

// A check box's value as the settings keep it: a boolean, or its text
// ("true", "false") where the format keeps texts; -1 when it is neither.
int MarcaGuardada(const QVariant& valor) {
  if (valor.typeId() == QMetaType::Bool) return valor.toBool() ? 1 : 0;
  // Trimming and lowering accept hand-edited text: " TRUE " gives 1, while "yes" or "2" gives -1.
  const QString texto = valor.toString().trimmed().toLower();
  if (texto == "true" || texto == "1") return 1;
  if (texto == "false" || texto == "0") return 0;
  return -1;
}

}  // namespace

std::span<const Preferencia> TabelaDePreferencias() { return kPreferencias; }

QString TituloDoGrupo(GrupoPreferencia grupo) {
  switch (grupo) {
    case GrupoPreferencia::Entrada:
      return "Entrada";
    case GrupoPreferencia::Planilhas:
      return "Planilhas extras";
    case GrupoPreferencia::ColunasEDatas:
      return "Colunas e datas";
  }
  // Reached only by a value outside the enumerators. With no default case, the compiler can warn
  // when a new group lacks a title.
  return {};
}

std::unique_ptr<QSettings> AbrirPreferencias() {
  // Each call opens a new QSettings owned by the caller, so a change of file affects only later
  // calls.
  if (!ArquivoDeTeste().isEmpty()) {
    return std::make_unique<QSettings>(ArquivoDeTeste(), QSettings::IniFormat);
  }
  return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganizacao,
                                     kAplicacao);
}

void UsarArquivoDePreferencias(const QString& caminho) { ArquivoDeTeste() = caminho; }

OpcoesExecucao LerPreferencias(OpcoesExecucao opcoes) {
  const std::unique_ptr<QSettings> configuracoes = AbrirPreferencias();
  for (const Preferencia& p : TabelaDePreferencias()) {
    const QVariant guardado = configuracoes->value(p.Chave);
    // A key never stored comes back as an invalid QVariant, and the option keeps the value it came
    // in with.
    if (!guardado.isValid()) continue;
    if (p.Controle == Preferencia::Tipo::Marca) {
      // The test for -1 matters: GravarMarca takes any nonzero number as true, so text not
      // understood would tick the box.
      if (const int valor = MarcaGuardada(guardado); valor >= 0) p.Gravar(opcoes, valor);
      continue;
    }
    // The word must match exactly, case included: "sempre" sets Reforma::Sempre, but "Sempre"
    // matches no entry and leaves the option alone.
    const QString chave = guardado.toString();
    for (const ValorDeEscolha& v : p.Valores) {
      if (chave == v.Chave) p.Gravar(opcoes, v.Valor);
    }
  }
  return opcoes;
}

void GravarPreferencias(const OpcoesExecucao& opcoes) {
  const std::unique_ptr<QSettings> configuracoes = AbrirPreferencias();
  for (const Preferencia& p : TabelaDePreferencias()) {
    const int valor = p.Ler(opcoes);
    if (p.Controle == Preferencia::Tipo::Marca) {
      configuracoes->setValue(p.Chave, valor != 0);
      continue;
    }
    // A choice is stored as its word, not its number, so reordering the enumerators does not
    // change what stored settings mean. A value outside the list writes nothing, and the key keeps
    // what it had.
    for (const ValorDeEscolha& v : p.Valores) {
      if (v.Valor == valor) configuracoes->setValue(p.Chave, QString(v.Chave));
    }
  }
  // Writes pending changes out now instead of leaving them to the destructor.
  configuracoes->sync();
}

OpcoesExecucao ComPreferencias(OpcoesExecucao destino, const OpcoesExecucao& origem) {
  // Ler and Gravar of one entry share the same member, so the int carries the value across
  // unchanged. Members without a table entry keep what `destino` had.
  for (const Preferencia& p : TabelaDePreferencias()) p.Gravar(destino, p.Ler(origem));
  return destino;
}

}  // namespace tavolux
