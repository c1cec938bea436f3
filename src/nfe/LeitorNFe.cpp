#include "nfe/LeitorNFe.h"

#include <algorithm>
#include <cctype>

#include "comum/Erro.h"

namespace tavolux {

namespace {

char MinusculaAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string EmMinusculas(std::string texto) {
  std::transform(texto.begin(), texto.end(), texto.begin(), MinusculaAscii);
  return texto;
}

}  // namespace

std::string LeitorNFe::ObterChaveAcesso() const {
  // Letters outside ASCII never take part in "nfe", so comparing ASCII
  // lower case is comparing without regard to case.
  const std::string minusculo = EmMinusculas(InfNFeId);
  const auto posicao = minusculo.find("nfe");
  if (posicao == std::string::npos) return InfNFeId;
  std::string chave = InfNFeId;
  chave.erase(posicao, 3);
  return chave;
}

bool LeitorNFe::LerXML() {
  if (!XMLLeitor || !XMLLeitor->Raiz()) {
    mensagens_.Mensagem("Erro: XML não carregado corretamente.");
    return false;
  }
  ElementoXML raiz = XMLLeitor->Raiz();
  raiz.DefinirAtributo("xmlns", kNamespaceNFe);

  // The note's info element: the infNFe of an NFe under the root (signed or
  // not, whatever else the NFe holds), or an infNFe directly under the root.
  // An infNFe under the root with exactly 2 or 3 child nodes is taken for a
  // wrapper and replaced by its own infNFe child.
  ElementoXML nfe = raiz.LocalizarNoNamespace("NFe", kNamespaceNFe);
  if (nfe) {
    LocalXML = nfe.LocalizarNoNamespace("infNFe", kNamespaceNFe);
  } else {
    LocalXML = raiz.Localizar("infNFe");
    if (LocalXML) {
      const int filhos = LocalXML.QuantidadeFilhos();
      if (filhos == 2 || filhos == 3)
        LocalXML = LocalXML.LocalizarNoNamespace("infNFe", kNamespaceNFe);
    }
  }

  if (!LocalXML) {
    // Any document without a note counts as a cancellation of the key it
    // names (empty when it names none); the event type is not examined.
    ChaveNFCancelada = raiz.ChildNode("evento").ChildNode("infEvento").ChildNode("chNFe");
    banco_.GravarNotaCancelada(ChaveNFCancelada.Texto());
    return false;
  }

  Denegado = raiz.ChildNode("protNFe").ChildNode("infProt");
  const auto id = LocalXML.Atributo("Id");
  if (!id) {
    throw Erro(XMLLeitor->Origem() + " traz uma nota fiscal sem o atributo Id no elemento " +
               LocalXML.Nome() + "; a nota não foi gravada.");
  }
  InfNFeId = *id;

  LocalXMLide = LocalXML.ChildNode("ide");
  LocalXMLemit = LocalXML.ChildNode("emit");
  LocalICMSTot = LocalXML.ChildNode("total").ChildNode("ICMSTot");
  LocalDetItemICMS = LocalXML.ChildNode("det").ChildNode("imposto").ChildNode("ICMS");
  LocalDetItemPIS =
      LocalXML.ChildNode("det").ChildNode("imposto").ChildNode("PIS").ChildNode("PISOutr");
  LocalDetItemICMS00 = LocalDetItemICMS.Localizar("ICMS00");
  LocalDetItemICMS40 = LocalDetItemICMS.Localizar("ICMS40");
  LocalDetItemICMS41 = LocalDetItemICMS.Localizar("ICMS41");
  LocalDetItemICMS60 = LocalDetItemICMS.Localizar("ICMS60");
  LocalDetItemICMS70 = LocalDetItemICMS.Localizar("ICMS70");
  EscolherCST();

  NumNFXML = LocalXMLide.ChildNode("nNF");
  NomeEmpresa = LocalXMLemit.ChildNode("xNome");
  ModeloXML = LocalXMLide.ChildNode("mod");
  SerieXML = LocalXMLide.ChildNode("serie");
  DataEmissao = LocalXMLide.ChildNode("dhEmi");
  UFXML = LocalXMLemit.ChildNode("enderEmit").ChildNode("UF");

  BaseCalculo = LocalICMSTot.ChildNode("vBC");
  ValorICMS = LocalICMSTot.ChildNode("vICMS");
  ValorICMSDesonerado = LocalICMSTot.ChildNode("vICMSDeson");
  ValorICMSUFdest = LocalICMSTot.ChildNode("vICMSUFDest");
  ValorICMSUFret = LocalICMSTot.ChildNode("vICMSUFRemet");
  ValorFundoPO = LocalICMSTot.ChildNode("vFCP");
  ValorBCICMSST = LocalICMSTot.ChildNode("vBCST");
  ValorTotICMSST = LocalICMSTot.ChildNode("vST");
  ValorFCPST = LocalICMSTot.ChildNode("vFCPST");
  ValorFCPSTRet = LocalICMSTot.ChildNode("vFCPSTRet");
  ValorProduto = LocalICMSTot.ChildNode("vProd");
  ValorTotFrete = LocalICMSTot.ChildNode("vFrete");
  ValorTotSeguro = LocalICMSTot.ChildNode("vSeg");
  ValorTotDesc = LocalICMSTot.ChildNode("vDesc");
  ValorII = LocalICMSTot.ChildNode("vII");
  ValorTotIPI = LocalICMSTot.ChildNode("vIPI");
  ValorTotIPIDevol = LocalICMSTot.ChildNode("vIPIDevol");
  ValorTotPIS = LocalICMSTot.ChildNode("vPIS");
  ValorTotConfins = LocalICMSTot.ChildNode("vCOFINS");
  ValorTotOutros = LocalICMSTot.ChildNode("vOutro");
  ValorTotNf = LocalICMSTot.ChildNode("vNF");

  // Every text is taken before the insert, so an element that is not plain
  // text stops the document with nothing stored.
  const NotaFiscal nota = NotaDosSlots();
  banco_.GravarNotaAutorizada(nota);

  MotivoDenegado = Denegado.ChildNode("xMotivo");
  if (EmMinusculas(MotivoDenegado.Texto()).find("denegado") != std::string::npos) {
    banco_.MarcarNotaDenegada(nota.ChaveXml);
  }
  banco_.MarcarNotaCancelada(nota.ChaveXml);
  return true;
}

void LeitorNFe::EscolherCST() {
  // The PIS/PISOutr CST stands unless one of five ICMS groups is present; the
  // first present in this order decides, even when it lacks its own CST.
  CSTNode = LocalDetItemPIS.ChildNode("CST");
  for (ElementoXML* grupo : {&LocalDetItemICMS70, &LocalDetItemICMS00, &LocalDetItemICMS40,
                             &LocalDetItemICMS41, &LocalDetItemICMS60}) {
    if (*grupo) {
      CSTNode = grupo->ChildNode("CST");
      return;
    }
  }
}

NotaFiscal LeitorNFe::NotaDosSlots() const {
  NotaFiscal nota;
  nota.NUMNF = NumNFXML.Texto();
  nota.NomeEmpresa = NomeEmpresa.Texto();
  nota.ModeloXML = ModeloXML.Texto();
  nota.SerieXml = SerieXML.Texto();
  nota.DataEmissao = DataEmissao.Texto();
  nota.UFXml = UFXML.Texto();
  nota.CSTXML = CSTNode.Texto();
  nota.ChaveXml = ObterChaveAcesso();
  nota.BaseCalculo = BaseCalculo.Texto();
  nota.ValorIcms = ValorICMS.Texto();
  nota.ValorIcmsDesonerado = ValorICMSDesonerado.Texto();
  nota.ValorIcmsUfDest = ValorICMSUFdest.Texto();
  nota.ValorIcmsUFet = ValorICMSUFret.Texto();
  nota.ValorFundoPO = ValorFundoPO.Texto();
  nota.ValorBCIcmsST = ValorBCICMSST.Texto();
  nota.ValorTotIcmsST = ValorTotICMSST.Texto();
  nota.ValorFCPST = ValorFCPST.Texto();
  nota.ValorFCPSTRet = ValorFCPSTRet.Texto();
  nota.ValorProduto = ValorProduto.Texto();
  nota.ValorTotFrete = ValorTotFrete.Texto();
  nota.ValorTotSeguro = ValorTotSeguro.Texto();
  nota.ValorTotDesc = ValorTotDesc.Texto();
  nota.ValorII = ValorII.Texto();
  nota.ValorTotIpi = ValorTotIPI.Texto();
  nota.ValorTotIpiDevol = ValorTotIPIDevol.Texto();
  nota.ValorTotPis = ValorTotPIS.Texto();
  nota.ValorTotConfins = ValorTotConfins.Texto();
  nota.ValorTotOutros = ValorTotOutros.Texto();
  nota.ValorTotNF = ValorTotNf.Texto();
  return nota;
}

}  // namespace tavolux
