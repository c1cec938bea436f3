// Reconciliation by access key over whole runs: from the files' names and
// contents to the rows of each sheet of the saved workbook, read back with a
// real spreadsheet reader. Whatever the files are called and in whatever
// order they are listed, each note gives one row, on the sheet of its final
// situation.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/Extracao.h"
#include "support/DocumentosTeste.h"
#include "support/InstalacaoDeTeste.h"
#include "support/LeituraXlsx.h"
#include "support/MensagensGravadas.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

namespace fs = std::filesystem;

using testes::ChaveDaNota;

// The same n must go into a note and into its event or return for the two to meet, since the key
// is the only thing that links them.
std::string Chave(int n) { return ChaveDaNota(n); }

// An empty motivo stands for a note without a protocol: the table uses it for the bare NFe that
// sits beside a full nfeProc, and for the copy that must not undo a denial.
std::string Nota(int n, const std::string& vnf = "100.00",
                 const std::string& motivo = "Autorizado o uso da NF-e") {
  return testes::DocumentoDaNota(n, vnf, motivo);
}

// Only the reason text sets this apart from an authorized note. The value stays at 100.00, so a
// denied note 1 is expected as "1 100" on its own sheet.
std::string Denegada(int n) { return Nota(n, "100.00", "Uso Denegado : Irregularidade fiscal"); }

// Note n with what the issuing program appended to its nfeProc.
std::string NotaCom(int n, const std::string& anexos) {
  // Fields not set here keep the defaults of OpcoesNotaTeste. The cases expect these notes to show
  // the value 100, so they depend on that default.
  testes::OpcoesNotaTeste o;
  o.Chave = Chave(n);
  o.NumNF = std::to_string(n);
  o.Anexos = anexos;
  return testes::NotaTeste(o);
}

// The authority's return of event `tipo` for note n, with result `cstat`.
std::string Retorno(int n, const std::string& tipo = "110111", const std::string& cstat = "135",
                    bool raiz = false) {
  // The cases pass raiz as true when the return is the whole content of a file, and leave it false
  // when it is embedded in a note through NotaCom.
  return testes::RetornoTeste(Chave(n), tipo, cstat, raiz);
}

// The usual file names: "<key>-nfe.xml", "<key>-procEventoNFe.xml", and the
// event's own identifier "<type><key><sequence>-procEventoNFe.xml", which
// lists before the notes.
std::string NomeNota(int n) { return Chave(n) + "-nfe.xml"; }
// With the same key in front, "-nfe.xml" sorts before "-procEventoNFe.xml" because n comes before
// p, so by name this event follows its note.
std::string NomeEventoDepois(int n) { return Chave(n) + "-procEventoNFe.xml"; }
std::string NomeEventoAntes(const std::string& tipo, int n) {
  // By name this precedes the note only while the key is greater than the event type at the first
  // digit where they differ. Keep that in mind when changing the test keys.
  return tipo + Chave(n) + "01-procEventoNFe.xml";
}

using Arquivos = std::vector<std::pair<std::string, std::string>>;
// Sheet name -> its note rows, each "number vNF" as the reader shows them.
using Linhas = std::map<std::string, std::vector<std::string>>;

// These are the exact sheet names in the saved workbook and also the map keys of the expected
// rows, so a sheet renamed in the program must be renamed here too.
const std::string kAut = "Notas Autorizadas", kCan = "Notas Canceladas", kDen = "Notas Denegadas";

// Cases are brace-initialized in this field order. One that leaves out the last field keeps the
// cancelled sheet switched on.
struct Caso {
  const char* nome;
  Arquivos arquivos;
  // A sheet that is present without notes must be listed with an empty vector, while one that must
  // not exist is left out. {kCan, {}} and no kCan at all are different expectations.
  Linhas linhas;  // empty: no workbook
  bool emite_cancelados = true;
};

