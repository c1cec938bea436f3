// GerarPasta: a folder of generated documents, planned so that every kind
// of file a company keeps appears, in the order the extraction lists them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "gerador/Escrita.h"
#include "gerador/GeradorNFe.h"

namespace tavolux::gerador {
namespace {

// The authority's returns of OpcoesGerador::Retornos, each given to notes
// of its own.
struct TipoRetorno {
  bool Anexo;  // inside its note's nfeProc (else a file of its own)
  FormaRetorno Forma;
  bool Antes;         // its own file lists before its note's
  bool Rejeitado;     // cStat 573: it must not count
  TipoEvento Evento;  // what the return answers
  bool OutraNota;     // appended to another note's file
};

const TipoRetorno kRetornos[] = {
    {true, FormaRetorno::Anexo, false, false, TipoEvento::Cancelamento, false},
    {true, FormaRetorno::LoteAnexo, false, false, TipoEvento::Cancelamento, false},
    {false, FormaRetorno::Avulso, true, false, TipoEvento::Cancelamento, false},
    {false, FormaRetorno::LoteAvulso, false, false, TipoEvento::Cancelamento, false},
    {false, FormaRetorno::Avulso, false, false, TipoEvento::Cancelamento, false},
    {false, FormaRetorno::LoteAvulso, true, false, TipoEvento::Cancelamento, false},
    {false, FormaRetorno::LoteAvulso, false, true, TipoEvento::Cancelamento, false},
    {true, FormaRetorno::Anexo, false, true, TipoEvento::Cancelamento, false},
    {true, FormaRetorno::Anexo, false, false, TipoEvento::CartaDeCorrecao, false},
    {true, FormaRetorno::Anexo, false, false, TipoEvento::Cancelamento, true},
};
constexpr std::size_t kTiposRetorno = std::size(kRetornos);

// How many files of each kind, and how many notes the new kinds take.
struct Plano {
  int Autorizadas = 0, Denegadas = 0, SemProtocolo = 0, CanceladasAntes = 0, CanceladasDepois = 0,
      Cartas = 0, Lixo = 0;
  // OpcoesGerador::Eventos: chains of correction letters (chain i has 2 + i
  // % 4 letters, one file each), cancellations with a justification, NFC-e
  // cancelled by substitution.
  int Sequencias = 0, Justificadas = 0, Substituicoes = 0;
  // OpcoesGerador::Retornos: notes per kind of kRetornos.
  std::array<int, kTiposRetorno> Retornos{};

