// The walk of sub-folders and archives through the whole run:
//  - a tree of sub-folders and ZIP, 7z and RAR archives (one inside another)
//    gives, sheet for sheet and cell for cell, the workbook of the same
//    documents laid flat in one folder in the walk's order;
//  - every kind of bad entry (damaged, truncated, encrypted, a bomb, a
//    fourth level, unsafe or invalid member names, a folder loop, an
//    unreadable folder) gets one message naming it and an "erro" row, the
//    good notes around it are written, and nothing but the workbook is
//    written anywhere;
//  - a text longer than a cell is cut, its row written whole and summed,
//    in a file and in an archive member.
// Archives are made at test time (support/CompactadosDeTeste).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/Extracao.h"
#include "gerador/GeradorNFe.h"
#include "support/CompactadosDeTeste.h"
#include "support/DocumentosTeste.h"
#include "support/LeituraXlsx.h"
#include "support/MensagensGravadas.h"
#include "support/Suporte.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace tavolux {
namespace {

namespace fs = std::filesystem;
using testes::MembroDeTeste;
using testes::PastaLida;

// Writes `bytes` at `caminho`, making its folders.
void Gravar(const fs::path& caminho, const std::string& bytes) {
  fs::create_directories(caminho.parent_path());
  testes::GravarArquivo(caminho.string(), bytes);
}

// A program just started, with its store under `exe`, runs once.
ResumoExecucao Executar(const std::string& exe, const OpcoesExecucao& opcoes,
                        testes::MensagensGravadas& mensagens) {
  Extracao extracao(mensagens, Separadores::PtBR());
  extracao.Iniciar(exe);
  return extracao.Executar(opcoes);
}

// The cells of every sheet of `pasta` but those named in `exceto`.
std::map<std::string, testes::CelulaLida> Celulas(const PastaLida& pasta,
                                                  const std::vector<std::string>& exceto) {
  std::map<std::string, testes::CelulaLida> celulas;
  for (const auto& [onde, celula] : pasta.Celulas) {
    const std::string folha = onde.substr(0, onde.rfind('!'));
    if (std::find(exceto.begin(), exceto.end(), folha) == exceto.end()) celulas[onde] = celula;
  }
  return celulas;
}

std::string Descrever(const testes::CelulaLida* c) {
  if (c == nullptr) return "(vazia)";
  std::string valor = c->Valor.size() > 60 ? c->Valor.substr(0, 60) + "…" : c->Valor;
  return std::string(1, c->Tipo) + " \"" + valor + "\" " + c->Formato + " " + c->Alinhamento;
}

// The cells that differ between `a` and `b` ("Folha!A1"), each with how.
std::map<std::string, std::string> Diferencas(const std::map<std::string, testes::CelulaLida>& a,
                                              const std::map<std::string, testes::CelulaLida>& b) {
  std::map<std::string, std::string> diferentes;
  const auto achar = [](const auto& m, const std::string& k) -> const testes::CelulaLida* {
    const auto it = m.find(k);
    return it == m.end() ? nullptr : &it->second;
  };
  for (const auto* lado : {&a, &b}) {
    for (const auto& [onde, _] : *lado) {
      const testes::CelulaLida* x = achar(a, onde);
      const testes::CelulaLida* y = achar(b, onde);
      if (x == nullptr || y == nullptr || !(*x == *y)) {
        diferentes[onde] = Descrever(x) + " | " + Descrever(y);
      }
    }
  }
  return diferentes;
}

std::string Listar(const std::map<std::string, std::string>& diferencas, std::size_t limite = 20) {
  std::string texto;
  for (const auto& [onde, como] : diferencas) {
    if (limite-- == 0) break;
    texto += "\n  " + onde + ": " + como;
  }
  return texto;
}

// ---------------------------------------------------------------------------
// A tree of sub-folders and archives against the same documents laid flat.

// One entry of the tree: a run of documents, a folder or an archive with
// its entries in walk order.
struct No {
  enum class Tipo { Documentos, Pasta, Zip, SeteZip, Rar };
  Tipo tipo;
  std::string nome;  // after the entry's prefix ("lote.zip")
  int documentos = 0;
  std::vector<No> filhos;
  bool embaralhar = false;       // ZIP: members stored in a shuffled order
  bool barra_invertida = false;  // RAR: member paths written with '\'
};

No Docs(int n) { return {No::Tipo::Documentos, "", n, {}}; }
No Pasta(std::string nome, std::vector<No> filhos) {
  return {No::Tipo::Pasta, std::move(nome), 0, std::move(filhos)};
}
No Compactado(No::Tipo tipo, std::string nome, std::vector<No> filhos) {
  return {tipo, std::move(nome), 0, std::move(filhos)};
}

// The documents of the flat folder, in its order, and where the tree puts
// each one.
struct Plano {
  std::vector<std::string> Nomes;  // the generated file names
  std::vector<std::string> Conteudos;
  std::vector<std::string> NaArvore;  // path of document i under the tree's root
  std::size_t Proximo = 0;
  int Compactados = 0;
  bool SoZip = false;  // every archive a ZIP (for a checker that reads ZIP only)
};

// Every name of a level starts with its position there in five digits, so
// the walk's order is that of the positions whatever the rest of the name.
std::string Prefixo(int posicao) {
  char texto[16];
  std::snprintf(texto, sizeof texto, "%05d", posicao);
  return texto;
}

// The bytes of an archive of `membros` (path inside it, content).
std::string Empacotar(const No& no, std::vector<MembroDeTeste> membros, bool so_zip) {
  if (so_zip || no.tipo == No::Tipo::Zip) {
    if (no.embaralhar) std::shuffle(membros.begin(), membros.end(), std::mt19937(3));
    return testes::MontarZip(membros);
  }
  if (no.tipo == No::Tipo::SeteZip) return testes::Montar7z(membros, "lzma2");
  if (no.barra_invertida) {
    for (MembroDeTeste& m : membros) std::replace(m.Nome.begin(), m.Nome.end(), '/', '\\');
  }
  return testes::MontarRar(membros);
}

// Lays `filhos` out as the entries of one folder or archive: each file goes
// to `saida` by its path under that folder or archive (`dentro`), and each
// document's path under the tree's root (`visto`) to the plan, in order.
void Dispor(const std::vector<No>& filhos, const std::string& dentro, const std::string& visto,
            std::vector<MembroDeTeste>& saida, Plano& plano) {
  int posicao = 0;
  for (const No& f : filhos) {
    if (f.tipo == No::Tipo::Documentos) {
      for (int k = 0; k < f.documentos; ++k) {
        const std::string nome = Prefixo(posicao++) + "-" + plano.Nomes.at(plano.Proximo);
        saida.push_back({dentro + nome, plano.Conteudos[plano.Proximo]});
        plano.NaArvore.push_back(visto + nome);
        ++plano.Proximo;
      }
      continue;
    }
    std::string nome = Prefixo(posicao++) + "-" + f.nome;
    if (f.tipo == No::Tipo::Pasta) {
      Dispor(f.filhos, dentro + nome + "/", visto + nome + "/", saida, plano);
      continue;
    }
    if (plano.SoZip) nome = nome.substr(0, nome.rfind('.')) + ".zip";
    std::vector<MembroDeTeste> membros;
    Dispor(f.filhos, "", visto + nome + "/", membros, plano);
    saida.push_back({dentro + nome, Empacotar(f, std::move(membros), plano.SoZip)});
    ++plano.Compactados;
  }
}

// `texto` with each quoted name found in `nomes` replaced by its pair.
std::string TrocarNomes(std::string texto, const std::map<std::string, std::string>& nomes) {
  for (std::size_t inicio = texto.find('"'); inicio != std::string::npos;) {
    const std::size_t fim = texto.find('"', inicio + 1);
    if (fim == std::string::npos) break;
    const auto it = nomes.find(texto.substr(inicio + 1, fim - inicio - 1));
    if (it != nomes.end()) {
      texto.replace(inicio + 1, fim - inicio - 1, it->second);
      inicio += it->second.size() + 1;
    } else {
      inicio = fim;
    }
    inicio = texto.find('"', inicio + 1);
  }
  return texto;
}

TEST(ExecucaoCompactados, ArvoreDePastasEArquivosDaAMesmaPlanilhaQueAPastaPlana) {
  // TAVOLUX_ARVORE_GUARDADA=PASTA keeps the tree, the flat folder and both
  // workbooks there, for a look by hand; TAVOLUX_ARVORE_SO_ZIP=1 makes every
  // archive a ZIP (for the workbook checker, which reads ZIP only).
  testes::PastaTemporaria temporaria;
  const char* guardada = std::getenv("TAVOLUX_ARVORE_GUARDADA");
  const fs::path raiz = guardada != nullptr ? fs::path(guardada) : temporaria.Caminho();
  if (guardada != nullptr) fs::remove_all(raiz);
  const fs::path gerados = raiz / "gerados", arvore = raiz / "arvore", plana = raiz / "plana";

  // 3,000 documents of every kind the generator makes: notes with items and
  // the reform's groups, denials, cancellations, correction letters, the
  // authority's returns, a file that is no XML.
  gerador::OpcoesGerador opcoes_gerador;
  opcoes_gerador.ItensMinimo = 1;
  opcoes_gerador.ItensMaximo = 5;
  opcoes_gerador.Reforma = 0.3;
  opcoes_gerador.Eventos = true;
  opcoes_gerador.Retornos = true;
  gerador::GerarPasta(gerados.string(), 3000, 23, true, opcoes_gerador);
  Plano plano;
  plano.SoZip = std::getenv("TAVOLUX_ARVORE_SO_ZIP") != nullptr;
  for (const auto& e : fs::directory_iterator(gerados)) plano.Nomes.push_back(e.path().filename());
  // Any fixed order will do: the prefixes below, not these names, order
  // both folders.
  std::sort(plano.Nomes.begin(), plano.Nomes.end());
  for (const std::string& nome : plano.Nomes) {
    plano.Conteudos.push_back(testes::LerArquivo((gerados / nome).string()));
  }
  ASSERT_EQ(plano.Nomes.size(), 3000u);

  // Three levels of sub-folders; archives in a folder, in the chosen folder
  // and inside one another (a 7z in a ZIP, a RAR in that 7z); members in
  // sub-folders of archives; a ZIP whose members are stored out of order and
  // a RAR whose paths use '\'.
  using T = No::Tipo;
  No fundo = Compactado(T::Rar, "fundo.rar", {Docs(30), Pasta("r", {Docs(40)})});
  fundo.barra_invertida = true;
  No janeiro =
      Compactado(T::Zip, "janeiro.zip", {Docs(300), Pasta("a", {Pasta("b", {Docs(200)})})});
  janeiro.embaralhar = true;
  const std::vector<No> topo = {
      Pasta("pastas",
            {Docs(120),
             Pasta("nível 2",
                   {Docs(80), Pasta("nível 3", {Docs(150)}),
                    Compactado(T::Zip, "lote.zip",
                               {Docs(60), Pasta("loja 1", {Docs(100), Pasta("sub", {Docs(40)})}),
                                Compactado(T::SeteZip, "interno.7z",
                                           {Docs(50), Pasta("p", {Docs(70)}), fundo}),
                                Docs(50)}),
                    Docs(60)})}),
      janeiro,
      Compactado(T::SeteZip, "fevereiro.7z", {Docs(150), Pasta("x", {Docs(100)})}),
      Compactado(T::Rar, "março.rar", {Docs(200), Pasta("y", {Docs(100)})}),
      Docs(static_cast<int>(plano.Nomes.size()) - 1900),
  };
  // Two documents cut short, one in a RAR inside a 7z inside a ZIP, one in
  // a 7z: the messages of their errors name them where they are.
  constexpr std::size_t kCortados[] = {680, 1400};
  for (std::size_t i : kCortados) plano.Conteudos[i].resize(plano.Conteudos[i].size() / 2);
  std::vector<MembroDeTeste> arquivos;
  Dispor(topo, "", "", arquivos, plano);
  ASSERT_EQ(plano.Proximo, plano.Nomes.size());
  // Where the two documents cut short above landed.
  EXPECT_NE(plano.NaArvore[kCortados[0]].find("/00051-fundo."), std::string::npos);
  EXPECT_NE(plano.NaArvore[kCortados[1]].find("00002-fevereiro."), std::string::npos);
  for (const MembroDeTeste& a : arquivos) Gravar(arvore / a.Nome, a.Conteudo);
  // The flat folder: document i named by its position, so its listing is
  // the plan's order.
  std::vector<std::string> nomes_planos;
  for (std::size_t i = 0; i < plano.Nomes.size(); ++i) {
    nomes_planos.push_back(Prefixo(static_cast<int>(i)) + "-" + plano.Nomes[i]);
    Gravar(plana / nomes_planos.back(), plano.Conteudos[i]);
  }
  fs::remove_all(gerados);

  const std::string exe = (raiz / "exe").string();
  testes::CriarBancoDeTeste(exe + "/Banco/database.sqlite");
  OpcoesExecucao opcoes;
  opcoes.EmiteDenegados = true;
  opcoes.Itens = opcoes.Resumo = opcoes.Eventos = opcoes.Arquivos = true;
  opcoes.CaminhoXML = arvore.string();
  opcoes.CaminhoExcel = (raiz / "arvore.xlsx").string();
  opcoes.Subpastas = true;
  testes::MensagensGravadas mensagens_arvore, mensagens_plana;
  const ResumoExecucao resumo_arvore = Executar(exe, opcoes, mensagens_arvore);
  opcoes.CaminhoXML = plana.string();
  opcoes.CaminhoExcel = (raiz / "plana.xlsx").string();
  opcoes.Subpastas = false;
  const ResumoExecucao resumo_plana = Executar(exe, opcoes, mensagens_plana);

  ASSERT_TRUE(resumo_arvore.PlanilhaSalva);
  ASSERT_TRUE(resumo_plana.PlanilhaSalva);
  EXPECT_EQ(resumo_arvore.Arquivos, 3000);
  EXPECT_EQ(resumo_arvore.Compactados, 6);
  EXPECT_EQ(resumo_plana.Compactados, 0);
  EXPECT_GT(resumo_plana.Autorizadas, 1000);
  EXPECT_GT(resumo_plana.Canceladas, 0);
  EXPECT_GT(resumo_plana.Denegadas, 0);
  EXPECT_EQ(resumo_plana.ArquivosComErro, 3);  // the two cut short, the file that is no XML
  for (auto campo :
       {&ResumoExecucao::Arquivos, &ResumoExecucao::Autorizadas, &ResumoExecucao::Canceladas,
        &ResumoExecucao::Denegadas, &ResumoExecucao::Ignorados, &ResumoExecucao::ArquivosComErro}) {
    EXPECT_EQ(resumo_arvore.*campo, resumo_plana.*campo);
  }

  // Messages name each document by its own path: the tree's, made the flat
  // folder's, are the flat run's, in the same order.
  std::map<std::string, std::string> para_plana;
  for (std::size_t i = 0; i < nomes_planos.size(); ++i) {
    para_plana[(arvore / plano.NaArvore[i]).string()] = (plana / nomes_planos[i]).string();
    para_plana[plano.NaArvore[i]] = nomes_planos[i];
  }
  std::vector<std::string> caixas;
  for (const std::string& c : mensagens_arvore.Caixas) caixas.push_back(TrocarNomes(c, para_plana));
  EXPECT_EQ(caixas, mensagens_plana.Caixas);

  const PastaLida lida_arvore = testes::LerXlsx((raiz / "arvore.xlsx").string());
  const PastaLida lida_plana = testes::LerXlsx((raiz / "plana.xlsx").string());
  EXPECT_EQ(lida_arvore.Folhas, lida_plana.Folhas);
  EXPECT_EQ(lida_plana.Folhas,
            (std::vector<std::string>{"Notas Autorizadas", "Notas Canceladas", "Notas Denegadas",
                                      "Itens", "Resumo", "Eventos", "Arquivos"}));
  const auto celulas_plana = Celulas(lida_plana, {"Arquivos"});
  const auto diferencas = Diferencas(Celulas(lida_arvore, {"Arquivos"}), celulas_plana);
  EXPECT_TRUE(diferencas.empty()) << diferencas.size() << " células diferem" << Listar(diferencas);
  EXPECT_GT(celulas_plana.size(), 100000u);

  // "Arquivos": the tree's row i names document i where the plan put it,
  // the flat one by its flat name; the rest of the row is the same (a
  // message naming its file, by that file's path).
  ASSERT_EQ(lida_arvore.Valor("Arquivos", "A1"), "Arquivo");
  for (std::size_t i = 0; i < plano.NaArvore.size(); ++i) {
    const int linha = static_cast<int>(i) + 2;
    SCOPED_TRACE(plano.NaArvore[i]);
    const std::vector<std::string> a = lida_arvore.Linha("Arquivos", linha, 5);
    const std::vector<std::string> p = lida_plana.Linha("Arquivos", linha, 5);
    ASSERT_EQ(a[0], plano.NaArvore[i]);
    ASSERT_EQ(p[0], nomes_planos[i]);
    ASSERT_EQ(std::vector<std::string>(a.begin() + 1, a.begin() + 4),
              std::vector<std::string>(p.begin() + 1, p.begin() + 4));
    ASSERT_EQ(TrocarNomes(a[4], para_plana), p[4]);
  }
  EXPECT_EQ(lida_arvore.Valor("Arquivos", "A" + std::to_string(plano.NaArvore.size() + 2)), "");
}

// ---------------------------------------------------------------------------
// Bad entries through the whole program.

// Name, size and time of everything under `pasta` (links not followed).
std::map<std::string, std::string> Retrato(const fs::path& pasta) {
  std::map<std::string, std::string> retrato;
  for (auto it =
           fs::recursive_directory_iterator(pasta, fs::directory_options::skip_permission_denied);
       it != fs::recursive_directory_iterator(); ++it) {
    std::error_code ec;
    std::string dados = it->is_symlink(ec) ? "link" : it->is_directory(ec) ? "pasta" : "";
    if (dados.empty()) {
      dados = std::to_string(it->file_size(ec)) + " " +
              std::to_string(it->last_write_time(ec).time_since_epoch().count());
    }
    retrato[fs::relative(it->path(), pasta).string()] = dados;
  }
  return retrato;
}

// `zip` with the first byte of member `alvo`'s data changed (the data
// follows the local header's name: no extra field).
std::string Estragar(std::string zip, const std::string& alvo) {
  const std::size_t dados = zip.find(alvo) + alvo.size();
  zip[dados] = static_cast<char>(zip[dados] ^ 0x55);
  return zip;
}

#ifndef _WIN32
TEST(ExecucaoCompactados, CadaEntradaRuimTemUmaMensagemUmaLinhaDeErroEAExecucaoSegue) {
  testes::PastaTemporaria temporaria;
  const fs::path raiz = temporaria.Caminho();
  const fs::path pasta = raiz / "notas de março";
  const std::string p = pasta.string() + "/";  // how messages start each name

  // The good notes, in listing order: where each is and its number.
  struct Boa {
    std::string nome;
    int numero;
  };
  const std::vector<Boa> boas = {
      {"a-nota.xml", 1},
      {"f-níveis.zip/n2.zip/n3.zip/ok.xml", 2},
      {"k-estragado.zip/a.xml", 3},
      {"k-estragado.zip/c.xml", 4},
      {"l-senha.rar/s.xml", 5},
      {"n-sub/y.xml", 6},
      {"z-nota.xml", 7},
  };
  const auto nota = [](int n) { return testes::DocumentoDaNota(n); };

  // One bad entry each, named so that the listing meets them in this
  // order: the file made, the entry as listed, its message (@ is the chosen
  // folder's path and a separator), and the archives it makes the walk open.
  struct Caso {
    std::string arquivo;
    std::function<std::string()> bytes;  // null: made by hand below
    std::string entrada;
    std::string mensagem;
    int compactados;
  };
  const std::string zip_de_notas =
      testes::MontarZip({{"1.xml", nota(90)}, {"2.xml", nota(91)}, {"3.xml", nota(92)}});
  const std::vector<Caso> casos = {
      {"b-danificado.zip", [] { return std::string("PK\x03\x04 e o resto estragado"); },
       "b-danificado.zip",
       "O arquivo compactado \"@b-danificado.zip\" está danificado ou incompleto e não foi lido.",
       0},
      {"c-truncado.zip", [&] { return zip_de_notas.substr(0, zip_de_notas.size() / 2); },
       "c-truncado.zip",
       "O arquivo compactado \"@c-truncado.zip\" está danificado ou incompleto e não foi lido.", 0},
      {"d-senha.zip",
       [&] {
         return testes::ZipProtegido({{"x.xml", nota(93)}}, "senha");
       },
       "d-senha.zip/x.xml", "\"@d-senha.zip/x.xml\" está protegido por senha e não foi lido.", 1},
      {"e-bomba.zip",
       [] { return testes::ZipDeZeros("zeros.xml", std::uint64_t{10240} * 1024 * 1024); },
       "e-bomba.zip/zeros.xml",
       "\"@e-bomba.zip/zeros.xml\" passa de 100 MB depois de descompactado, mais que o aceito "
       "para um membro de arquivo compactado, e não foi lido.",
       1},
      {"f-níveis.zip",
       [&] {
         const std::string n4 = testes::MontarZip({{"fundo.xml", nota(94)}});
         const std::string n3 = testes::MontarZip({{"n4.zip", n4}, {"ok.xml", nota(2)}});
         return testes::MontarZip({{"n2.zip", testes::MontarZip({{"n3.zip", n3}})}});
       },
       "f-níveis.zip/n2.zip/n3.zip/n4.zip",
       "\"@f-níveis.zip/n2.zip/n3.zip/n4.zip\" está dentro de 3 níveis de arquivos compactados, "
       "o limite, e não foi lido.",
       3},
      {"g-sobe.zip",
       [&] {
         return testes::MontarZip({{"../fora.xml", nota(95)}});
       },
       "g-sobe.zip/../fora.xml",
       "\"@g-sobe.zip/../fora.xml\" sobe de pasta com \"..\" dentro do arquivo compactado e não "
       "foi lido.",
       1},
      {"h-absoluto.zip",
       [&] {
         return testes::MontarZip({{"/etc/absoluto.xml", nota(96)}});
       },
       "h-absoluto.zip//etc/absoluto.xml",
       "\"@h-absoluto.zip//etc/absoluto.xml\" é um caminho absoluto dentro do arquivo "
       "compactado e não foi lido.",
       1},
      {"i-unidade.zip",
       [&] {
         return testes::MontarZip({{"C:\\unidade.xml", nota(97)}});
       },
       "i-unidade.zip/C:/unidade.xml",
       "\"@i-unidade.zip/C:/unidade.xml\" começa com uma letra de unidade dentro do arquivo "
       "compactado e não foi lido.",
       1},
      {"j-nome.zip",
       [&] {
         return testes::MontarZip({{"nome-\xff\xfe.xml", nota(98), true}});
       },
       "j-nome.zip/<membro nº 1>",
       "O membro nº 1 do arquivo compactado \"@j-nome.zip\" tem um nome que não é texto válido e "
       "não foi lido.",
       1},
      // Broken deflate data between two good notes.
      {"k-estragado.zip",
       [&] {
         return Estragar(
             testes::MontarZip({{"a.xml", nota(3)}, {"b.xml", nota(99)}, {"c.xml", nota(4)}}),
             "b.xml");
       },
       "k-estragado.zip/b.xml",
       "\"@k-estragado.zip/b.xml\" está danificado dentro do arquivo compactado e não foi lido.",
       1},
      {"l-senha.rar",
       [&] {
         return testes::MontarRar({{"r.xml", nota(100), true, true, true}, {"s.xml", nota(5)}});
       },
       "l-senha.rar/r.xml", "\"@l-senha.rar/r.xml\" está protegido por senha e não foi lido.", 1},
      {"m-fechada", nullptr, "m-fechada",
       "Não foi possível ler a pasta \"@m-fechada\": permissão negada.", 0},
      {"n-sub/o-laço", nullptr, "n-sub/o-laço",
       "A pasta \"@n-sub/o-laço\" leva de volta a uma pasta que a contém (um ciclo de links) e "
       "não foi lida.",
       0},
  };
  for (const Caso& c : casos) {
    if (c.bytes) Gravar(pasta / c.arquivo, c.bytes());
  }
  Gravar(pasta / "m-fechada/nota.xml", nota(101));
  fs::permissions(pasta / "m-fechada", fs::perms::none);
  for (const Boa& b : boas) {
    if (b.nome.find(".zip/") == std::string::npos && b.nome.find(".rar/") == std::string::npos) {
      Gravar(pasta / b.nome, nota(b.numero));
    }
  }
  fs::create_directory_symlink(pasta, pasta / "n-sub/o-laço");

  // The program, with a store of its own, run as the user nobody when the
  // test runs as root (root reads a folder whatever its permissions); its
  // temporary files go to a folder of their own.
  const fs::path instalacao = raiz / "instalação";
  fs::create_directories(instalacao / "Banco");
  fs::copy_file(TAVOLUX_BUILD "/tavolux-cli", instalacao / "tavolux-cli");
  // A new store: the build's may be half written by another test's run.
  testes::CriarBancoDeTeste((instalacao / "Banco/database.sqlite").string());
  fs::create_directories(raiz / "saida");
  fs::create_directories(raiz / "tmp");
  const auto todos = fs::perms::all;
  fs::permissions(raiz / "saida", todos);
  fs::permissions(raiz / "tmp", todos);
  fs::permissions(raiz, fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
  std::string usuario;
  if (::geteuid() == 0) {
    const passwd* ninguem = ::getpwnam("nobody");
    ASSERT_NE(ninguem, nullptr);
    usuario = "setpriv --reuid=" + std::to_string(ninguem->pw_uid) +
              " --regid=" + std::to_string(ninguem->pw_gid) + " --clear-groups -- ";
  }
  testes::PastaTemporaria registros;
  const std::string erros = registros / "stderr.txt";
  const auto antes = Retrato(raiz);
  int status = -1;
  const std::string saida = testes::ExecutarComando(
      "cd '" + (raiz / "saida").string() + "' && LC_ALL=C.UTF-8 TMPDIR='" +
          (raiz / "tmp").string() + "' " + usuario + "'" + (instalacao / "tavolux-cli").string() +
          "' --xml '" + pasta.string() + "' --saida '" + (raiz / "saida/saida.xlsx").string() +
          "' --subpastas --arquivos --sem-formatacao-chave 2>'" + erros + "'",
      status);
  const auto depois = Retrato(raiz);
  fs::permissions(pasta / "m-fechada", fs::perms::owner_all);
  EXPECT_EQ(status, 0);

  // One message per bad entry, in listing order, and nothing else but the
  // end of a saved run.
  std::string esperado;
  const auto com_pasta = [&](std::string texto) {
    for (std::size_t i; (i = texto.find('@')) != std::string::npos;) texto.replace(i, 1, p);
    return texto;
  };
  const auto erro = [&](const Caso& c) {
    std::string texto = "Ocorreu um erro: ";
    return texto += com_pasta(c.mensagem);
  };
  for (const Caso& c : casos) {
    esperado += "Tavolux: ";
    esperado += erro(c) + "\n";
  }
  esperado +=
      "Alerta: Dados exportados para Excel com sucesso!\n"
      "Confirme: Você deseja abrir o Arquivo Excel agora? Não\n";
  EXPECT_EQ(testes::LerArquivo(erros), esperado);
  int compactados = 0;
  for (const Caso& c : casos) compactados += c.compactados;
  EXPECT_EQ(saida, "Arquivos lidos: " + std::to_string(casos.size() + boas.size()) +
                       "; arquivos compactados: " + std::to_string(compactados) +
                       "; notas autorizadas: " + std::to_string(boas.size()) +
                       ", canceladas: 0, denegadas: 0; documentos ignorados: 0; arquivos com "
                       "erro: " +
                       std::to_string(casos.size()) + ".\n");

  // Nothing written but the workbook: the folder read, the program's
  // folder, the temporary folder and the output folder are as they were.
  auto sem_planilha = depois;
  ASSERT_EQ(sem_planilha.erase("saida/saida.xlsx"), 1u);
  auto esperado_antes = antes;
  if (::geteuid() != 0) {
    // Run by its owner, the program puts its notes into its store.
    for (auto* r : {&sem_planilha, &esperado_antes}) r->erase("instalação/Banco/database.sqlite");
  }
  EXPECT_EQ(sem_planilha, esperado_antes);

  // The good notes on their sheet, in listing order; each entry's row on
  // "Arquivos".
  const PastaLida lida = testes::LerXlsx((raiz / "saida/saida.xlsx").string());
  for (std::size_t i = 0; i < boas.size(); ++i) {
    EXPECT_EQ(lida.Valor("Notas Autorizadas", "H" + std::to_string(i + 2)),
              testes::ChaveDaNota(boas[i].numero));
  }
  EXPECT_EQ(lida.Valor("Notas Autorizadas", "H" + std::to_string(boas.size() + 2)), "");
  std::map<std::string, std::vector<std::string>> linhas;
  for (int l = 2; !lida.Valor("Arquivos", "A" + std::to_string(l)).empty(); ++l) {
    const std::vector<std::string> linha = lida.Linha("Arquivos", l, 5);
    linhas[linha[0]] = {linha[3], linha[4]};
  }
  EXPECT_EQ(linhas.size(), casos.size() + boas.size());
  for (const Caso& c : casos) {
    EXPECT_EQ(linhas[c.entrada], (std::vector<std::string>{"erro", erro(c)})) << c.entrada;
  }
  for (const Boa& b : boas) {
    EXPECT_EQ(linhas[b.nome], (std::vector<std::string>{"Notas Autorizadas", ""})) << b.nome;
  }
}
#endif

// ---------------------------------------------------------------------------
// A text longer than a cell.

// 40,000 characters, two bytes each but one in four.
std::string TextoLongo() {
  std::string texto;
  for (int i = 0; i < 10000; ++i) texto += "AÇÃO";
  return texto;
}

TEST(ExecucaoCompactados, TextoMaiorQueUmaCelulaECortadoEALinhaFicaInteira) {
  const std::string longo = TextoLongo();
  // The first 32,767 characters: 8,191 times "AÇÃO" and "AÇÃ".
  std::string cortado;
  for (int i = 0; i < 8191; ++i) cortado += "AÇÃO";
  cortado += "AÇÃ";
  const std::string curto = "Curto";

  struct Caso {
    const char* descricao;
    const char* campo;  // as the message names it
    // The note's document with `texto` in the field.
    std::function<std::string(const std::string&)> nota;
    bool no_zip;          // the note is x.xml in lote.zip
    std::size_t celulas;  // the cells that show the field
  };
  const auto com_emitente = [](const std::string& texto) {
    std::string xml = testes::DocumentoDaNota(2, "250.00");
    const std::string nome = "Comércio Ação Ltda";
    return xml.replace(xml.find(nome), nome.size(), texto);
  };
  const auto com_descricao = [](const std::string& texto) {
    std::string xml = testes::DocumentoDaNota(2, "250.00");
    const std::string codigo = "<cProd>1</cProd>";
    return xml.insert(xml.find(codigo) + codigo.size(), "<xProd>" + texto + "</xProd>");
  };
  const std::vector<Caso> casos = {
      // The note's row and its item's row both show the emitter.
      {"emitente num arquivo", "Nome Empresa", com_emitente, false, 2},
      {"descrição de item num arquivo", "Descrição do item 1", com_descricao, false, 1},
      {"emitente num membro de ZIP", "Nome Empresa", com_emitente, true, 2},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.descricao);
    // The same folder with the long text and with a short one: the
    // workbooks differ in the field's cells alone.
    std::vector<PastaLida> lidas;
    std::vector<ResumoExecucao> resumos;
    std::vector<std::vector<std::string>> caixas;
    for (const std::string* texto : {&longo, &curto}) {
      testes::PastaTemporaria raiz;
      const fs::path pasta = raiz.Caminho() / "xml";
      Gravar(pasta / "a.xml", testes::DocumentoDaNota(1, "100.00"));
      if (caso.no_zip) {
        Gravar(pasta / "lote.zip", testes::MontarZip({{"x.xml", caso.nota(*texto)}}));
      } else {
        Gravar(pasta / "x.xml", caso.nota(*texto));
      }
      Gravar(pasta / "z.xml", testes::DocumentoDaNota(3, "1000.00"));
      testes::CriarBancoDeTeste(raiz / "exe/Banco/database.sqlite");
      OpcoesExecucao opcoes;
      opcoes.CaminhoXML = pasta.string();
      opcoes.CaminhoExcel = raiz / "saida.xlsx";
      opcoes.Itens = true;
      opcoes.Subpastas = caso.no_zip;
      testes::MensagensGravadas mensagens;
      resumos.push_back(Executar(raiz / "exe", opcoes, mensagens));
      caixas.push_back(mensagens.Caixas);
      lidas.push_back(testes::LerXlsx(opcoes.CaminhoExcel));
      if (texto == &longo) {
        const std::string nome = pasta.string() + (caso.no_zip ? "/lote.zip/x.xml" : "/x.xml");
        EXPECT_EQ(
            std::count(mensagens.Caixas.begin(), mensagens.Caixas.end(),
                       "Tavolux: O campo \"" + std::string(caso.campo) + "\" do arquivo \"" + nome +
                           "\" tem mais de 32767 caracteres, o limite de uma célula, e foi "
                           "cortado."),
            1);
      }
    }
    EXPECT_EQ(resumos[0].ArquivosComErro, 1);
    EXPECT_EQ(resumos[1].ArquivosComErro, 0);
    for (const ResumoExecucao& r : resumos) {
      EXPECT_TRUE(r.PlanilhaSalva);
      EXPECT_EQ(r.Autorizadas, 3);
    }
    // The long run says one thing more: the cut.
    ASSERT_EQ(caixas[0].size(), caixas[1].size() + 1);
    const auto diferencas = Diferencas(Celulas(lidas[0], {}), Celulas(lidas[1], {}));
    EXPECT_EQ(diferencas.size(), caso.celulas) << Listar(diferencas);
    for (const auto& [onde, _] : diferencas) {
      const auto& longa = lidas[0].Celulas.at(onde);
      EXPECT_EQ(longa.Valor.size(), cortado.size()) << onde;
      EXPECT_TRUE(longa.Valor == cortado) << onde;
      EXPECT_EQ(lidas[1].Celulas.at(onde).Valor, "Curto") << onde;
    }
    // The note's row has every column, and its amount is in the sum of the
    // notes' totals (row 8, under its label): 100 + 250 + 1000.
    const PastaLida& lida = lidas[0];
    for (const std::string& valor : lida.Linha("Notas Autorizadas", 3, 29)) {
      EXPECT_FALSE(valor.empty());
    }
    EXPECT_EQ(lida.Valor("Notas Autorizadas", "AC3"), "250");
    EXPECT_EQ(lida.Valor("Notas Autorizadas", "AC7"), "Total Somado de Totas NFs");
    EXPECT_EQ(lida.Valor("Notas Autorizadas", "AC8"), "1350");
  }
}

}  // namespace
}  // namespace tavolux

