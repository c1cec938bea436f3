// The groups that close a generated note's infNFe (infAdic, infRespTec) and
// the NFC-e's infNFeSupl.
#include <cstdint>
#include <string>

#include "gerador/Nota.h"

namespace tavolux::gerador {
namespace {

// Appends "https://www.sefaz.sp.gov.br/nfce/" for an issuer in SP.
void AnexarSefaz(std::string& s, const Emitente& emit) {
  s += "https://www.sefaz.";
  // Adding 'a' - 'A' lowers the letter, so "SP" becomes "sp"; this holds for two upper-case ASCII
  // letters only.
  s += static_cast<char>(emit.Uf[0] - 'A' + 'a');
  s += static_cast<char>(emit.Uf[1] - 'A' + 'a');
  s += ".gov.br/nfce/";
}

}  // namespace

// The infCpl text goes straight into the buffer between Abrir and Fechar, so it is not escaped and
// its literals must not hold &, < or >. The order number is the one draw made here.
void EscreverInformacoes(Escrita& e, const Nota& nota, const Totais& t) {
  std::string& s = e.Saida();
  e.Abrir("infAdic");
  e.Abrir("infCpl");
  if (nota.Emit->Crt == 1) {
    s += "Documento emitido por ME ou EPP optante pelo Simples Nacional. Não gera direito a "
         "crédito fiscal de IPI. ";
  }
  s += "Tributos aproximados: R$ ";
  AnexarCentesimos(s, t.vTotTrib);
  s += " (Fonte: IBPT). Pedido nº ";
  AnexarInteiro(s, static_cast<std::uint64_t>(e.Entre(10000, 99999)));
  s += '.';
  e.Fechar("infCpl");
  e.Fechar("infAdic");
  const ResponsavelTecnico& responsavel = ResponsavelTecnicoPadrao();
  e.Abrir("infRespTec");
  e.Campo("CNPJ", responsavel.Cnpj);
  e.Campo("xContato", responsavel.Contato);
  e.Campo("email", responsavel.Email);
  e.Campo("fone", responsavel.Fone);
  e.Fechar("infRespTec");
}

void EscreverSupl(Escrita& e, const Nota& nota) {
  std::string& s = e.Saida();
  // Inside CDATA nothing is escaped: the key goes in as it stands and must not contain "]]>".
  s += "<infNFeSupl><qrCode><![CDATA[";
  AnexarSefaz(s, *nota.Emit);
  s += "qrcode?p=";
  s += nota.Chave;
  s += "|2|1|1|";
  // Forty digits take three draws, used for 16, 16 and 8 digits.
  e.Hex(40);
  s += "]]></qrCode><urlChave>";
  AnexarSefaz(s, *nota.Emit);
  s += "consulta</urlChave></infNFeSupl>";
}

}  // namespace tavolux::gerador