  int CartasEmSequencia() const {
    int n = 0;
    for (int i = 0; i < Sequencias; ++i) n += 2 + i % 4;
    return n;
  }
  // Files of the new kinds (appended returns take none).
  int ArquivosNovos() const {
    int n = CartasEmSequencia() + Justificadas + Substituicoes;
    for (std::size_t k = 0; k < kTiposRetorno; ++k) n += kRetornos[k].Anexo ? 0 : Retornos[k];
    return n;
  }
  // Authorised notes the new kinds take (a return of another note, two).
  int NotasNovas() const {
    int n = Sequencias + Justificadas + Substituicoes;
    for (std::size_t k = 0; k < kTiposRetorno; ++k) {
      n += Retornos[k] * (kRetornos[k].OutraNota ? 2 : 1);
    }
    return n;
  }
};

// Without the mix every file is an authorised note; with it every special
// kind appears at least once when there is room. The new kinds come after,
// so a folder without them keeps its plan.
Plano Planejar(int quantidade, const OpcoesGerador& opcoes, bool mistura) {
  Plano p;
  int resta = quantidade - 2;  // room kept for one NF-e and one NFC-e
  auto reservar = [&](int& tipo, int desejado) {
    tipo = std::max(0, std::min(desejado, resta));
    resta -= tipo;
  };
  if (mistura) {
    reservar(p.CanceladasAntes, std::max(1, quantidade * 4 / 100));
    reservar(p.Denegadas, std::max(1, quantidade * 3 / 100));
    reservar(p.SemProtocolo, std::max(1, quantidade * 5 / 100));
    reservar(p.CanceladasDepois, std::max(1, quantidade * 4 / 100));
    reservar(p.Lixo, 1);
    reservar(p.Cartas, std::max(1, quantidade / 100));
  }
  if (opcoes.Eventos) {
    for (int i = 0; i < std::max(1, quantidade / 100) && resta >= 2 + i % 4; ++i) {
      ++p.Sequencias;
      resta -= 2 + i % 4;
    }
    reservar(p.Justificadas, std::max(1, quantidade * 2 / 100));
    reservar(p.Substituicoes, std::max(1, quantidade / 100));
  }
  if (opcoes.Retornos) {
    for (std::size_t k = 0; k < kTiposRetorno; ++k) {
      const int desejado = std::max(1, quantidade / 200);
      if (kRetornos[k].Anexo) {
        p.Retornos[k] = desejado;
      } else {
        reservar(p.Retornos[k], desejado);
      }
    }
  }
  p.Autorizadas = quantidade - p.CanceladasAntes - p.CanceladasDepois - p.Cartas - p.Denegadas -
                  p.SemProtocolo - p.Lixo - p.ArquivosNovos();
  // Every event needs a note of its own: in a small folder some events give
  // way to notes, the new kinds first.
  for (int* tipo : {&p.Cartas, &p.CanceladasDepois, &p.CanceladasAntes}) {
    while (*tipo > 0 && p.CanceladasAntes + p.CanceladasDepois + p.Cartas > p.Autorizadas) {
      --*tipo;
      ++p.Autorizadas;
    }
  }
  auto excesso = [&p] {
    return p.CanceladasAntes + p.CanceladasDepois + p.Cartas + p.NotasNovas() > p.Autorizadas;
  };
  for (std::size_t k = kTiposRetorno; k-- > 0;) {
    while (p.Retornos[k] > 0 && excesso()) {
      --p.Retornos[k];
      if (!kRetornos[k].Anexo) ++p.Autorizadas;
    }
  }
  for (int* tipo : {&p.Substituicoes, &p.Justificadas}) {
    while (*tipo > 0 && excesso()) {
      --*tipo;
      ++p.Autorizadas;
    }
  }
  while (p.Sequencias > 0 && excesso()) {
    --p.Sequencias;
    p.Autorizadas += 2 + p.Sequencias % 4;
  }
  // A substitution cancels one NFC-e (a third of the notes) and names another.
  const int possiveis = std::max(0, p.Autorizadas / 3 - 1);
  if (p.Substituicoes > possiveis) {
    p.Autorizadas += p.Substituicoes - possiveis;
    p.Substituicoes = possiveis;
  }
  return p;
}

void GravarArquivo(const std::filesystem::path& caminho, const std::string& conteudo) {
  std::FILE* f = std::fopen(caminho.c_str(), "wb");
  if (!f) throw std::runtime_error("Não foi possível criar o arquivo " + caminho.string());
  const bool escrito = std::fwrite(conteudo.data(), 1, conteudo.size(), f) == conteudo.size();
  if (std::fclose(f) != 0 || !escrito) {
    throw std::runtime_error("Não foi possível gravar o arquivo " + caminho.string());
  }
}

// The folder being written, what was written into it and, when asked, its
// answer key.
struct Gravacao {
  std::filesystem::path Raiz;
  ResumoPasta Resumo;
  bool Gabarito = false;