// The note rows of every sheet, from row 2 to the first empty one.
Linhas LinhasDaPasta(const testes::PastaLida& pasta) {
  Linhas linhas;
  for (const std::string& folha : pasta.Folhas) {
    // Indexing creates the entry even when the sheet has no note rows, which lets the comparison
    // tell an empty sheet from a missing one.
    auto& destino = linhas[folha];
    // The loop has no upper bound: it ends at the first row whose column A reads as empty, so a
    // note written below a gap would not be seen.
    for (int linha = 2;; ++linha) {
      const std::string numero = pasta.Valor(folha, "A" + std::to_string(linha));
      if (numero.empty()) break;
      // Column AC holds the note's value, shown without trailing zeros: a vNF of 111.00 for note 1
      // gives "1 111".
      destino.push_back(numero + " " + pasta.Valor(folha, "AC" + std::to_string(linha)));
    }
  }
  return linhas;
}

TEST(ReconciliacaoNaExecucao, TabelaDeCasos) {
  // In the row order case, note 2 comes first in a.xml and its repeat in d.xml adds nothing, so
  // the authorized rows are 2, 1, 4. Note 3 leaves that list because its cancellation, read
  // earlier from c.xml, still applies when e.xml brings the note. Denial outranks cancellation: a
  // denied note stays on its sheet whether the event comes before or after it.
  const std::vector<Caso> casos = {
      {"cancelamento antes da nota",
       {{NomeEventoAntes("110111", 1), testes::CancelamentoTeste(Chave(1))},
        {NomeNota(1), Nota(1)}},
       {{kAut, {}}, {kCan, {"1 100"}}, {kDen, {}}}},
      {"cancelamento depois da nota",
       {{NomeNota(1), Nota(1)}, {NomeEventoDepois(1), testes::EventoTeste(Chave(1), "110111")}},
       {{kAut, {}}, {kCan, {"1 100"}}, {kDen, {}}}},
      {"carta de correção antes da nota",
       {{NomeEventoAntes("110110", 1), testes::EventoTeste(Chave(1), "110110")},
        {NomeNota(1), Nota(1)}},
       {{kAut, {"1 100"}}, {kCan, {}}, {kDen, {}}}},
      {"carta de correção depois da nota",
       {{NomeNota(1), Nota(1)}, {NomeEventoDepois(1), testes::EventoTeste(Chave(1), "110110")}},
       {{kAut, {"1 100"}}, {kCan, {}}, {kDen, {}}}},
      {"cancelamento rejeitado (573) depois da nota",
       {{NomeNota(1), Nota(1)},
        {NomeEventoDepois(1), testes::EventoTeste(Chave(1), "110111", "573")}},
       {{kAut, {"1 100"}}, {kCan, {}}, {kDen, {}}}},
      {"cancelamento rejeitado (501) antes da nota",
       {{NomeEventoAntes("110111", 1), testes::EventoTeste(Chave(1), "110111", "501")},
        {NomeNota(1), Nota(1)}},
       {{kAut, {"1 100"}}, {kCan, {}}, {kDen, {}}}},
      {"cancelamento por substituição (110112)",
       {{NomeNota(1), Nota(1)}, {NomeEventoDepois(1), testes::EventoTeste(Chave(1), "110112")}},
       {{kAut, {}}, {kCan, {"1 100"}}, {kDen, {}}}},
      {"a mesma nota em dois arquivos idênticos",
       {{NomeNota(1), Nota(1)}, {"Cópia de " + NomeNota(1), Nota(1)}},
       {{kAut, {"1 100"}}, {kCan, {}}, {kDen, {}}}},
      {"NFe sem protocolo e nfeProc da mesma nota",
       {{NomeNota(1), Nota(1, "100.00", "")}, {Chave(1) + "-procNFe.xml", Nota(1)}},
       {{kAut, {"1 100"}}, {kCan, {}}, {kDen, {}}}},
      {"dois documentos da mesma chave: vale o primeiro lido",
       {{NomeNota(1), Nota(1, "111.00")}, {Chave(1) + "-procNFe.xml", Nota(1, "222.00")}},
       {{kAut, {"1 111"}}, {kCan, {}}, {kDen, {}}}},
      {"nota denegada com cópia sem protocolo listada depois",
       {{NomeNota(1), Denegada(1)}, {"z-" + NomeNota(1), Nota(1, "100.00", "")}},
       {{kAut, {}}, {kCan, {}}, {kDen, {"1 100"}}}},
      {"nota denegada com cancelamento antes",
       {{NomeEventoAntes("110111", 1), testes::CancelamentoTeste(Chave(1))},
        {NomeNota(1), Denegada(1)}},
       {{kAut, {}}, {kCan, {}}, {kDen, {"1 100"}}}},
      {"nota denegada com cancelamento depois",
       {{NomeNota(1), Denegada(1)}, {NomeEventoDepois(1), testes::CancelamentoTeste(Chave(1))}},
       {{kAut, {}}, {kCan, {}}, {kDen, {"1 100"}}}},
      {"ordem das linhas: a do primeiro documento de cada chave",
       {{"a.xml", Nota(2, "2.00")},
        {"b.xml", Nota(1, "1.00")},
        {"c.xml", testes::CancelamentoTeste(Chave(3))},
        {"d.xml", Nota(2, "2.00")},
        {"e.xml", Nota(3, "3.00")},
        {"f.xml", Nota(4, "4.00")}},
       {{kAut, {"2 2", "1 1", "4 4"}}, {kCan, {"3 3"}}, {kDen, {}}}},
      {"nota cancelada sem a folha de canceladas não sai em folha nenhuma",
       {{NomeNota(1), Nota(1)},
        {NomeEventoDepois(1), testes::CancelamentoTeste(Chave(1))},
        {NomeNota(2), Nota(2)}},
       {{kAut, {"2 100"}}, {kDen, {}}},
       false},
      {"só eventos",
       {{NomeEventoDepois(1), testes::CancelamentoTeste(Chave(1))},
        {NomeEventoDepois(2), testes::EventoTeste(Chave(2), "110110")}},
       {}},
      // The authority's return of a cancellation counts wherever issuing
      // programs keep it.
      {"nota com o retorno do seu cancelamento",
       {{NomeNota(1), NotaCom(1, Retorno(1))}, {NomeNota(2), Nota(2)}},
       {{kAut, {"2 100"}}, {kCan, {"1 100"}}, {kDen, {}}}},
      {"nota com o retorno dentro de retEnvEvento",
       {{NomeNota(1),
         NotaCom(1, "<retEnvEvento><cStat>128</cStat>" + Retorno(1) + "</retEnvEvento>")}},
       {{kAut, {}}, {kCan, {"1 100"}}, {kDen, {}}}},
      {"nota com retorno rejeitado (573)",
       {{NomeNota(1), NotaCom(1, Retorno(1, "110111", "573"))}},
       {{kAut, {"1 100"}}, {kCan, {}}, {kDen, {}}}},
      {"nota com retorno de carta de correção",
       {{NomeNota(1), NotaCom(1, Retorno(1, "110110"))}},
       {{kAut, {"1 100"}}, {kCan, {}}, {kDen, {}}}},
      {"retorno sozinho listado antes da nota",
       {{"1-retEvento.xml", Retorno(1, "110111", "135", true)}, {NomeNota(1), Nota(1)}},
       {{kAut, {}}, {kCan, {"1 100"}}, {kDen, {}}}},
      {"retorno sozinho listado depois da nota",
       {{NomeNota(1), Nota(1)}, {NomeEventoDepois(1), Retorno(1, "110111", "135", true)}},
       {{kAut, {}}, {kCan, {"1 100"}}, {kDen, {}}}},
      {"nota com o cancelamento de outra chave",
       {{NomeNota(1), NotaCom(1, Retorno(2))}, {NomeNota(2), Nota(2)}},
       {{kAut, {"1 100"}}, {kCan, {"2 100"}}, {kDen, {}}}},
  };

  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // A new folder for each case keeps one case's files and workbook out of the next; the check
    // that no workbook exists depends on this. It is declared before the installation built on it,
    // so it is destroyed after it.
    testes::PastaTemporaria raiz;
    const testes::InstalacaoDeTeste instalacao(raiz);
    for (const auto& [nome, conteudo] : caso.arquivos) instalacao.Gravar(nome, conteudo);
    testes::MensagensGravadas mensagens;
    OpcoesExecucao opcoes = instalacao.Opcoes();
    // Switched on for the whole table, which is why every expected workbook lists the denied
    // sheet, even when empty.
    opcoes.EmiteDenegados = true;
    opcoes.EmiteCancelados = caso.emite_cancelados;
    const ResumoExecucao resumo = instalacao.Executar(mensagens, opcoes);

    if (caso.linhas.empty()) {
      EXPECT_FALSE(resumo.PlanilhaSalva);
      EXPECT_FALSE(fs::exists(opcoes.CaminhoExcel));
      // Comparing the whole vector also proves that no other message was shown.
      EXPECT_EQ(mensagens.Caixas,
                std::vector<std::string>{"Alerta: Nenhuma nota fiscal encontrada nos arquivos XML; "
                                         "nenhuma planilha foi gerada."});
      continue;
    }
    // A fatal check, because the steps below read the workbook. If it fails, the remaining cases
    // do not run.
    ASSERT_TRUE(resumo.PlanilhaSalva);
    EXPECT_EQ(mensagens.Caixas.front(), "Alerta: Dados exportados para Excel com sucesso!");
    const Linhas linhas = LinhasDaPasta(testes::LerXlsx(opcoes.CaminhoExcel));
    // Map equality covers the set of sheets, the rows on each and their order, so an extra sheet
    // or a duplicated note fails as well.
    EXPECT_EQ(linhas, caso.linhas);
    // The summary counts the rows as written.
    const auto quantas = [&](const std::string& folha) {
      const auto it = caso.linhas.find(folha);
      // A sheet left out of the expectation counts as zero. With the cancelled sheet switched off,
      // Canceladas must therefore be 0 although note 1 was cancelled.
      return it == caso.linhas.end() ? 0 : static_cast<int>(it->second.size());
    };
    EXPECT_EQ(resumo.Autorizadas, quantas(kAut));
    EXPECT_EQ(resumo.Canceladas, quantas(kCan));
    EXPECT_EQ(resumo.Denegadas, quantas(kDen));
  }
}

