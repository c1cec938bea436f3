// The authorisation protocol (protNFe) that closes a note's nfeProc:
// authorised (cStat 100) or denied (302).
#include <cstdint>
#include <string>

#include "gerador/Nota.h"

namespace tavolux::gerador {

void EscreverProtNFe(Escrita& e, const Nota& nota) {
  std::string& s = e.Saida();
  const bool denegada = nota.Tipo == TipoDocumento::Denegada;
  const Data& d = nota.Emissao;
  std::string protocolo;
  protocolo += '1';
  protocolo += nota.Emit->CodigoUf;
  AnexarInteiro(protocolo, static_cast<std::uint64_t>(d.Ano % 100), 2);
  AnexarInteiro(protocolo, static_cast<std::uint64_t>(e.Entre(0, 9999999999)), 10);
  s += "<protNFe versao=\"4.00\"><infProt Id=\"ID";
  s += protocolo;
  s += "\">";
  e.Campo("tpAmb", "1");
  e.Campo("verAplic", nota.NFCe ? "NFCe_PL009_V4" : "SVRS202401251654");
  e.Campo("chNFe", nota.Chave);
  // Received up to ten minutes after issue (the issue hour is at most 20).
  const int minutos = d.Minuto + static_cast<int>(e.Entre(0, 9));
  e.DataHora("dhRecbto", Data{d.Ano, d.Mes, d.Dia, d.Hora + minutos / 60, minutos % 60,
                              static_cast<int>(e.Entre(0, 59))});
  e.Campo("nProt", protocolo);
  e.Abrir("digVal");
  e.Base64(20);
  e.Fechar("digVal");
  e.Campo("cStat", denegada ? "302" : "100");
  e.Campo("xMotivo", denegada ? "Uso Denegado : Irregularidade fiscal do destinatario"
                              : "Autorizado o uso da NF-e");
  s += "</infProt></protNFe></nfeProc>";
}

}  // namespace tavolux::gerador