  void Gravar(const std::string& arquivo, const std::string& conteudo) {
    GravarArquivo(Raiz / arquivo, conteudo);
    Resumo.Arquivos.push_back(arquivo);
  }
  void Anotar(const std::string& arquivo, const NotaGerada& nota) {
    if (!Gabarito) return;
    Resumo.NotasGeradas.push_back(nota);
    Resumo.NotasGeradas.back().Arquivo = arquivo;
  }
  void Anotar(const std::string& arquivo, EventoGerado evento) {
    if (!Gabarito) return;
    evento.Arquivo = arquivo;
    Resumo.EventosGerados.push_back(std::move(evento));
  }
};

// What the new kinds make of an authorised note, by its position among them.
struct Papel {
  enum Tipo { Nenhum, Sequencia, Justificada, Substituida, Retorno, AlvoDeOutra } Qual = Nenhum;
  int Indice = 0;    // the chain, or the kind of kRetornos
  int Parceira = 0;  // the substitute NFC-e, or the note a return of another note cancels
};

bool NFCe(int posicao) { return posicao % 3 == 1; }

// The key of a generated note, from its infNFe's Id: without the answer key
// the notes are written without filling a NotaGerada (its items cost time).
std::string ChaveDoDocumento(const std::string& xml) {
  const std::string id = "<infNFe Id=\"NFe";
  return xml.substr(xml.find(id) + id.size(), 44);
}

// Gives the new kinds their notes, drawn from a sequence of their own so the
// documents do not depend on it: substitutions among NFC-e first, then the
// returns (a return of another note names a note written before its own),
// the chains among NF-e (correction letters are theirs), the cancellations.
// A kind that finds no note left is cut short in `plano`, and the files it
// would have taken become notes.
std::vector<Papel> DistribuirPapeis(Plano& plano, std::uint64_t semente) {
  const int arquivos_planejados = plano.ArquivosNovos();
  std::vector<Papel> papeis(static_cast<std::size_t>(plano.Autorizadas));
  std::uint64_t estado = semente ^ 0x2545F4914F6CDD1DULL;
  std::string nada;
  Escrita sorteio(estado, nada);
  std::vector<int> livres;
  for (int i = 0; i < plano.Autorizadas; ++i) livres.push_back(i);
  // Takes a free position satisfying `serve`, or -1.
  auto tomar = [&](auto serve) {
    const auto n = static_cast<std::int64_t>(livres.size());
    if (n == 0) return -1;
    const auto inicio = sorteio.Entre(0, n - 1);
    for (std::int64_t k = 0; k < n; ++k) {
      const auto j = static_cast<std::size_t>((inicio + k) % n);
      const int posicao = livres[j];
      if (!serve(posicao)) continue;
      livres.erase(livres.begin() + static_cast<std::ptrdiff_t>(j));
      return posicao;
    }
    return -1;
  };
  auto qualquer = [](int) { return true; };
  int dados = 0;  // of the kind at hand
  for (; dados < plano.Substituicoes; ++dados) {
    const int i = dados;
    const int cancelada = tomar(NFCe);
    if (cancelada < 0) break;
    // The substitute: another NFC-e, whatever else it is.
    int substituta = cancelada;
    while (substituta == cancelada) {
      substituta = static_cast<int>(sorteio.Entre(0, (plano.Autorizadas - 2) / 3)) * 3 + 1;
    }
    papeis[static_cast<std::size_t>(cancelada)] = {Papel::Substituida, i, substituta};
  }
  plano.Substituicoes = dados;
  for (std::size_t k = 0; k < kTiposRetorno; ++k) {
    for (dados = 0; dados < plano.Retornos[k]; ++dados) {
      int portadora = tomar(qualquer);
      int alvo = 0;
      if (portadora >= 0 && kRetornos[k].OutraNota) {
        alvo = tomar(qualquer);
        if (alvo < 0) break;
        if (alvo > portadora) std::swap(alvo, portadora);
        papeis[static_cast<std::size_t>(alvo)].Qual = Papel::AlvoDeOutra;
      }
      if (portadora < 0) break;
      papeis[static_cast<std::size_t>(portadora)] = {Papel::Retorno, static_cast<int>(k), alvo};
    }
    plano.Retornos[k] = dados;
  }
  for (dados = 0; dados < plano.Sequencias; ++dados) {
    const int nota = tomar([](int posicao) { return !NFCe(posicao); });
    if (nota < 0) break;
    papeis[static_cast<std::size_t>(nota)] = {Papel::Sequencia, dados, 0};
  }
  plano.Sequencias = dados;
  for (dados = 0; dados < plano.Justificadas; ++dados) {
    const int nota = tomar(qualquer);
    if (nota < 0) break;
    papeis[static_cast<std::size_t>(nota)] = {Papel::Justificada, dados, 0};
  }
  plano.Justificadas = dados;
  plano.Autorizadas += arquivos_planejados - plano.ArquivosNovos();
  papeis.resize(static_cast<std::size_t>(plano.Autorizadas));
  return papeis;
}

// Authorised notes first, keeping their keys for the events (a third of them
// are NFC-e), then denied notes and notes without protocol. A note whose
// role is an appended return gets it before its closing tag.
std::vector<std::string> GravarNotas(GeradorNFe& gerador, const Plano& plano,
                                     const std::vector<Papel>& papeis, Gravacao& g) {
  std::vector<std::string> chaves;
  NotaGerada nota;
  NotaGerada* gabarito = g.Gabarito ? &nota : nullptr;
  for (int i = 0; i < plano.Autorizadas; ++i) {
    const bool nfce = NFCe(i);
    std::string xml = gerador.GerarNota(
        nfce ? TipoDocumento::NFCeAutorizada : TipoDocumento::NFeAutorizada, gabarito);
    const std::string chave = ChaveDoDocumento(xml);
    const std::string arquivo = chave + "-nfe.xml";
    chaves.push_back(chave);
    EventoGerado retorno;
    const Papel& papel = papeis.empty() ? Papel{} : papeis[static_cast<std::size_t>(i)];
    const bool anexo = papel.Qual == Papel::Retorno && kRetornos[papel.Indice].Anexo;
    if (anexo) {
      const TipoRetorno& tipo = kRetornos[papel.Indice];
      PedidoEvento pedido;
      pedido.Tipo = tipo.Evento;
      pedido.Chave = tipo.OutraNota ? chaves[static_cast<std::size_t>(papel.Parceira)] : chave;
      const std::string fim = "</nfeProc>";
      xml.insert(xml.size() - fim.size(),
                 gerador.GerarRetorno(pedido, tipo.Forma, tipo.Rejeitado, &retorno));
      ++g.Resumo.Retornos;
    }
    g.Gravar(arquivo, xml);
    g.Anotar(arquivo, nota);
    if (anexo) g.Anotar(arquivo, retorno);
    ++g.Resumo.Notas;
  }
  for (int i = 0; i < plano.Denegadas + plano.SemProtocolo; ++i) {
    const bool denegada = i < plano.Denegadas;
    const std::string xml = gerador.GerarNota(
        denegada ? TipoDocumento::Denegada : TipoDocumento::NFeSemProtocolo, gabarito);
    const std::string arquivo = ChaveDoDocumento(xml) + "-nfe.xml";
    g.Gravar(arquivo, xml);
    g.Anotar(arquivo, nota);
    ++g.Resumo.Notas;
    if (denegada) ++g.Resumo.Denegadas;
  }
  return chaves;
}

// Each event names a different authorised note, drawn from the plan's own
// sequence. Named as most emitters save them,
// "110111<key>01-procEventoNFe.xml" lists before every note, and
// "<key>-procEventoNFe.xml" lists right after its own note.
void GravarEventos(GeradorNFe& gerador, const Plano& plano, std::uint64_t semente,
                   std::vector<std::string>& chaves, Gravacao& g) {
  // The plan's sequence is its own, so the documents do not depend on how
  // the events were assigned.
  std::uint64_t estado_plano = semente ^ 0x5DEECE66DULL;
  std::string nada;
  Escrita sorteio(estado_plano, nada);
  std::size_t livres = chaves.size();
  auto sortear_chave = [&]() {
    const auto j =
        static_cast<std::size_t>(sorteio.Entre(0, static_cast<std::int64_t>(livres) - 1));
    std::swap(chaves[j], chaves[--livres]);
    return chaves[livres];
  };
  EventoGerado evento;
  EventoGerado* gerado = g.Gabarito ? &evento : nullptr;
  for (int i = 0; i < plano.CanceladasAntes + plano.CanceladasDepois; ++i) {
    const std::string chave = sortear_chave();
    const bool antes = i < plano.CanceladasAntes;
    const std::string arquivo =
        antes ? "110111" + chave + "01-procEventoNFe.xml" : chave + "-procEventoNFe.xml";
    PedidoEvento pedido;
    pedido.Chave = chave;
    g.Gravar(arquivo, gerador.GerarEvento(pedido, gerado));
    g.Anotar(arquivo, evento);
    ++g.Resumo.Canceladas;
    if (antes) ++g.Resumo.CanceladasAntes;
  }
  for (int i = 0; i < plano.Cartas; ++i) {
    const std::string chave = sortear_chave();
    PedidoEvento pedido;
    pedido.Tipo = TipoEvento::CartaDeCorrecao;
    pedido.Chave = chave;
    g.Gravar(chave + "-procEventoNFe.xml", gerador.GerarEvento(pedido, gerado));
    g.Anotar(chave + "-procEventoNFe.xml", evento);
    ++g.Resumo.Eventos;
  }
}

// What a correction letter corrects; a chain's letter n repeats the first n
// (the last one in force replaces the earlier ones), so the texts grow up to
// the layout's 1,000 characters. One holds the characters XML escapes.
const char* const kCorrecoes[] = {
    "Onde se lê \"Rua Sete de Setembro, 155\" no endereço de entrega, leia-se \"Avenida Sete "
    "de Setembro, 1.155 - Galpão 3\", conforme cadastro atualizado do destinatário.",
    "No campo de informações complementares, onde se lê \"pedido nº 4471\", leia-se \"pedido "
    "nº 4417 & aditivo 2\", referente à mesma entrega programada para a próxima semana.",
    "A transportadora indicada é Transportes Rápidos Beira-Mar Ltda, com placa do veículo "
    "ABC-1D23 <carreta> e motorista José da Silva; a placa informada antes estava incorreta.",
    "O peso bruto correto dos volumes é de 1.250,500 kg e o peso líquido de 1.198,000 kg; a "
    "espécie dos volumes é caixa de papelão ondulado, e não palete de madeira como constou.",
    "A data prevista de entrega passa a ser o dia 15 do mês seguinte, no horário comercial, "
    "com agendamento prévio pelo telefone do setor de recebimento informado no pedido.",
    "Acrescenta-se que a mercadoria segue acompanhada de laudo técnico e certificado de "
    "garantia do fabricante, válido por doze meses a partir da data de entrega ao cliente.",
};

const char* const kJustificativas[] = {
    "Cancelamento a pedido do cliente, que desistiu da compra antes da saída da mercadoria.",
    "Nota emitida em duplicidade pelo sistema de faturamento; a venda consta em outra nota.",
    "Erro no cadastro do destinatário: CNPJ e inscrição estadual de outra filial do cliente.",
    "Mercadoria não embarcada por falta de estoque; o pedido será faturado novamente depois.",
};

std::string TextoDaCarta(int n) {
  std::string texto;
  for (int i = 0; i < n; ++i) {
    if (i > 0) texto += ' ';
    texto += kCorrecoes[i % std::size(kCorrecoes)];
  }
  return texto;
}

// The new kinds' event files: chains of correction letters (even chains
// named to list before their note, odd ones after), justified
// cancellations and substitutions (alternately before and after), and the
// returns saved in files of their own.
void GravarEventosNovos(GeradorNFe& gerador, const std::vector<Papel>& papeis,
                        const std::vector<std::string>& chaves, Gravacao& g) {
  // The issuer's NFC-e by CNPJ (digits 7 to 20 of the key): a substitute is
  // the same issuer's next NFC-e when there is one.
  std::map<std::string, std::vector<std::size_t>> nfce_do_emitente;
  for (std::size_t i = 0; i < papeis.size(); ++i) {
    if (papeis[i].Qual == Papel::Substituida) nfce_do_emitente[chaves[i].substr(6, 14)];
  }
  for (std::size_t i = 1; i < chaves.size(); i += 3) {
    const auto emitente = nfce_do_emitente.find(chaves[i].substr(6, 14));
    if (emitente != nfce_do_emitente.end()) emitente->second.push_back(i);
  }
  auto substituta = [&](std::size_t cancelada, std::size_t planejada) {
    for (const std::size_t i : nfce_do_emitente[chaves[cancelada].substr(6, 14)]) {
      if (i > cancelada) return i;
    }
    return planejada;
  };
  EventoGerado evento;
  EventoGerado* gerado = g.Gabarito ? &evento : nullptr;
  int contador = 0;
  for (std::size_t i = 0; i < papeis.size(); ++i) {
    const Papel& papel = papeis[i];
    const std::string& chave = chaves[i];
    PedidoEvento pedido;
    pedido.Chave = chave;
    const bool antes = contador++ % 2 == 0;
    switch (papel.Qual) {
      case Papel::Sequencia:
        pedido.Tipo = TipoEvento::CartaDeCorrecao;
        for (int n = 1; n <= 2 + papel.Indice % 4; ++n) {
          pedido.Sequencia = n;
          pedido.Texto = TextoDaCarta(n + papel.Indice % 2);
          std::string numero;
          AnexarInteiro(numero, static_cast<std::uint64_t>(n), 2);
          const std::string arquivo = papel.Indice % 2 == 0
                                          ? "110110" + chave + numero + "-procEventoNFe.xml"
                                          : chave + "-cce-" + numero + ".xml";
          g.Gravar(arquivo, gerador.GerarEvento(pedido, gerado));
          g.Anotar(arquivo, evento);
          ++g.Resumo.Eventos;
        }
        break;
      case Papel::Justificada:
      case Papel::Substituida: {
        const bool substituida = papel.Qual == Papel::Substituida;
        pedido.Tipo =
            substituida ? TipoEvento::CancelamentoPorSubstituicao : TipoEvento::Cancelamento;
        pedido.Texto = kJustificativas[papel.Indice % std::size(kJustificativas)];
        if (substituida) {
          pedido.ChaveSubstituta = chaves[substituta(i, static_cast<std::size_t>(papel.Parceira))];
        }
        const std::string arquivo =
            antes ? (substituida ? "110112" : "110111") + chave + "01-procEventoNFe.xml"
                  : chave + "-procEventoNFe.xml";
        g.Gravar(arquivo, gerador.GerarEvento(pedido, gerado));
        g.Anotar(arquivo, evento);
        if (substituida) {
          ++g.Resumo.Substituicoes;
        } else {
          ++g.Resumo.Canceladas;
          if (antes) ++g.Resumo.CanceladasAntes;
        }
        break;
      }
      case Papel::Retorno: {
        const TipoRetorno& tipo = kRetornos[papel.Indice];
        if (tipo.Anexo) break;
        pedido.Tipo = tipo.Evento;
        const bool lote = tipo.Forma == FormaRetorno::LoteAvulso;
        const std::string arquivo =
            tipo.Antes ? "110111" + chave + "01-" + (lote ? "retEnvEvento" : "retEvento") + ".xml"
                       : chave + (lote ? "-retEnvEvento" : "-retEvento") +
                             (tipo.Rejeitado ? "-rejeitado" : "") + ".xml";
        g.Gravar(arquivo, gerador.GerarRetorno(pedido, tipo.Forma, tipo.Rejeitado, gerado));
        g.Anotar(arquivo, evento);
        ++g.Resumo.Retornos;
        break;
      }
      default:
        break;
    }
  }
}

// Names as the folder lists them: ASCII letters upper-cased, byte by byte,
// ties broken by the exact name.
bool ListadoAntes(const std::string& a, const std::string& b) {
  auto maiuscula = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
  const auto fim = std::mismatch(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) {
    return maiuscula(static_cast<unsigned char>(x)) == maiuscula(static_cast<unsigned char>(y));
  });
  if (fim.first == a.end() || fim.second == b.end()) {
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
  }
  return maiuscula(static_cast<unsigned char>(*fim.first)) <
         maiuscula(static_cast<unsigned char>(*fim.second));
}

// The answer key's final situations and listing order.
void FecharGabarito(ResumoPasta& r) {
  std::set<std::string> canceladas;
  for (const EventoGerado& evento : r.EventosGerados) {
    if (evento.Cancela) canceladas.insert(evento.Chave);
  }
  for (NotaGerada& nota : r.NotasGeradas) {
    // A denied note carries protocol cStat 302 and nothing else cancels it.
    if (nota.SituacaoFinal == Situacao::Denegada) continue;
    nota.SituacaoFinal = canceladas.count(nota.Chave) ? Situacao::Cancelada : Situacao::Autorizada;
  }
  std::stable_sort(
      r.NotasGeradas.begin(), r.NotasGeradas.end(),
      [](const NotaGerada& a, const NotaGerada& b) { return ListadoAntes(a.Arquivo, b.Arquivo); });
  std::stable_sort(r.EventosGerados.begin(), r.EventosGerados.end(),
                   [](const EventoGerado& a, const EventoGerado& b) {
                     return ListadoAntes(a.Arquivo, b.Arquivo);
                   });
}

}  // namespace

