// The total group of a generated note (ICMSTot, and the reform's totals of
// a reform note) and the note's value.
#include <cstdint>

#include "gerador/Nota.h"

namespace tavolux::gerador {
namespace {

// Turns the sums gathered in Totais into the total group of the XML and into the texts a reader is
// expected to get back. One table of names and member pointers drives both the ICMSTot elements
// and the answer key, so its order fixes both. The reform's totals are handled by hand, with the
// flags ComIS, ComIBSCBS and ComMono deciding alike which elements are written and which texts are
// filled. The items must be summed and vNF set before these functions run, since they read Totais
// and never change it.
struct CampoTotal {
  const char* Nome;
  std::int64_t Totais::*Valor;
  bool Lido;  // one of the 21 totals a reader takes
};

// In ICMSTot order.
const CampoTotal kCampos[] = {
    {"vBC", &Totais::vBC, true},
    {"vICMS", &Totais::vICMS, true},
    {"vICMSDeson", &Totais::vICMSDeson, true},
    {"vFCPUFDest", &Totais::vFCPUFDest, false},
    {"vICMSUFDest", &Totais::vICMSUFDest, true},
    {"vICMSUFRemet", &Totais::vICMSUFRemet, true},
    {"vFCP", &Totais::vFCP, true},
    {"vBCST", &Totais::vBCST, true},
    {"vST", &Totais::vST, true},
    {"vFCPST", &Totais::vFCPST, true},
    {"vFCPSTRet", &Totais::vFCPSTRet, true},
    {"vProd", &Totais::vProd, true},
    {"vFrete", &Totais::vFrete, true},
    {"vSeg", &Totais::vSeg, true},
    {"vDesc", &Totais::vDesc, true},
    {"vII", &Totais::vII, true},
    {"vIPI", &Totais::vIPI, true},
    {"vIPIDevol", &Totais::vIPIDevol, true},
    {"vPIS", &Totais::vPIS, true},
    {"vCOFINS", &Totais::vCOFINS, true},
    {"vOutro", &Totais::vOutro, true},
    {"vNF", &Totais::vNF, true},
    {"vTotTrib", &Totais::vTotTrib, false},
};

}  // namespace

std::int64_t ValorDaNota(const Totais& t) {
  // In cents: vProd 10000, vDesc 500, vFrete 1200 and vIPI 1000 give 11700. ICMS, PIS and COFINS
  // are not added. vNF itself is not read here, so the result can be stored in it.
  return t.vProd - t.vDesc - t.vICMSDeson + t.vST + t.vFCPST + t.vFrete + t.vSeg + t.vOutro +
         t.vII + t.vIPI + t.vIPIDevol;
}

std::int64_t ValorComReforma(const Totais& t) {
  // Starts from vNF, which must already be set. The monophasic amounts are left out: vNF 100000
  // with vIBSUF 80 and vCBS 720 gives 100800, whatever vIBSMono holds.
  return t.vNF + t.vIS + t.vIBSUF + t.vIBSMun + t.vCBS;
}

namespace {

// ISTot when an item has IS; IBSCBSTot with vBCIBSCBS always, gIBS and gCBS
// when an item has gIBSCBS, gMono when one is monophasic (the amounts this
// generator never writes are zero); vNFTot.
void EscreverTotaisDaReforma(Escrita& e, const Totais& t) {
  if (t.ComIS) {
    e.Abrir("ISTot");
    e.Valor("vIS", t.vIS);
    e.Fechar("ISTot");
  }
  e.Abrir("IBSCBSTot");
  e.Valor("vBCIBSCBS", t.vBCIBSCBS);
  if (t.ComIBSCBS) {
    e.Abrir("gIBS");
    e.Abrir("gIBSUF");
    e.Valor("vDif", 0);
    e.Valor("vDevTrib", 0);
    e.Valor("vIBSUF", t.vIBSUF);
    e.Fechar("gIBSUF");
    e.Abrir("gIBSMun");
    e.Valor("vDif", 0);
    e.Valor("vDevTrib", 0);
    e.Valor("vIBSMun", t.vIBSMun);
    e.Fechar("gIBSMun");
    e.Valor("vIBS", t.vIBSUF + t.vIBSMun);
    e.Valor("vCredPres", 0);
    e.Valor("vCredPresCondSus", 0);
    e.Fechar("gIBS");
    e.Abrir("gCBS");
    e.Valor("vDif", 0);
    e.Valor("vDevTrib", 0);
    e.Valor("vCBS", t.vCBS);
    e.Valor("vCredPres", 0);
    e.Valor("vCredPresCondSus", 0);
    e.Fechar("gCBS");
  }
  if (t.ComMono) {
    e.Abrir("gMono");
    e.Valor("vIBSMono", t.vIBSMono);
    e.Valor("vCBSMono", t.vCBSMono);
    for (const char* retido : {"vIBSMonoReten", "vCBSMonoReten", "vIBSMonoRet", "vCBSMonoRet"}) {
      e.Valor(retido, 0);
    }
    e.Fechar("gMono");
  }
  e.Fechar("IBSCBSTot");
  // Written after IBSCBSTot closes, because vNFTot is its sibling inside total.
  e.Valor("vNFTot", ValorComReforma(t));
}

}  // namespace

void EscreverTotal(Escrita& e, const Nota& nota, const Totais& t) {
  e.Abrir("total");
  e.Abrir("ICMSTot");
  // The pointer to member picks the sum out of t, so a new total needs just a row in kCampos.
  for (const CampoTotal& campo : kCampos) e.Valor(campo.Nome, t.*campo.Valor);
  e.Fechar("ICMSTot");
  if (nota.Reforma) EscreverTotaisDaReforma(e, t);
  e.Fechar("total");
}

std::span<const ColunaReforma, kTotaisReforma> ColunasReforma() {
  // Row i describes Reforma[i] as PreencherReforma fills it, so both must change together. Being
  // static, the array outlives the span returned.
  static const ColunaReforma kColunas[kTotaisReforma] = {
      {"Valor da Base de Cálculo do IBS/CBS", "IBSCBSTot/vBCIBSCBS"},
      {"Valor do IBS da UF", "IBSCBSTot/gIBS/gIBSUF/vIBSUF"},
      {"Valor do IBS do Município", "IBSCBSTot/gIBS/gIBSMun/vIBSMun"},
      {"Valor do IBS", "IBSCBSTot/gIBS/vIBS"},
      {"Valor da CBS", "IBSCBSTot/gCBS/vCBS"},
      {"Valor do IBS Monofásico", "IBSCBSTot/gMono/vIBSMono"},
      {"Valor da CBS Monofásica", "IBSCBSTot/gMono/vCBSMono"},
      {"Valor do Imposto Seletivo", "ISTot/vIS"},
      {"Valor Total da NF com IBS/CBS/IS", "vNFTot"},
  };
  return kColunas;
}

void PreencherReforma(NotaGerada& gerada, const Nota& nota, const Totais& t) {
  gerada.TemReforma = nota.Reforma;
  // Clearing first keeps a reused gerada from showing an earlier note's values. A text left empty
  // means the element is absent, unlike a written zero.
  for (std::string& texto : gerada.Reforma) texto.clear();
  if (!nota.Reforma) return;
  auto& r = gerada.Reforma;
  r[0] = Centesimos(t.vBCIBSCBS);
  if (t.ComIBSCBS) {
    r[1] = Centesimos(t.vIBSUF);
    r[2] = Centesimos(t.vIBSMun);
    r[3] = Centesimos(t.vIBSUF + t.vIBSMun);
    r[4] = Centesimos(t.vCBS);
  }
  if (t.ComMono) {
    r[5] = Centesimos(t.vIBSMono);
    r[6] = Centesimos(t.vCBSMono);
  }
  if (t.ComIS) r[7] = Centesimos(t.vIS);
  r[8] = Centesimos(ValorComReforma(t));
}

void PreencherTotais(NotaGerada& gerada, const Totais& t) {
  // The totals start at index 8 of Campos. The 21 rows marked Lido fill 8 to 28 without gaps,
  // since i advances just for them.
  std::size_t i = 8;
  for (const CampoTotal& campo : kCampos) {
    if (campo.Lido) gerada.Campos[i++] = Centesimos(t.*campo.Valor);
  }
}

}  // namespace tavolux::gerador
