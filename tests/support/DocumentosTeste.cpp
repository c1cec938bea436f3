/*
 * Builds NF-e notes and events as XML text by joining fixed fragments with the caller's values,
 * and builds the record expected from such a note. NotaTeste and RegistroTeste are two views of
 * the same options and repeat the same fixed values, so a change to one must be made in the other.
 * The event builders stand apart from the notes and are tied to them by the key alone. A
 * RetornoTeste made without raiz can be placed in Anexos, inside a note's nfeProc.
 */
#include "support/DocumentosTeste.h"

namespace tavolux::testes {

// Values go in without escaping, so they must already be valid XML text; that is also what lets
// TotaisReforma and Anexos hold whole elements. The fixed totals from vICMSUFDest to vOutro run
// from 1.00 to 16.00 apart from vProd, so two swapped fields show up in a comparison.
std::string NotaTeste(const OpcoesNotaTeste& o) {
  const std::string nfe =
      "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
      "<infNFe Id=\"NFe" +
      o.Chave +
      "\" versao=\"4.00\">"
      "<ide><cUF>35</cUF><mod>55</mod><serie>1</serie><nNF>" +
      o.NumNF +
      "</nNF>"
      "<dhEmi>2024-01-15T10:30:00-03:00</dhEmi></ide>"
      "<emit><CNPJ>12345678000195</CNPJ><xNome>Comércio Ação Ltda</xNome>"
      "<enderEmit><UF>SP</UF></enderEmit></emit>"
      "<det nItem=\"1\"><prod><cProd>1</cProd><CFOP>5102</CFOP><vProd>100.00</vProd></prod>"
      "<imposto>"
      "<ICMS><" +
      o.GrupoICMS + "><orig>0</orig><CST>" + o.CSTICMS + "</CST></" + o.GrupoICMS +
      ">"
      "</ICMS><PIS><PISOutr><CST>99</CST></PISOutr></PIS></imposto></det>"
      "<total><ICMSTot><vBC>100.00</vBC><vICMS>" +
      o.VICMS +
      "</vICMS><vICMSDeson>0.00</vICMSDeson>"
      "<vICMSUFDest>1.00</vICMSUFDest><vICMSUFRemet>2.00</vICMSUFRemet><vFCP>3.00</vFCP>"
      "<vBCST>4.00</vBCST><vST>5.00</vST><vFCPST>6.00</vFCPST><vFCPSTRet>7.00</vFCPSTRet>"
      "<vProd>100.00</vProd><vFrete>8.00</vFrete><vSeg>9.00</vSeg><vDesc>10.00</vDesc>"
      "<vII>11.00</vII><vIPI>12.00</vIPI><vIPIDevol>13.00</vIPIDevol><vPIS>14.00</vPIS>"
      "<vCOFINS>15.00</vCOFINS><vOutro>16.00</vOutro><vNF>" +
      o.VNF + "</vNF></ICMSTot>" + o.TotaisReforma +
      "</total>"
      "</infNFe>"
      "<Signature "
      "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>QUJD</SignatureValue>"
      "</Signature></NFe>";
  if (o.Motivo.empty()) return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe;
  // The key is written both in the note's Id and in chNFe, so the two agree. cStat stays 100
  // whatever Motivo says.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
         nfe + "<protNFe versao=\"4.00\"><infProt><chNFe>" + o.Chave +
         "</chNFe><cStat>100</cStat>"
         "<xMotivo>" +
         o.Motivo + "</xMotivo></infProt></protNFe>" + o.Anexos + "</nfeProc>";
}

std::string ChaveDaNota(int n) {
  const std::string numero = std::to_string(n);
  // A prefix of 30 digits plus the number padded to 14 makes 44: note 1 ends in thirteen zeros and
  // a 1. An int has at most ten digits, so the padding count cannot go below zero. The tail is the
  // number alone, with no check digit worked out.
  return "352401123456780001955500100000" + std::string(14 - numero.size(), '0') + numero;
}

std::string DocumentoDaNota(int n, const std::string& vnf, const std::string& motivo) {
  OpcoesNotaTeste o;
  o.Chave = ChaveDaNota(n);
  o.NumNF = std::to_string(n);
  o.VNF = vnf;
  o.Motivo = motivo;
  return NotaTeste(o);
}

NotaFiscal RegistroTeste(const OpcoesNotaTeste& o) {
  // For a group outside this list the record holds "99", the CST that NotaTeste writes under
  // PISOutr, and CSTICMS is ignored: ICMS10 with CSTICMS "10" still expects "99".
  const bool grupo_com_cst = o.GrupoICMS == "ICMS00" || o.GrupoICMS == "ICMS40" ||
                             o.GrupoICMS == "ICMS41" || o.GrupoICMS == "ICMS60" ||
                             o.GrupoICMS == "ICMS70";
  // The facts in their table's order; any fact after these is empty.
  NotaFiscal n;
  // Purely positional: a value added or moved here shifts the meaning of all those after it. From
  // "1.00" on, the order is that of the totals in NotaTeste.
  n.Valores = {o.NumNF,
               "Comércio Ação Ltda",
               "55",
               "1",
               "2024-01-15T10:30:00-03:00",
               "SP",
               grupo_com_cst ? o.CSTICMS : "99",
               o.Chave,
               "100.00",
               o.VICMS,
               "0.00",
               "1.00",
               "2.00",
               "3.00",
               "4.00",
               "5.00",
               "6.00",
               "7.00",
               "100.00",
               "8.00",
               "9.00",
               "10.00",
               "11.00",
               "12.00",
               "13.00",
               "14.00",
               "15.00",
               "16.00",
               o.VNF};
  // Read with the items only: the issuer's CNPJ.
  n[campo::CNPJEmitente] = "12345678000195";
  return n;
}

// The empty cstat has to be passed: left out, the default of "135" would add an answer to the
// event.
std::string CancelamentoTeste(const std::string& chave) { return EventoTeste(chave, "110111", ""); }

std::string EventoTeste(const std::string& chave, const std::string& tipo,
                        const std::string& cstat) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
      "<evento versao=\"1.00\"><infEvento Id=\"ID" +
      tipo + chave +
      "01\">"
      "<cOrgao>35</cOrgao><chNFe>" +
      chave + "</chNFe><tpEvento>" + tipo +
      "</tpEvento>"
      "<detEvento versao=\"1.00\"><descEvento>Evento</descEvento></detEvento>"
      "</infEvento></evento>";
  // The answer repeats the event's own key and type, and its xMotivo is the same for every cstat.
  if (!cstat.empty()) {
    xml += "<retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><cStat>" + cstat +
           "</cStat><xMotivo>Resultado</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>" + tipo +
           "</tpEvento></infEvento></retEvento>";
  }
  return xml + "</procEventoNFe>";
}

std::string RetornoTeste(const std::string& chave, const std::string& tipo,
                         const std::string& cstat, bool raiz) {
  // Inside another document the element takes the default namespace of its parent, and an XML
  // declaration there would make the text malformed; both are written only for a root.
  const std::string xmlns = raiz ? " xmlns=\"http://www.portalfiscal.inf.br/nfe\"" : "";
  // Only "135" gets the text of a registered event; every other code gets the rejection text. The
  // xEvento text does not follow `tipo`.
  return std::string(raiz ? "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" : "") + "<retEvento" +
         xmlns + " versao=\"1.00\"><infEvento><tpAmb>1</tpAmb><cOrgao>35</cOrgao><cStat>" + cstat +
         "</cStat><xMotivo>" +
         (cstat == "135" ? "Evento registrado e vinculado a NF-e"
                         : "Rejeição: Duplicidade de evento") +
         "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>" + tipo +
         "</tpEvento><xEvento>Cancelamento registrado</xEvento><nSeqEvento>1</nSeqEvento>"
         "<dhRegEvento>2024-01-16T09:00:00-03:00</dhRegEvento><nProt>135240000000001</nProt>"
         "</infEvento></retEvento>";
}

}  // namespace tavolux::testes