namespace tavolux {
namespace {

// The row of every document on "Arquivos", whatever its name: a member name
// longer than a cell holds is cut there and said once, naming the file, like
// a document's own long texts (and the document counts among those with an
// error, as they do); the message of a member that failed, which holds its
// whole name, is cut in its cell. A file name that is not UTF-8 shows as
// messages show it.
TEST(ExecucaoCompactados, NomeLongoOuInvalidoTemASuaLinhaEmArquivos) {
  testes::PastaTemporaria raiz;
  const fs::path pasta = raiz.Caminho() / "xml";
  // 40,000 characters: a folder of 39,994 letters, "/", "a.xml" or "b.xml".
  const std::string longo(39994, 'p');
  Gravar(pasta / "lote.zip",
         testes::MontarZip({{longo + "/a.xml", testes::DocumentoDaNota(1, "100.00")},
                            {longo + "/b.xml", "isto não é XML"}}));
  const std::string latin1 = "nota-a\xe7\xe3o.xml";  // "nota-ação" in ISO-8859-1
  Gravar(pasta / latin1, testes::DocumentoDaNota(2, "250.00"));
  testes::CriarBancoDeTeste(raiz / "exe/Banco/database.sqlite");
  OpcoesExecucao opcoes;
  opcoes.CaminhoXML = pasta.string();
  opcoes.CaminhoExcel = raiz / "saida.xlsx";
  opcoes.Subpastas = opcoes.Arquivos = true;
  testes::MensagensGravadas mensagens;
  const ResumoExecucao resumo = Executar(raiz / "exe", opcoes, mensagens);
  ASSERT_TRUE(resumo.PlanilhaSalva);
  EXPECT_EQ(resumo.Autorizadas, 2);
  EXPECT_EQ(resumo.ArquivosComErro, 2);  // the cut name of a.xml; b.xml

  const std::string lote = pasta.string() + "/lote.zip/" + longo;
  const auto corte = [](const std::string& nome) {
    return "Tavolux: O campo \"Arquivo\" do arquivo \"" + nome +
           "\" tem mais de 32767 caracteres, o limite de uma célula, e foi cortado.";
  };
  ASSERT_EQ(mensagens.Caixas.size(), 6u);
  EXPECT_EQ(mensagens.Caixas[0], corte(lote + "/a.xml"));
  EXPECT_EQ(
      mensagens.Caixas[1].rfind("Tavolux: Ocorreu um erro: O arquivo \"" + lote + "/b.xml\"", 0),
      0u);
  EXPECT_EQ(mensagens.Caixas[2], corte(lote + "/b.xml"));
  // The name that is not UTF-8 is shown replaced, and said once.
  EXPECT_EQ(mensagens.Caixas[3],
            "Tavolux: O nome \"" + pasta.string() +
                "/nota-a\xef\xbf\xbd\xef\xbf\xbdo.xml\" tem caracteres que não "
                "podem ir para a planilha e aparece com \"\xef\xbf\xbd\" no "
                "lugar deles; o conteúdo é lido normalmente.");
  EXPECT_EQ(mensagens.Caixas[4], "Alerta: Dados exportados para Excel com sucesso!");

  const PastaLida lida = testes::LerXlsx(opcoes.CaminhoExcel);
  const std::string cortado = ("lote.zip/" + longo).substr(0, 32767);
  const std::string erro_b = mensagens.Caixas[1].substr(std::string("Tavolux: ").size());
  const std::vector<std::vector<std::string>> esperadas = {
      {cortado, "NF-e", "Notas Autorizadas", ""},
      {cortado, "", "erro", erro_b.substr(0, 32767)},
      {"nota-a\xef\xbf\xbd\xef\xbf\xbdo.xml", "NF-e", "Notas Autorizadas", ""},
  };
  for (int l = 2; l <= 4; ++l) {
    SCOPED_TRACE(l);
    const std::vector<std::string> linha = lida.Linha("Arquivos", l, 5);
    EXPECT_EQ((std::vector<std::string>{linha[0], linha[1], linha[3], linha[4]}),
              esperadas[static_cast<std::size_t>(l - 2)]);
  }
  EXPECT_EQ(lida.Valor("Arquivos", "A5"), "");
}

}  // namespace
}  // namespace tavolux
