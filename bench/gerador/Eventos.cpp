// Event documents (procEventoNFe) for a note's key: a cancellation or a
// correction letter, signed, with the authority's answer.
#include <cstdint>
#include <string>
#include <utility>

#include "gerador/Evento.h"

namespace tavolux::gerador {
namespace {

// What is drawn for an event before its text.
struct Evento {
  std::string Uf;    // cOrgao: the issuer's state code
  std::string Cnpj;  // the issuer's
  Data Quando{2024, 1, 0, 0, 0, 0};
  const char* Tipo = "";  // tpEvento
  std::string Id;         // of the event's infEvento
  std::string Protocolo;  // nProt of the registration
};

// True when `chave` holds `n` digits from `inicio`.
bool Digitos(const std::string& chave, std::size_t inicio, std::size_t n) {
  if (chave.size() < inicio + n) return false;
  for (std::size_t i = inicio; i < inicio + n; ++i) {
    if (chave[i] < '0' || chave[i] > '9') return false;
  }
  return true;
}

Evento SortearEvento(Escrita& e, const std::string& chave, bool cancelamento) {
  Evento ev;
  ev.Uf = Digitos(chave, 0, 2) ? chave.substr(0, 2) : "35";
  ev.Cnpj = Digitos(chave, 6, 14) ? chave.substr(6, 14) : "00000000000000";
  Data& d = ev.Quando;
  if (Digitos(chave, 2, 4)) {
    d.Ano = 2000 + std::stoi(chave.substr(2, 2));
    d.Mes = std::stoi(chave.substr(4, 2));
    if (d.Mes < 1 || d.Mes > 12) d.Mes = 1;
  }
  d.Dia = static_cast<int>(e.Entre(1, 28));
  d.Hora = static_cast<int>(e.Entre(8, 21));
  d.Minuto = static_cast<int>(e.Entre(0, 59));
  d.Segundo = static_cast<int>(e.Entre(0, 59));
  ev.Tipo = cancelamento ? "110111" : "110110";
  std::string id = "ID";
  id += ev.Tipo;
  AnexarTexto(id, chave);
  id += "01";
  ev.Id = std::move(id);
  std::string protocolo = "1";
  protocolo += ev.Uf;
  AnexarInteiro(protocolo, static_cast<std::uint64_t>(d.Ano % 100), 2);
  AnexarInteiro(protocolo, static_cast<std::uint64_t>(e.Entre(0, 9999999999)), 10);
  ev.Protocolo = std::move(protocolo);
  return ev;
}

void EscreverDetEvento(Escrita& e, const Evento& ev, bool cancelamento) {
  e.Saida() += "<detEvento versao=\"1.00\">";
  if (cancelamento) {
    e.Campo("descEvento", "Cancelamento");
    e.Campo("nProt", ev.Protocolo);
    e.Campo("xJust", "Cancelamento por erro na digitação das quantidades do pedido");
  } else {
    e.Campo("descEvento", "Carta de Correcao");
    e.Campo("xCorrecao",
            "Correção do endereço de entrega: onde se lê Rua Sete de Setembro, leia-se "
            "Avenida Sete de Setembro.");
    e.Campo("xCondUso",
            "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio "
            "S/N, de 15 de dezembro de 1970 e pode ser utilizada para regularizacao de erro "
            "ocorrido na emissao de documento fiscal, desde que o erro nao esteja relacionado "
            "com: I - as variaveis que determinam o valor do imposto tais como: base de "
            "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da "
            "prestacao; II - a correcao de dados cadastrais que implique mudanca do remetente "
            "ou do destinatario; III - a data de emissao ou de saida.");
  }
  e.Saida() += "</detEvento>";
}

// The authority's answer, registered a second after the event (the seconds
// wrap around without carrying into the minute).
void EscreverRetEvento(Escrita& e, const Evento& ev, const std::string& chave, bool cancelamento) {
  std::string& s = e.Saida();
  s += "<retEvento versao=\"1.00\"><infEvento Id=\"ID";
  s += ev.Protocolo;
  s += "\">";
  e.Campo("tpAmb", "1");
  e.Campo("verAplic", "SVRS202401251654");
  e.Campo("cOrgao", ev.Uf);
  e.Campo("cStat", "135");
  e.Campo("xMotivo", "Evento registrado e vinculado a NF-e");
  e.Campo("chNFe", chave);
  e.Campo("tpEvento", ev.Tipo);
  e.Campo("xEvento", cancelamento ? "Cancelamento registrado" : "Carta de Correção registrada");
  e.Campo("nSeqEvento", "1");
  Data registro = ev.Quando;
  registro.Segundo = (registro.Segundo + 1) % 60;
  e.DataHora("dhRegEvento", registro);
  e.Campo("nProt", ev.Protocolo);
  s += "</infEvento></retEvento>";
}

}  // namespace

void EscreverEvento(Escrita& e, const std::string& chave, bool cancelamento) {
  std::string& s = e.Saida();
  const Evento ev = SortearEvento(e, chave, cancelamento);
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
  e.Campo("chNFe", chave);
  e.DataHora("dhEvento", ev.Quando);
  e.Campo("tpEvento", ev.Tipo);
  e.Campo("nSeqEvento", "1");
  e.Campo("verEvento", "1.00");
  EscreverDetEvento(e, ev, cancelamento);
  s += "</infEvento>";
  e.Assinatura(ev.Id);
  s += "</evento>";
  EscreverRetEvento(e, ev, chave, cancelamento);
  s += "</procEventoNFe>";
}

}  // namespace tavolux::gerador
