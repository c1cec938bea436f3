#include "nfe/LeitorNFe.h"

#include <array>
#include <exception>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "comum/Erro.h"

namespace tavolux {

namespace {

char MinusculaAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where `minusculo` (ASCII lower case) first occurs in `texto` with letters
// of any case; npos when it does not. Letters outside ASCII never take part
// in `minusculo`, so comparing ASCII lower case is comparing without regard
// to case.
std::size_t AcharSemCaixa(std::string_view texto, std::string_view minusculo) {
  for (std::size_t i = 0; i + minusculo.size() <= texto.size(); ++i) {
    std::size_t k = 0;
    while (k < minusculo.size() && MinusculaAscii(texto[i + k]) == minusculo[k]) ++k;
    if (k == minusculo.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace

std::string LeitorNFe::ObterChaveAcesso() const {
  const auto posicao = AcharSemCaixa(InfNFeId, "nfe");
  if (posicao == std::string::npos) return InfNFeId;
  std::string chave;
  chave.reserve(InfNFeId.size() - 3);
  chave.append(InfNFeId, 0, posicao).append(InfNFeId, posicao + 3);
  return chave;
}

DocumentoLido LeitorNFe::LerXML() {
  const LeituraNFe leitura = Ler();
  if (leitura.SemDocumento) {
    mensagens_.Mensagem("Erro: XML não carregado corretamente.");
    return DocumentoLido::Ignorado;
  }
  Registrar(leitura);
  return leitura.Tipo;
}

LeituraNFe LeitorNFe::Ler() {
  LeituraNFe leitura;
  if (!XMLLeitor || !XMLLeitor->Raiz()) {
    leitura.SemDocumento = true;
    return leitura;
  }
  xml::ElementoXML raiz = XMLLeitor->Raiz();
  raiz.DefinirAtributo("xmlns", kNamespaceNFe);

  // The note's info element: the infNFe of an NFe under the root (signed or
  // not, whatever else the NFe holds), or an infNFe directly under the root.
  // An infNFe under the root with exactly 2 or 3 child nodes is taken for a
  // wrapper and replaced by its own infNFe child.
  xml::ElementoXML nfe = raiz.LocalizarNoNamespace("NFe", kNamespaceNFe);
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

  if (LocalXML) {
    LerNota(leitura);
  } else {
    LerEvento(leitura);
  }
  return leitura;
}

namespace {

// The ICMSTot element behind each total of the note record.
struct TotalNota {
  const char* Elemento;
  std::string NotaFiscal::*Campo;
};

constexpr TotalNota kTotaisICMSTot[] = {
    {"vBC", &NotaFiscal::BaseCalculo},
    {"vICMS", &NotaFiscal::ValorIcms},
    {"vICMSDeson", &NotaFiscal::ValorIcmsDesonerado},
    {"vICMSUFDest", &NotaFiscal::ValorIcmsUfDest},
    {"vICMSUFRemet", &NotaFiscal::ValorIcmsUFet},
    {"vFCP", &NotaFiscal::ValorFundoPO},
    {"vBCST", &NotaFiscal::ValorBCIcmsST},
    {"vST", &NotaFiscal::ValorTotIcmsST},
    {"vFCPST", &NotaFiscal::ValorFCPST},
    {"vFCPSTRet", &NotaFiscal::ValorFCPSTRet},
    {"vProd", &NotaFiscal::ValorProduto},
    {"vFrete", &NotaFiscal::ValorTotFrete},
    {"vSeg", &NotaFiscal::ValorTotSeguro},
    {"vDesc", &NotaFiscal::ValorTotDesc},
    {"vII", &NotaFiscal::ValorII},
    {"vIPI", &NotaFiscal::ValorTotIpi},
    {"vIPIDevol", &NotaFiscal::ValorTotIpiDevol},
    {"vPIS", &NotaFiscal::ValorTotPis},
    {"vCOFINS", &NotaFiscal::ValorTotConfins},
    {"vOutro", &NotaFiscal::ValorTotOutros},
    {"vNF", &NotaFiscal::ValorTotNF},
};

// The names of the totals' elements, looked up together.
constexpr auto kElementosTotais = [] {
  std::array<std::string_view, std::size(kTotaisICMSTot)> nomes{};
  for (std::size_t i = 0; i < nomes.size(); ++i) nomes[i] = kTotaisICMSTot[i].Elemento;
  return nomes;
}();

// `texto` is one of `aceitos`.
bool UmDos(const std::string& texto, std::initializer_list<const char*> aceitos) {
  for (const char* aceito : aceitos) {
    if (texto == aceito) return true;
  }
  return false;
}

}  // namespace

void LeitorNFe::LerNota(LeituraNFe& leitura) {
  Denegado = XMLLeitor->Raiz().ChildNode("protNFe").ChildNode("infProt");
  const auto id = LocalXML.Atributo("Id");
  if (!id) {
    throw Erro(XMLLeitor->Origem() + " traz uma nota fiscal sem o atributo Id no elemento " +
               LocalXML.Nome() + "; a nota não foi gravada.");
  }
  InfNFeId = *id;

  // Children of one element are looked up together: one pass over them.
  static constexpr std::array<std::string_view, 4> kFilhosInfNFe = {"ide", "emit", "total", "det"};
  auto [ide, emit, total, det] = LocalXML.ChildNodes(kFilhosInfNFe);
  LocalXMLide = ide;
  LocalXMLemit = emit;
  LocalICMSTot = total.ChildNode("ICMSTot");
  xml::ElementoXML imposto = det.ChildNode("imposto");
  LocalDetItemICMS = imposto.ChildNode("ICMS");
  LocalDetItemPIS = imposto.ChildNode("PIS").ChildNode("PISOutr");
  LocalDetItemICMS00 = LocalDetItemICMS.Localizar("ICMS00");
  LocalDetItemICMS40 = LocalDetItemICMS.Localizar("ICMS40");
  LocalDetItemICMS41 = LocalDetItemICMS.Localizar("ICMS41");
  LocalDetItemICMS60 = LocalDetItemICMS.Localizar("ICMS60");
  LocalDetItemICMS70 = LocalDetItemICMS.Localizar("ICMS70");
  EscolherCST();

  static constexpr std::array<std::string_view, 4> kFilhosIde = {"nNF", "mod", "serie", "dhEmi"};
  const auto [nNF, mod, serie, dhEmi] = LocalXMLide.ChildNodes(kFilhosIde);
  NumNFXML = nNF;
  ModeloXML = mod;
  SerieXML = serie;
  DataEmissao = dhEmi;
  static constexpr std::array<std::string_view, 2> kFilhosEmit = {"xNome", "enderEmit"};
  auto [xNome, enderEmit] = LocalXMLemit.ChildNodes(kFilhosEmit);
  NomeEmpresa = xNome;
  UFXML = enderEmit.ChildNode("UF");

  // Every text is taken before the insert, so an element that is not plain
  // text stops the document with nothing stored.
  NotaFiscal& nota = leitura.Nota;
  nota.NUMNF = NumNFXML.Texto();
  nota.NomeEmpresa = NomeEmpresa.Texto();
  nota.ModeloXML = ModeloXML.Texto();
  nota.SerieXml = SerieXML.Texto();
  nota.DataEmissao = DataEmissao.Texto();
  nota.UFXml = UFXML.Texto();
  nota.CSTXML = CSTNode.Texto();
  nota.ChaveXml = ObterChaveAcesso();
  const auto totais = LocalICMSTot.ChildNodes(kElementosTotais);
  for (std::size_t i = 0; i < totais.size(); ++i) {
    nota.*kTotaisICMSTot[i].Campo = totais[i].Texto();
  }
  leitura.Tipo = DocumentoLido::Nota;

  // The reason is looked at once the note is stored: a reason that is not
  // plain text leaves the note stored, unmarked.
  MotivoDenegado = Denegado.ChildNode("xMotivo");
  try {
    leitura.Denegada = AcharSemCaixa(MotivoDenegado.Texto(), "denegado") != std::string::npos;
  } catch (const std::exception& e) {
    leitura.ErroAposGravar = e.what();
  }
}

void LeitorNFe::LerEvento(LeituraNFe& leitura) {
  // Only a cancellation the authority registered takes a note off the
  // authorised sheet: event 110111 (cancellation) or 110112 (cancellation
  // by substitution) naming a key, and, when the document carries the
  // authority's answer, one of the results that register an event. A
  // correction letter, a recipient's manifestation, a rejected request or a
  // document that is no event at all is none of the run's business.
  // Absent elements read as empty text.
  const xml::ElementoXML raiz = XMLLeitor->Raiz();
  const xml::ElementoXML infEvento = raiz.Localizar("evento").Localizar("infEvento");
  if (!UmDos(infEvento.Localizar("tpEvento").Texto(), {"110111", "110112"})) return;
  ChaveNFCancelada = infEvento.Localizar("chNFe");
  const std::string chave = ChaveNFCancelada.Texto();
  if (chave.empty()) return;
  const xml::ElementoXML resultado =
      raiz.Localizar("retEvento").Localizar("infEvento").Localizar("cStat");
  if (resultado && !UmDos(resultado.Texto(), {"135", "136", "155"})) return;
  leitura.Tipo = DocumentoLido::Cancelamento;
  leitura.ChaveCancelada = chave;
}

void LeitorNFe::Registrar(const LeituraNFe& leitura) {
  switch (leitura.Tipo) {
    case DocumentoLido::Nota:
      banco_.GravarNotaAutorizada(leitura.Nota);
      if (!leitura.ErroAposGravar.empty()) throw Erro(leitura.ErroAposGravar);
      if (leitura.Denegada) banco_.MarcarNotaDenegada(leitura.Nota.ChaveXml);
      banco_.MarcarNotaCancelada(leitura.Nota.ChaveXml);
      return;
    case DocumentoLido::Cancelamento:
      banco_.GravarNotaCancelada(leitura.ChaveCancelada);
      // A cancellation read after its note turns the note's "A" rows into
      // "AC", as the note's own path does for one read before it.
      banco_.MarcarNotaCancelada(leitura.ChaveCancelada);
      return;
    case DocumentoLido::Ignorado:
      return;
  }
}

void LeitorNFe::EscolherCST() {
  // The PIS/PISOutr CST stands unless one of five ICMS groups is present; the
  // first present in this order decides, even when it lacks its own CST.
  CSTNode = LocalDetItemPIS.ChildNode("CST");
  for (xml::ElementoXML* grupo : {&LocalDetItemICMS70, &LocalDetItemICMS00, &LocalDetItemICMS40,
                                  &LocalDetItemICMS41, &LocalDetItemICMS60}) {
    if (*grupo) {
      CSTNode = grupo->ChildNode("CST");
      return;
    }
  }
}

}  // namespace tavolux
