#include "support/DocumentosTeste.h"

namespace tavolux::testes {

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
      "<det nItem=\"1\"><prod><cProd>1</cProd></prod><imposto>"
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
      o.VNF +
      "</vNF></ICMSTot></total>"
      "</infNFe>"
      "<Signature "
      "xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignatureValue>QUJD</SignatureValue>"
      "</Signature></NFe>";
  if (o.Motivo.empty()) return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nfe;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">" +
         nfe + "<protNFe versao=\"4.00\"><infProt><chNFe>" + o.Chave +
         "</chNFe><cStat>100</cStat>"
         "<xMotivo>" +
         o.Motivo + "</xMotivo></infProt></protNFe></nfeProc>";
}

std::string CancelamentoTeste(const std::string& chave) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">"
         "<evento versao=\"1.00\"><infEvento Id=\"ID110111" +
         chave +
         "01\">"
         "<cOrgao>35</cOrgao><chNFe>" +
         chave +
         "</chNFe><tpEvento>110111</tpEvento>"
         "<detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento></detEvento>"
         "</infEvento></evento></procEventoNFe>";
}

}  // namespace tavolux::testes
