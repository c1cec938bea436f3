// Event documents (procEventoNFe) for a note's key: a cancellation, a
// cancellation by substitution or a correction letter, signed, with the
// authority's answer; and that answer saved on its own (retEvento,
// retEnvEvento), as issuing programs also keep it.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "gerador/Evento.h"

namespace tavolux::gerador {
namespace {

// The default texts are used as they are, without passing through Cortar, so each must itself fit
// the Limite of its kind in kEspecies.
const char* const kJustificativaPadrao =
    "Cancelamento por erro na digitação das quantidades do pedido";
const char* const kCorrecaoPadrao =
    "Correção do endereço de entrega: onde se lê Rua Sete de Setembro, leia-se Avenida Sete de "
    "Setembro.";

// What each kind of event writes.
struct Especie {
  const char* Codigo;     // tpEvento
  const char* Descricao;  // descEvento
  const char* Registro;   // the return's xEvento
  std::size_t Limite;     // characters of its text
};

// Indexed by TipoEvento.
const Especie kEspecies[] = {
    {"110111", "Cancelamento", "Cancelamento registrado", 255},
    {"110112", "Cancelamento por substituicao", "Cancelamento por Substituicao registrado", 255},
    {"110110", "Carta de Correcao", "Carta de Correção registrada", 1000},
};

// The enumerator's value is the index, unchecked: a new TipoEvento needs its row in kEspecies at
// the same position.
const Especie& EspecieDe(TipoEvento tipo) { return kEspecies[static_cast<int>(tipo)]; }

// What is drawn for an event before its text.
struct Evento {
  std::string Uf;    // cOrgao: the issuer's state code
  std::string Cnpj;  // the issuer's
  // The year and month stand when the key gives none; the day 0 is only a placeholder that
  // SortearEvento always replaces.
  Data Quando{2024, 1, 0, 0, 0, 0};
  const char* Tipo = "";  // tpEvento
  std::string Id;         // of the event's infEvento
  std::string Protocolo;  // nProt of the registration
};

// True when `chave` holds `n` digits from `inicio`.
bool Digitos(const std::string& chave, std::size_t inicio, std::size_t n) {
  // A short key answers false here, so a caller that tests first can take substr and stoi of that
  // range without an exception.
  if (chave.size() < inicio + n) return false;
  for (std::size_t i = inicio; i < inicio + n; ++i) {
    if (chave[i] < '0' || chave[i] > '9') return false;
  }
  return true;
}

// `texto` cut to its first `limite` characters (UTF-8 sequences kept whole).
std::string Cortar(const std::string& texto, std::size_t limite) {
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const auto byte = static_cast<unsigned char>(texto[i]);
    // A byte of the form 10xxxxxx continues a character, so only the others count. The cut falls
    // where the character after the limit begins: "São" with a limit of 2 is cut at byte 3, after
    // both bytes of "ã", and gives "Sã". Text within the limit comes back whole.
    if ((byte & 0xC0) != 0x80 && caracteres++ == limite) return texto.substr(0, i);
  }
  return texto;
}

// Takes the state from key positions 0-1, year and month from 2-5 and the CNPJ from 6-19, each
// tested on its own, so a malformed key still yields an event. It makes five draws whatever the
// key holds: day, hour, minute, second and protocol number. Changing their order or number changes
// every document generated afterwards from the same sequence.
Evento SortearEvento(Escrita& e, const PedidoEvento& pedido) {
  const std::string& chave = pedido.Chave;
  Evento ev;
  ev.Uf = Digitos(chave, 0, 2) ? chave.substr(0, 2) : "35";
  ev.Cnpj = Digitos(chave, 6, 14) ? chave.substr(6, 14) : "00000000000000";
  Data& d = ev.Quando;
  if (Digitos(chave, 2, 4)) {
    // "2401" gives 2024 and month 1; digits such as "2413" keep the year but fall back to month 1.
    d.Ano = 2000 + std::stoi(chave.substr(2, 2));
    d.Mes = std::stoi(chave.substr(4, 2));
    if (d.Mes < 1 || d.Mes > 12) d.Mes = 1;
  }
  // Stopping at 28 keeps the date valid in every month, February included.
  d.Dia = static_cast<int>(e.Entre(1, 28));
  d.Hora = static_cast<int>(e.Entre(8, 21));
  d.Minuto = static_cast<int>(e.Entre(0, 59));
  d.Segundo = static_cast<int>(e.Entre(0, 59));
  ev.Tipo = EspecieDe(pedido.Tipo).Codigo;
  std::string id = "ID";
  id += ev.Tipo;
  // Escaped here because the Id is later appended raw, both as an attribute and as the signature's
  // reference. Key and two-digit sequence follow the code: "ID110111", the key, "01".
  AnexarTexto(id, chave);
  AnexarInteiro(id, static_cast<std::uint64_t>(pedido.Sequencia), 2);
  ev.Id = std::move(id);
  // Fifteen digits: "1", two of the state, two of the year and ten drawn ones, as in
  // 135240000000042 for state 35, year 2024 and a draw of 42.
  std::string protocolo = "1";
  protocolo += ev.Uf;
  AnexarInteiro(protocolo, static_cast<std::uint64_t>(d.Ano % 100), 2);
  AnexarInteiro(protocolo, static_cast<std::uint64_t>(e.Entre(0, 9999999999)), 10);
  ev.Protocolo = std::move(protocolo);
  return ev;
}

// The event's text: the request's, cut to the layout's limit, or the usual.
std::string TextoDoEvento(const PedidoEvento& pedido) {
  // The limit counts characters before escaping, since Campo escapes the text only when it is
  // written.
  if (!pedido.Texto.empty()) return Cortar(pedido.Texto, EspecieDe(pedido.Tipo).Limite);
  return pedido.Tipo == TipoEvento::CartaDeCorrecao ? kCorrecaoPadrao : kJustificativaPadrao;
}

// Writes the children each kind of event has, in a fixed order. Nothing is drawn here: the values
// come from `ev`, the request and the text already chosen by TextoDoEvento.
void EscreverDetEvento(Escrita& e, const Evento& ev, const PedidoEvento& pedido,
                       const std::string& texto) {
  e.Saida() += "<detEvento versao=\"1.00\">";
  e.Campo("descEvento", EspecieDe(pedido.Tipo).Descricao);
  switch (pedido.Tipo) {
    case TipoEvento::Cancelamento:
      e.Campo("nProt", ev.Protocolo);
      e.Campo("xJust", texto);
      break;
    case TipoEvento::CancelamentoPorSubstituicao:
      e.Campo("cOrgaoAutor", ev.Uf);
      e.Campo("tpAutor", "1");
      e.Campo("verAplic", "PDV 3.2.14");
      e.Campo("nProt", ev.Protocolo);
      e.Campo("xJust", texto);
      e.Campo("chNFeRef", pedido.ChaveSubstituta);
      break;
    case TipoEvento::CartaDeCorrecao:
      e.Campo("xCorrecao", texto);
      e.Campo("xCondUso",
              "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio "
              "S/N, de 15 de dezembro de 1970 e pode ser utilizada para regularizacao de erro "
              "ocorrido na emissao de documento fiscal, desde que o erro nao esteja relacionado "
              "com: I - as variaveis que determinam o valor do imposto tais como: base de "
              "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da "
              "prestacao; II - a correcao de dados cadastrais que implique mudanca do remetente "
              "ou do destinatario; III - a data de emissao ou de saida.");
      break;
  }
  e.Saida() += "</detEvento>";
}

// The authority's answer, registered a second after the event (the seconds
// wrap around without carrying into the minute). A refusal carries neither
// protocol nor xEvento, as the authority writes it.
void EscreverRetEvento(Escrita& e, const Evento& ev, const PedidoEvento& pedido, bool rejeitado,
                       EventoGerado* gerado) {
  std::string& s = e.Saida();
  s += "<retEvento versao=\"1.00\"><infEvento";
  // The Id is "ID" plus the protocol, so a refusal, which has no protocol, opens infEvento without
  // the attribute.
  if (!rejeitado) {
    s += " Id=\"ID";
    s += ev.Protocolo;
    s += '"';
  }
  s += '>';
  const char* c_stat = rejeitado ? "573" : "135";
  const char* motivo =
      rejeitado ? "Rejeição: Duplicidade de evento" : "Evento registrado e vinculado a NF-e";
  e.Campo("tpAmb", "1");
  e.Campo("verAplic", "SVRS202401251654");
  e.Campo("cOrgao", ev.Uf);
  e.Campo("cStat", c_stat);
  e.Campo("xMotivo", motivo);
  e.Campo("chNFe", pedido.Chave);
  e.Campo("tpEvento", ev.Tipo);
  if (!rejeitado) e.Campo("xEvento", EspecieDe(pedido.Tipo).Registro);
  e.Numero("nSeqEvento", static_cast<std::uint64_t>(pedido.Sequencia));
  Data registro = ev.Quando;
  registro.Segundo = (registro.Segundo + 1) % 60;
  e.DataHora("dhRegEvento", registro);
  if (!rejeitado) e.Campo("nProt", ev.Protocolo);
  s += "</infEvento></retEvento>";
  // Describes the return alone, which carries neither the event's text nor the substitute key,
  // hence the two cleared fields. EscreverEvento then overwrites some of these values with the
  // event's own.
  if (gerado) {
    gerado->Chave = pedido.Chave;
    gerado->Tipo = ev.Tipo;
    gerado->Descricao = rejeitado ? "" : EspecieDe(pedido.Tipo).Registro;
    gerado->Sequencia = std::to_string(pedido.Sequencia);
    gerado->Data = TextoDataHora(registro);
    gerado->Protocolo = rejeitado ? "" : ev.Protocolo;
    gerado->Situacao = std::string(c_stat) + " - " + motivo;
    gerado->Registrado = rejeitado ? "Não" : "Sim";
    gerado->Texto.clear();
    gerado->ChaveSubstituta.clear();
    // True only for a registered cancellation, of either kind; a refused one leaves the note as it
    // was.
    gerado->Cancela = !rejeitado && pedido.Tipo != TipoEvento::CartaDeCorrecao;
  }
}

}  // namespace