// One file of each kind: a note, a correction event for it, a service status reply, text that is
// not XML, and a cancellation whose note is absent.
TEST(ReconciliacaoNaExecucao, ResumoContaIgnoradosEErros) {
  testes::PastaTemporaria raiz;
  const testes::InstalacaoDeTeste instalacao(raiz);
  const Arquivos arquivos = {{"1.xml", Nota(1)},
                             {"2.xml", testes::EventoTeste(Chave(1), "110110")},
                             {"3.xml", "<retConsStatServ><cStat>107</cStat></retConsStatServ>"},
                             {"4.xml", "não é XML"},
                             {"5.xml", testes::CancelamentoTeste(Chave(9))}};
  for (const auto& [nome, conteudo] : arquivos) instalacao.Gravar(nome, conteudo);
  testes::MensagensGravadas mensagens;
  const ResumoExecucao resumo = instalacao.Executar(mensagens, instalacao.Opcoes());
  // The unreadable file is included in this total. The three counts below add up to 4, so they are
  // not meant to account for every file.
  EXPECT_EQ(resumo.Arquivos, 5);
  EXPECT_EQ(resumo.Autorizadas, 1);
  EXPECT_EQ(resumo.Ignorados, 2);
  EXPECT_EQ(resumo.ArquivosComErro, 1);
  // Ignored documents say nothing; the bad file is reported by name.
  ASSERT_EQ(mensagens.Caixas.size(), 3u);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // message begins with this prefix. The size check above must stay fatal, as it protects this
  // index.
  EXPECT_EQ(mensagens.Caixas[0].rfind("Tavolux: Ocorreu um erro: ", 0), 0u);
  EXPECT_NE(mensagens.Caixas[0].find("4.xml"), std::string::npos);
}

}  // namespace
}  // namespace tavolux