ResumoPasta GerarPasta(const std::string& pasta, int quantidade, std::uint64_t semente,
                       bool mistura, const OpcoesGerador& opcoes) {
  Gravacao g{pasta, {}, opcoes.Gabarito};
  std::error_code erro;
  std::filesystem::create_directories(g.Raiz, erro);
  if (erro) {
    throw std::runtime_error("Não foi possível criar a pasta " + pasta + ": " + erro.message());
  }
  if (quantidade <= 0) return g.Resumo;

  Plano plano = Planejar(quantidade, opcoes, mistura);
  const std::vector<Papel> papeis =
      opcoes.Eventos || opcoes.Retornos ? DistribuirPapeis(plano, semente) : std::vector<Papel>{};
  GeradorNFe gerador(semente, opcoes);
  std::vector<std::string> chaves = GravarNotas(gerador, plano, papeis, g);
  if (!papeis.empty()) {
    GravarEventosNovos(gerador, papeis, chaves, g);
    // The usual events take the notes no new kind took.
    std::vector<std::string> livres;
    for (std::size_t i = 0; i < papeis.size(); ++i) {
      if (papeis[i].Qual == Papel::Nenhum) livres.push_back(chaves[i]);
    }
    chaves = std::move(livres);
  }
  GravarEventos(gerador, plano, semente, chaves, g);
  for (int i = 0; i < plano.Lixo; ++i) {
    g.Gravar("relatorio-de-vendas.xml",
             "Relatório de vendas do mês\r\nArquivo exportado pelo caixa; não é um "
             "documento fiscal.\r\n");
    ++g.Resumo.Lixo;
  }
  if (g.Gabarito) FecharGabarito(g.Resumo);
  return g.Resumo;
}

}  // namespace tavolux::gerador