// Leaves the other fields of the request at their defaults and asks for no report of what was
// written.
void EscreverEvento(Escrita& e, const std::string& chave, bool cancelamento) {
  PedidoEvento pedido;
  pedido.Tipo = cancelamento ? TipoEvento::Cancelamento : TipoEvento::CartaDeCorrecao;
  pedido.Chave = chave;
  EscreverEvento(e, pedido, nullptr);
}

void EscreverEvento(Escrita& e, const PedidoEvento& pedido, EventoGerado* gerado) {
  std::string& s = e.Saida();
  // Drawn before anything is written, so that the event, its signature and the return share one
  // Id, date and protocol. The signature makes its own draws later; the return makes none.
  const Evento ev = SortearEvento(e, pedido);
  const std::string texto = TextoDoEvento(pedido);
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"";
  s += kNamespaceNFe;
  s += "\" versao=\"1.00\"><evento xmlns=\"";
  s += kNamespaceNFe;
  s += "\" versao=\"1.00\"><infEvento Id=\"";
  s += ev.Id;
  s += "\">";
  e.Campo("cOrgao", ev.Uf);
  e.Campo("tpAmb", "1");
  e.Campo("CNPJ", ev.Cnpj);
  e.Campo("chNFe", pedido.Chave);
  e.DataHora("dhEvento", ev.Quando);
  e.Campo("tpEvento", ev.Tipo);
  e.Numero("nSeqEvento", static_cast<std::uint64_t>(pedido.Sequencia));
  e.Campo("verEvento", "1.00");
  EscreverDetEvento(e, ev, pedido, texto);
  s += "</infEvento>";
  // Must receive the same Id written on infEvento above, as the signature's Reference points to
  // it.
  e.Assinatura(ev.Id);
  s += "</evento>";
  EscreverRetEvento(e, ev, pedido, false, gerado);
  s += "</procEventoNFe>";
  if (gerado) {
    // One row with the event's own description, date and text.
    gerado->Descricao = EspecieDe(pedido.Tipo).Descricao;
    // These assignments must follow EscreverRetEvento, which fills the same fields with the
    // return's registration date and empty texts. Situacao, Protocolo, Registrado and Cancela stay
    // as it left them.
    gerado->Data = TextoDataHora(ev.Quando);
    gerado->Texto = texto;
    gerado->ChaveSubstituta =
        pedido.Tipo == TipoEvento::CancelamentoPorSubstituicao ? pedido.ChaveSubstituta : "";
  }
}

// Two independent choices make up the forms: an XML declaration for Avulso and LoteAvulso, and a
// retEnvEvento around the return for LoteAvulso and LoteAnexo. A form outside these three gives
// the bare retEvento, to go inside another document.
void EscreverRetorno(Escrita& e, const PedidoEvento& pedido, FormaRetorno forma, bool rejeitado,
                     EventoGerado* gerado) {
  std::string& s = e.Saida();
  // Drawn before the batch number, so from the same state an event gets the same date and protocol
  // in every form; the batch forms then make one draw more.
  const Evento ev = SortearEvento(e, pedido);
  const bool documento = forma == FormaRetorno::Avulso || forma == FormaRetorno::LoteAvulso;
  const bool lote = forma == FormaRetorno::LoteAvulso || forma == FormaRetorno::LoteAnexo;
  if (documento) s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if (lote) {
    s += "<retEnvEvento versao=\"1.00\" xmlns=\"";
    s += kNamespaceNFe;
    s += "\">";
    e.Numero("idLote", static_cast<std::uint64_t>(e.Entre(1, 999999999999999)));
    e.Campo("tpAmb", "1");
    e.Campo("verAplic", "SVRS202401251654");
    e.Campo("cOrgao", ev.Uf);
    e.Campo("cStat", "128");
    e.Campo("xMotivo", "Lote de Evento Processado");
  }
  // The buffer may already hold other text, so the start of the return is kept for the replacement
  // below.
  const std::size_t inicio = s.size();
  EscreverRetEvento(e, ev, pedido, rejeitado, gerado);
  if (forma == FormaRetorno::Avulso) {
    // The return as the document's root declares the namespace itself.
    std::string raiz = "<retEvento xmlns=\"";
    raiz += kNamespaceNFe;
    raiz += "\" ";
    // Swaps the opening "<retEvento " for one with xmlns, leaving the versao attribute after it.
    // This relies on EscreverRetEvento starting with exactly those characters. In a batch the
    // return inherits the namespace from retEnvEvento instead.
    s.replace(inicio, std::string_view("<retEvento ").size(), raiz);
  }
  if (lote) s += "</retEnvEvento>";
}

}  // namespace tavolux::gerador
