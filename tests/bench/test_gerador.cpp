// Tests of the document generator: it is the source of truth of other tests,
// so its documents are checked here with plain text inspection and pugixml
// only, never with the reader under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "gerador/GeradorNFe.h"
#include "support/Suporte.h"

namespace tavolux {
namespace {

using gerador::GeradorNFe;
using gerador::NotaGerada;
using gerador::TipoDocumento;

// The order is relied on: tests take kTipos[i % 5] to go through the five kinds in turn and
// kTipos[i % 2] to get the two authorised ones alone, the NF-e and the NFC-e. Moving an entry
// changes which documents those loops ask for, and with them the bytes behind the fixed
// fingerprint of 25 notes near the end. Adding one means changing each % 5 as well.
const TipoDocumento kTipos[] = {TipoDocumento::NFeAutorizada, TipoDocumento::NFCeAutorizada,
                                TipoDocumento::NFeSemProtocolo, TipoDocumento::NFeNaoAssinada,
                                TipoDocumento::Denegada};

// Empty when `xml` is well formed (one root, every tag closed in order, the
// five entities only); otherwise what is wrong.
std::string ProblemaDeForma(const std::string& xml) {
  // The names of the elements still open, innermost last, work as a stack: a closing tag must
  // match the top. `raizes` counts the elements opened while the stack is empty, so it tells a
  // missing root from a second one.
  std::vector<std::string> abertas;
  int raizes = 0;
  std::size_t i = 0;
  while (i < xml.size()) {
    if (xml[i] == '&') {
      static const char* const entidades[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
      // Each entity is compared at the position of the ampersand, semicolon included, so a bare
      // "&", an unfinished "&amp" and a numeric reference such as "&#233;" are all reported.
      if (std::none_of(std::begin(entidades), std::end(entidades),
                       [&](const char* e) { return xml.compare(i, std::strlen(e), e) == 0; })) {
        return "entidade desconhecida em " + std::to_string(i);
      }
      // Only the ampersand is stepped over; the rest of the entity then passes as ordinary text.
      // Outside the root this still fails, since the "a" of "amp;" is text where only white space
      // may stand.
      ++i;
      continue;
    }
    if (xml[i] != '<') {
      // Line breaks and blanks may stand before or after the root, other text may not. The cast is
      // needed because isspace is undefined for negative values, which the bytes of accented
      // letters give where char is signed.
      if (abertas.empty() && !std::isspace(static_cast<unsigned char>(xml[i]))) {
        return "texto fora da raiz em " + std::to_string(i);
      }
      ++i;
      continue;
    }
    // This must come before the general tag below: the content of a CDATA section is free to hold
    // "<", ">" and "&", and the general case would end the section at its first ">" and then read
    // the remainder as markup. The 9 is the length of the opening mark.
    if (xml.compare(i, 9, "<![CDATA[") == 0) {
      const auto fim = xml.find("]]>", i);
      if (fim == std::string::npos) return "CDATA sem fim";
      i = fim + 3;
      continue;
    }
    const auto fim = xml.find('>', i);
    if (fim == std::string::npos) return "marca sem fim em " + std::to_string(i);
    // For <det nItem="1"> at i this is det nItem="1", without the brackets. The position moves
    // past the ">" right after, before the cases are told apart, so each path below may simply
    // continue with the loop.
    const std::string marca = xml.substr(i + 1, fim - i - 1);
    i = fim + 1;
    // The XML declaration is neither a root nor something to close, so it leaves both the stack
    // and the count alone.
    if (marca.front() == '?') continue;
    const bool fecha = marca.front() == '/';
    const bool vazia = marca.back() == '/';
    std::string nome = marca.substr(fecha ? 1 : 0);
    // Attributes and the slash of an empty element are cut off: det nItem="1" gives "det" and
    // "IS/" gives "IS". The leading slash of a closing tag was dropped on the line before;
    // otherwise the cut would leave an empty name.
    nome = nome.substr(0, nome.find_first_of(" /"));
    if (fecha) {
      if (abertas.empty() || abertas.back() != nome) return "</" + nome + "> fora de ordem";
      abertas.pop_back();
    } else {
      // The increment runs only when nothing is open, so children never count as roots. For
      // <a></a><b></b> the second opening finds the stack empty again and raises the count to 2,
      // which is the error.
      if (abertas.empty() && ++raizes > 1) return "mais de uma raiz";
      // An empty element closes itself and is not pushed, since no closing tag will come to pop
      // it. A document that is just <a/> therefore ends with one root and an empty stack, and is
      // accepted.
      if (!vazia) abertas.push_back(nome);
    }
  }
  // Reported is the innermost element left open. Past this point the count can only be 0 or 1,
  // because a second root returned earlier.
  if (!abertas.empty()) return "<" + abertas.back() + "> não fechado";
  return raizes == 1 ? "" : "sem raiz";
}

// Text of the first <nome>...</nome> at or after `desde`, or "(ausente)".
std::string Texto(const std::string& xml, const std::string& nome, std::size_t desde = 0) {
  // The search is for the bare tag, so an element written with attributes is not found. A caller
  // may pass the result of a failed find as `desde`: searching from npos finds nothing and gives
  // "(ausente)" too, which then fails the caller's comparison instead of throwing.
  const auto inicio = xml.find("<" + nome + ">", desde);
  if (inicio == std::string::npos) return "(ausente)";
  // The 2 stands for the angle brackets around the name: for <mod>55</mod> at position 0 the
  // content starts at 5 and is 2 characters long. The text comes back as written, with its
  // entities still escaped.
  const auto conteudo = inicio + nome.size() + 2;
  return xml.substr(conteudo, xml.find("</" + nome + ">", conteudo) - conteudo);
}

// Undoes the escaping of a text so it can be compared with the plain one in NotaGerada. "&amp;"
// comes last on purpose: "&amp;lt;" must give "&lt;", and with the ampersand undone first it would
// go on to become "<". The search resumes one past each replacement, so "&amp;amp;" gives "&amp;"
// and is not undone twice.
std::string DesfazerEntidades(std::string s) {
  for (auto [de, para] :
       {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (auto p = s.find(de); p != std::string::npos; p = s.find(de, p + 1)) {
      s.replace(p, std::strlen(de), para);
    }
  }
  return s;
}

// The CST a reader takes from the first item: the first of the groups
// ICMS70, ICMS00, ICMS40, ICMS41, ICMS60 present, else PIS/PISOutr, else "".
std::string CstDoPrimeiroItem(const std::string& xml) {
  // The closing quote and bracket are part of the search, so item 1 is not confused with items 10
  // to 19. The cut at </det> keeps the searches below from reaching a later item.
  const auto inicio = xml.find("<det nItem=\"1\">");
  const std::string det = xml.substr(inicio, xml.find("</det>", inicio) - inicio);
  // Only the inside of <ICMS> is searched for the groups. The item must have that element: without
  // it the start would be npos and substr would throw.
  const std::string icms = det.substr(det.find("<ICMS>"), det.find("</ICMS>") - det.find("<ICMS>"));
  // The order of the list decides, not the order in the document. A group outside the list, such
  // as ICMS10 or ICMSSN102, gives no match and leads on to the PISOutr fallback.
  for (const char* grupo : {"ICMS70", "ICMS00", "ICMS40", "ICMS41", "ICMS60"}) {
    const auto p = icms.find(std::string("<") + grupo + ">");
    if (p != std::string::npos) return Texto(icms, "CST", p);
  }
  const auto pis = det.find("<PISOutr>");
  // Reading starts at the PISOutr group, so a CST of the ICMS or of another tax written earlier in
  // the item is not taken. An item with PISAliq, PISNT or PISQtde and none of the listed ICMS
  // groups gives "".
  return pis == std::string::npos ? "" : Texto(det, "CST", pis);
}

// `texto` as a whole number of 10^-casas ("12.5" with 2 is 1250). Fails the
// test on anything but digits with an optional point and at most `casas`
// decimals (an empty text included).
std::int64_t Escalado(std::string_view texto, int casas) {
  // The digits are gathered as one whole number and the decimals counted apart, which keeps the
  // arithmetic exact where a double would not be. Overflow is not checked: with ten decimals, as
  // used for unit prices, the whole part must stay at or below about 922 million.
  std::int64_t valor = 0;
  int decimais = -1;  // none before the point
  for (const char c : texto) {
    // The point is accepted only while `decimais` is still -1. A second point falls to the last
    // branch, as a sign, a comma or a blank does.
    if (c == '.' && decimais < 0) {
      decimais = 0;
    } else if (c >= '0' && c <= '9') {
      valor = valor * 10 + (c - '0');
      if (decimais >= 0) ++decimais;
    } else {
      // One more than allowed, whatever came before, so that the single test after the loop
      // reports bad characters and too many decimals alike.
      decimais = casas + 1;
      break;
    }
  }
  if (texto.empty() || decimais > casas) {
    // The failure is recorded without stopping the test, so the caller goes on with 0 and may
    // report a second mismatch for the same text.
    ADD_FAILURE() << "\"" << texto << "\" não é um valor com até " << casas << " casas";
    return 0;
  }
  // Fills up the missing decimals: "12.5" with 2 has gathered 125 and one decimal, and one more
  // factor of ten gives 1250. "12" never left -1, is raised to 0 and gets two factors, 1200.
  for (decimais = std::max(decimais, 0); decimais < casas; ++decimais) valor *= 10;
  return valor;
}

// The 21 totals in the order of NotaGerada::Campos from index 8 on: kTotais[i] belongs to Campos[8
// + i], so vBC is field 8, vProd field 18 and vNF field 28. The tests index both with that offset,
// so the order must follow the fields.
const char* const kTotais[] = {
    "vBC", "vICMS",  "vICMSDeson", "vICMSUFDest", "vICMSUFRemet", "vFCP",   "vBCST",
    "vST", "vFCPST", "vFCPSTRet",  "vProd",       "vFrete",       "vSeg",   "vDesc",
    "vII", "vIPI",   "vIPIDevol",  "vPIS",        "vCOFINS",      "vOutro", "vNF"};

// Reads in binary mode so the bytes are compared exactly as they lie on disk. A file that cannot
// be opened gives an empty string and no error.
std::string LerArquivo(const std::filesystem::path& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Names compared as the folder listing orders them: ASCII letters upper-cased,
// then byte by byte.
std::string ChaveDeOrdem(std::string nome) {
  // Upper-casing is done by hand so no locale takes part. The direction matters for the characters
  // between the two cases: "_" sorts before "b" but after "B", so "notab.xml" is listed before
  // "nota_1.xml", the reverse of plain byte order.
  for (char& c : nome) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return nome;
}

// Each call builds a fresh generator and joins 20 notes, four of each kind, with two events for
// the last one's key. Joining them also checks the state carried from one document to the next: a
// single byte that depends on anything but the seed and the calls made would break the first
// comparison.
TEST(GeradorNFe, MesmaSementeMesmosBytesSementeDiferenteOutros) {
  auto sequencia = [](std::uint64_t semente) {
    GeradorNFe g(semente);
    std::string tudo;
    NotaGerada nota;
    for (int i = 0; i < 20; ++i) tudo += g.GerarNota(kTipos[i % 5], &nota);
    tudo += g.GerarCancelamento(nota.Chave) + g.GerarOutroEvento(nota.Chave);
    return tudo;
  };
  EXPECT_EQ(sequencia(42), sequencia(42));
  EXPECT_NE(sequencia(42), sequencia(43));
}

TEST(GeradorNFe, DigitoVerificadorDeChavesReais) {
  // Keys of notes published in NF-e libraries' samples, one for each
  // remainder that matters: 0 and 1 (check digit 0), 2 (9) and 10 (1).
  for (const char* chave : {"33456789075390000123550010000105001230000000",
                            "35101158716523000119550010000000011003000000",
                            "26180812984794000154550010000016871192213339",
                            "43180906929383000163550010000000261000010301",
                            "35120764542918000145554455880976671106213181"}) {
    // The digit is computed from the first 43 characters and compared with the 44th. In the third
    // key the remainder 2 gives 11 - 2 = 9, and in the last two the remainder 10 gives 11 - 10 =
    // 1.
    const std::string texto(chave);
    EXPECT_EQ(gerador::DigitoVerificador(texto.substr(0, 43)), texto[43] - '0') << chave;
  }
}

// Every kind of note, many times: well formed, the right envelope, the key
// built from the note's own fields, and exactly the texts NotaGerada names.
TEST(GeradorNFe, NotasBemFormadasComOQueNotaGeradaDiz) {
  // One generator serves all 300 rounds, 60 of each kind, so the set of keys below can show a
  // repetition between any two notes.
  GeradorNFe g(2024);
  std::set<std::string> csts_vistos, chaves;
  int vazios = 0;
  for (int rodada = 0; rodada < 300; ++rodada) {
    const TipoDocumento tipo = kTipos[rodada % 5];
    NotaGerada nota;
    const std::string xml = g.GerarNota(tipo, &nota);
    SCOPED_TRACE("rodada " + std::to_string(rodada));
    ASSERT_EQ(ProblemaDeForma(xml), "");

    // NFeSemProtocolo is the one kind without the authority's protocol. The same flag decides the
    // root, since a note with a protocol is wrapped in nfeProc and one without stands as a bare
    // NFe.
    const bool protocolo = tipo != TipoDocumento::NFeSemProtocolo;
    const std::string ns = " xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
    // Equal positions mean that the root follows the XML declaration at once, with nothing between
    // them; the 2 is the length of "?>".
    EXPECT_EQ(xml.find(protocolo ? "<nfeProc" + ns : "<NFe" + ns), xml.find("?>") + 2);
    EXPECT_NE(xml.find("<infNFe Id=\"NFe" + nota.Chave + "\" versao=\"4.00\">"), std::string::npos);
    EXPECT_EQ(xml.find("<protNFe") != std::string::npos, protocolo);
    EXPECT_EQ(xml.find("<Signature") != std::string::npos, tipo != TipoDocumento::NFeNaoAssinada);
    // Joined closing and opening tags in one search text check that the siblings are adjacent and
    // in order, not merely present. In the NFC-e the supplement with the QR code stands between
    // infNFe and the signature.
    switch (tipo) {
      case TipoDocumento::NFeAutorizada:
        EXPECT_NE(xml.find("</infNFe><Signature"), std::string::npos);
        EXPECT_NE(xml.find("</Signature></NFe><protNFe"), std::string::npos);
        break;
      case TipoDocumento::NFCeAutorizada:
        EXPECT_NE(xml.find("</infNFe><infNFeSupl><qrCode><![CDATA["), std::string::npos);
        EXPECT_NE(xml.find("</urlChave></infNFeSupl><Signature"), std::string::npos);
        break;
      case TipoDocumento::NFeNaoAssinada:
        EXPECT_NE(xml.find("</infNFe></NFe><protNFe"), std::string::npos);
        break;
      default:
        break;
    }
    if (protocolo) {
      const bool denegada = tipo == TipoDocumento::Denegada;
      // These take the first cStat, xMotivo and chNFe of the document.
      EXPECT_EQ(Texto(xml, "cStat"), denegada ? "302" : "100");
      EXPECT_EQ(Texto(xml, "xMotivo"), denegada
                                           ? "Uso Denegado : Irregularidade fiscal do destinatario"
                                           : "Autorizado o uso da NF-e");
      EXPECT_EQ(Texto(xml, "chNFe"), nota.Chave);
    }

    // The key: 44 digits, its check digit, and the fields it is made of.
    ASSERT_EQ(nota.Chave.size(), 44u);
    // From here the key is taken apart by position: state 0-1, year 2-3, month 4-5, CNPJ 6-19,
    // model 20-21, series 22-24, number 25-33, random code 35-42 and check digit 43. Position 34
    // is not compared with any field.
    EXPECT_TRUE(std::all_of(nota.Chave.begin(), nota.Chave.end(), ::isdigit));
    EXPECT_EQ(gerador::DigitoVerificador(nota.Chave.substr(0, 43)), nota.Chave[43] - '0');
    EXPECT_TRUE(chaves.insert(nota.Chave).second) << "chave repetida " << nota.Chave;
    // Its date gives the year and month of the key: in "2024-01-15T10:30:00-03:00" positions 2-3
    // are "24" and positions 5-6 are "01".
    const std::string dh_emi = Texto(xml, "dhEmi");
    EXPECT_EQ(nota.Chave.substr(0, 2), Texto(xml, "cUF"));
    EXPECT_EQ(nota.Chave.substr(2, 2), dh_emi.substr(2, 2));  // year
    EXPECT_EQ(nota.Chave.substr(4, 2), dh_emi.substr(5, 2));  // month
    // The search starts at <emit> so that the issuer's CNPJ is taken and not one from another
    // group.
    EXPECT_EQ(nota.Chave.substr(6, 14), Texto(xml, "CNPJ", xml.find("<emit>")));
    // The issuer's CNPJ check digits: the same modulo 11, over 12 then 13 digits.
    for (std::size_t n : {12u, 13u}) {
      // With n = 12 the digits at 6 to 17 must give the one at 18; with n = 13 that digit is
      // included and the result must be the one at 19.
      EXPECT_EQ(gerador::DigitoVerificador(nota.Chave.substr(6, n)), nota.Chave[6 + n] - '0');
    }
    EXPECT_EQ(nota.Chave.substr(20, 2), Texto(xml, "mod"));
    // Series and number are compared as integers because the key pads them with zeros: series 1 is
    // "001" in the key and "1" in the document.
    EXPECT_EQ(std::stoi(nota.Chave.substr(22, 3)), std::stoi(Texto(xml, "serie")));
    EXPECT_EQ(std::stoi(nota.Chave.substr(25, 9)), std::stoi(Texto(xml, "nNF")));
    EXPECT_EQ(nota.Chave.substr(35, 8), Texto(xml, "cNF"));
    EXPECT_EQ(nota.Chave.substr(43), Texto(xml, "cDV"));
    // 19 characters of date and time plus 6 of offset.
    EXPECT_EQ(dh_emi.size(), 25u);
    EXPECT_EQ(dh_emi.substr(19), "-03:00");

    // The 29 texts, found where a reader looks for them.
    const auto& c = nota.Campos;
    EXPECT_EQ(c[0], Texto(xml, "nNF"));
    // NotaGerada holds the name as plain text while the document holds it escaped, so a name with
    // "&" matches only after the entities are undone.
    EXPECT_EQ(c[1], DesfazerEntidades(Texto(xml, "xNome", xml.find("<emit>"))));
    EXPECT_EQ(c[2], tipo == TipoDocumento::NFCeAutorizada ? "65" : "55");
    EXPECT_EQ(c[2], Texto(xml, "mod"));
    EXPECT_EQ(c[3], Texto(xml, "serie"));
    EXPECT_EQ(c[4], dh_emi);
    EXPECT_EQ(c[5], Texto(xml, "UF", xml.find("<enderEmit>")));
    EXPECT_EQ(c[6], CstDoPrimeiroItem(xml));
    EXPECT_EQ(c[7], nota.Chave);
    // The items have elements of the same names, vBC or vICMS for instance, and they come earlier
    // in the document. Starting at the totals group keeps the loop from comparing an item's amount
    // with the note's.
    const auto icms_tot = xml.find("<ICMSTot>");
    for (int i = 0; i < 21; ++i)
      EXPECT_EQ(c[8 + i], Texto(xml, kTotais[i], icms_tot)) << kTotais[i];
    csts_vistos.insert(c[6]);
    if (c[6].empty()) ++vazios;
  }
  // The rule's branches all occur: the five groups' CSTs (41 through ICMS40),
  // the PISOutr fallback (49, 99) and the empty CST.
  for (const char* cst : {"00", "40", "41", "50", "60", "70", "49", "99"}) {
    EXPECT_TRUE(csts_vistos.count(cst)) << "CST " << cst << " nunca gerado";
  }
  EXPECT_GT(vazios, 0);
}

// Each ICMSTot amount and the item element it is the sum of, from det.
const std::pair<const char*, const char*> kSomasDosItens[] = {
    {"vBC", "imposto/ICMS/*/vBC"},
    {"vICMS", "imposto/ICMS/*/vICMS"},
    {"vICMSDeson", "imposto/ICMS/*/vICMSDeson"},
    {"vFCPUFDest", "imposto/ICMSUFDest/vFCPUFDest"},
    {"vICMSUFDest", "imposto/ICMSUFDest/vICMSUFDest"},
    {"vICMSUFRemet", "imposto/ICMSUFDest/vICMSUFRemet"},
    {"vFCP", "imposto/ICMS/*/vFCP"},
    {"vBCST", "imposto/ICMS/*/vBCST"},
    {"vST", "imposto/ICMS/*/vICMSST"},
    {"vFCPST", "imposto/ICMS/*/vFCPST"},
    {"vFCPSTRet", "imposto/ICMS/*/vFCPSTRet"},
    {"vProd", "prod/vProd"},
    {"vFrete", "prod/vFrete"},
    {"vSeg", "prod/vSeg"},
    {"vDesc", "prod/vDesc"},
    {"vII", "imposto/II/vII"},
    {"vIPI", "imposto/IPI/IPITrib/vIPI"},
    {"vIPIDevol", "impostoDevol/IPI/vIPIDevol"},
    {"vPIS", "imposto/PIS/*/vPIS"},
    {"vCOFINS", "imposto/COFINS/*/vCOFINS"},
    {"vOutro", "prod/vOutro"},
    {"vTotTrib", "imposto/vTotTrib"},
};

// Groups of an item whose amount is base times rate: group, base, rate
// (four decimals), amount, the last three under the group.
const char* const kAliquotas[][4] = {
    {"imposto/ICMS/*", "vBC", "pICMS", "vICMS"},
    {"imposto/ICMS/*", "vBC", "pFCP", "vFCP"},
    {"imposto/ICMS/*", "vBCFCPST", "pFCPST", "vFCPST"},
    {"imposto/IPI/IPITrib", "vBC", "pIPI", "vIPI"},
    {"imposto/PIS/*", "vBC", "pPIS", "vPIS"},
    {"imposto/COFINS/*", "vBC", "pCOFINS", "vCOFINS"},
    {"imposto/IS", "vBCIS", "pIS", "vIS"},
    {"imposto/IBSCBS/gIBSCBS", "vBC", "gIBSUF/pIBSUF", "gIBSUF/vIBSUF"},
    {"imposto/IBSCBS/gIBSCBS", "vBC", "gIBSMun/pIBSMun", "gIBSMun/vIBSMun"},
    {"imposto/IBSCBS/gIBSCBS", "vBC", "gCBS/pCBS", "gCBS/vCBS"},
};

// Amounts per unit: group, quantity, amount a unit (both four decimals),
// amount.
const char* const kPorQuantidade[][4] = {
    {"imposto/PIS/PISQtde", "qBCProd", "vAliqProd", "vPIS"},
    {"imposto/COFINS/COFINSQtde", "qBCProd", "vAliqProd", "vCOFINS"},
    {"imposto/IBSCBS/gIBSCBSMono/gMonoPadrao", "qBCMono", "adRemIBS", "vIBSMono"},
    {"imposto/IBSCBS/gIBSCBSMono/gMonoPadrao", "qBCMono", "adRemCBS", "vCBSMono"},
};

// Each reform total under infNFe/total, what it is the sum of, from det
// (vNFTot of the items' vItem), and the item group whose presence decides
// the total's ("" for the totals always present).
const char* const kSomasDaReforma[][3] = {
    {"IBSCBSTot/vBCIBSCBS", "imposto/IBSCBS/gIBSCBS/vBC", ""},
    {"IBSCBSTot/gIBS/gIBSUF/vIBSUF", "imposto/IBSCBS/gIBSCBS/gIBSUF/vIBSUF", "gIBSCBS"},
    {"IBSCBSTot/gIBS/gIBSMun/vIBSMun", "imposto/IBSCBS/gIBSCBS/gIBSMun/vIBSMun", "gIBSCBS"},
    {"IBSCBSTot/gIBS/vIBS", "imposto/IBSCBS/gIBSCBS/vIBS", "gIBSCBS"},
    {"IBSCBSTot/gCBS/vCBS", "imposto/IBSCBS/gIBSCBS/gCBS/vCBS", "gIBSCBS"},
    {"IBSCBSTot/gMono/vIBSMono", "imposto/IBSCBS/gIBSCBSMono/vTotIBSMonoItem", "gIBSCBSMono"},
    {"IBSCBSTot/gMono/vCBSMono", "imposto/IBSCBS/gIBSCBSMono/vTotCBSMonoItem", "gIBSCBSMono"},
    {"ISTot/vIS", "imposto/IS/vIS", "IS"},
    {"vNFTot", "vItem", ""},
};

// Sum in hundredths of the texts of the elements `caminho` selects.
std::int64_t Soma(const pugi::xml_node& no, const std::string& caminho) {
  // Nothing selected gives 0, which is what a total must show when no item has the element. An
  // element that is there but empty, or not an amount, fails the test inside Escalado.
  std::int64_t soma = 0;
  for (const auto& x : no.select_nodes(caminho.c_str())) soma += Escalado(x.node().text().get(), 2);
  return soma;
}

// The text of the first element `caminho` selects under `no`, or "".
std::string TextoEm(const pugi::xml_node& no, const std::string& caminho) {
  // In pugixml an empty selection gives a null node whose text is "", so a missing element needs
  // no check here, and it looks the same as an empty one.
  return no.select_node(caminho.c_str()).node().text().get();
}

// Reads one amount that must be there: a missing element gives "", which Escalado reports as a
// failure. Where absence is allowed, the callers take TextoEm first and test it for empty.
std::int64_t Centesimos(const pugi::xml_node& no, const char* nome) {
  return Escalado(TextoEm(no, nome), 2);
}

// What the arithmetic checks saw, so a test can tell they were put to work.
struct Contagem {
  // Holds two sorts of names: the plain ones of kSomasDosItens, such as "vBC", and the paths of
  // kSomasDaReforma, such as "ISTot/vIS". The lists a test checks against it must use the same
  // spelling.
  std::set<std::string> NaoZerados;  // totals not zero in some note
  int PorUnidade = 0;                // items whose vProd was checked
  int VariosItens = 0;               // notes of several items
};

// The arithmetic of one note, read back with pugixml: each item's amount is
// its quantity times its price and each tax its base times its rate (to the
// cent), each total is the sum of the items', vNF and vNFTot follow from
// the totals, and the payments add up to vNF. `cortadas`: the usual items,
// whose goods sold by weight or length have their quantity written cut.
void VerificarContas(const pugi::xml_node& inf, bool cortadas, Contagem& contagem) {
  // The comparison gives 0 or 1, so this adds one for a note with at least two items.
  contagem.VariosItens += inf.select_nodes("det").size() > 1;
  for (const pugi::xml_node det : inf.children("det")) {
    const std::string item = det.attribute("nItem").value();
    const pugi::xml_node prod = det.child("prod");
    // Goods sold by weight or length (KG, M) are left out of the usual
    // items: their qCom is written cut to two decimals while vProd comes from
    // the quantity with four, so they miss by up to a hundredth of the unit
    // price. Mending it would change the bytes of every seed.
    const std::string_view unidade = prod.child_value("uCom");
    if (!cortadas || (unidade != "KG" && unidade != "M")) {
      ++contagem.PorUnidade;
      // Fourteen decimals: the product needs 128 bits. Rounded half up:
      // the difference is in [-0.005, 0.005).
      const __int128 centavo = 1'000'000'000'000;
      // Quantity with 4 decimals times price with 10 gives 14, and a cent is 10^12 of those units.
      // For 2.0000 x 1.2345000000 the product is 246.9 x 10^12; against vProd 2.47, which is 247 x
      // 10^12, the difference is -0.1 x 10^12, a tenth of a cent.
      const __int128 diferenca = __int128{Escalado(prod.child_value("qCom"), 4)} *
                                     Escalado(prod.child_value("vUnCom"), 10) -
                                 Centesimos(prod, "vProd") * centavo;
      // Doubling the difference avoids halving the cent. The lower end is allowed and the upper is
      // not: 1 x 0.125 must give 0.13 (difference -0.005), while 0.12 would leave +0.005 and fail.
      EXPECT_TRUE(2 * diferenca >= -centavo && 2 * diferenca < centavo)
          << "item " << item << ": vProd " << prod.child_value("vProd") << " para "
          << prod.child_value("qCom") << " x " << prod.child_value("vUnCom");
    }
    for (const auto& [grupo, base, aliquota, valor] : kAliquotas) {
      // An item without the group selects nothing and is skipped. Whether the group had to be
      // there is not checked here.
      for (const auto& x : det.select_nodes(grupo)) {
        const pugi::xml_node no = x.node();
        // A group may have a base without this particular rate, as an ICMS group with vBC but no
        // pFCP; then there is no amount to check. Once the rate is there, base and amount must be
        // too, or Escalado fails the test.
        if (TextoEm(no, aliquota).empty()) continue;
        // Base in hundredths times a percentage with four decimals makes 10^6 units to a cent, the
        // division by 100 included: 100.00 at 18.0000 is 10,000 x 180,000 = 1,800,000,000, and
        // vICMS 18.00 is 1,800 x 1,000,000, the same.
        const std::int64_t exato =
            Escalado(TextoEm(no, base), 2) * Escalado(TextoEm(no, aliquota), 4);
        // Less than a whole cent either way, so an amount rounded and one cut to the cent both
        // pass.
        EXPECT_LT(std::abs(exato - Escalado(TextoEm(no, valor), 2) * 1'000'000), 1'000'000)
            << valor << " do item " << item;
      }
    }
    for (const auto& [grupo, quantidade, por_unidade, valor] : kPorQuantidade) {
      for (const auto& x : det.select_nodes(grupo)) {
        const pugi::xml_node no = x.node();
        // Four decimals on each side give 10^8 units to the real, again 10^6 to the cent: 10.0000
        // x 0.0350 is 100,000 x 350 = 35,000,000, which is 0.35. The limit is half a cent, so here
        // the amount must be rounded, not cut.
        const std::int64_t exato =
            Escalado(TextoEm(no, quantidade), 4) * Escalado(TextoEm(no, por_unidade), 4);
        EXPECT_LE(std::abs(exato - Escalado(TextoEm(no, valor), 2) * 1'000'000), 500'000)
            << valor << " do item " << item;
      }
    }
  }

  const pugi::xml_node total = inf.child("total");
  const pugi::xml_node tot = total.child("ICMSTot");
  // The totals by name, in hundredths, kept for the vNF formula below. The names used there must
  // be among those of kSomasDosItens: indexing the map with any other would quietly add an entry
  // of 0.
  std::map<std::string, std::int64_t> v;
  for (const auto& [nome, caminho] : kSomasDosItens) {
    // Centesimos makes every one of these totals compulsory, zero ones included; a note that
    // leaves one out fails here even when no item has the amount.
    v[nome] = Centesimos(tot, nome);
    EXPECT_EQ(v[nome], Soma(inf, std::string("det/") + caminho)) << nome;
    if (v[nome] != 0) contagem.NaoZerados.insert(nome);
  }
  // The waived ICMS is deducted as well: the notes carry no indDeduzDeson.
  const std::int64_t vNF = Centesimos(tot, "vNF");
  // Discount and waived ICMS are taken off, and the substitution tax, its FCP, freight, insurance,
  // other costs, import tax, IPI and returned IPI are added. Ordinary ICMS, PIS and COFINS do not
  // appear, being already within the prices of the goods.
  EXPECT_EQ(vNF, v["vProd"] - v["vDesc"] - v["vICMSDeson"] + v["vST"] + v["vFCPST"] + v["vFrete"] +
                     v["vSeg"] + v["vOutro"] + v["vII"] + v["vIPI"] + v["vIPIDevol"]);

  // The reform's totals: each group present exactly when an item has what
  // it sums, and then the sum; vNFTot is vNF plus the taxes charged apart.
  EXPECT_EQ(!total.child("IBSCBSTot").empty(),
            !inf.select_node("det/imposto/IBSCBS").node().empty());
  // Everything about the reform, vNFTot and ISTot included, is checked only for notes with
  // IBSCBSTot.
  if (total.child("IBSCBSTot")) {
    for (const auto& [caminho, dos_itens, grupo] : kSomasDaReforma) {
      // An empty third column means that the total must always be there. Otherwise the group is
      // looked for at any depth under the items' taxes, since gIBSCBS lies inside IBSCBS while IS
      // is directly under imposto.
      const bool tem =
          grupo[0] == '\0' ||
          !inf.select_node((std::string("det/imposto//") + grupo).c_str()).node().empty();
      const std::string texto = TextoEm(total, caminho);
      // Checked in both directions: a total without an item that feeds it is as wrong as a missing
      // one. A total written as 0.00 counts as present.
      EXPECT_EQ(!texto.empty(), tem) << caminho;
      if (!texto.empty()) {
        EXPECT_EQ(Escalado(texto, 2), Soma(inf, std::string("det/") + dos_itens)) << caminho;
        if (Escalado(texto, 2) != 0) contagem.NaoZerados.insert(caminho);
      }
    }
    // Taken as texts because each of the three may be absent; Centesimos would fail on that, while
    // the sum below counts it as 0.
    const std::string vIS = TextoEm(total, "ISTot/vIS"),
                      vIBS = TextoEm(total, "IBSCBSTot/gIBS/vIBS"),
                      vCBS = TextoEm(total, "IBSCBSTot/gCBS/vCBS");
    // With vNF 100.00, IS 2.50, IBS 0.10 and CBS 0.90, vNFTot must be 103.50. The single-phase
    // amounts of gMono are not part of the sum.
    EXPECT_EQ(Centesimos(total, "vNFTot"), vNF + (vIS.empty() ? 0 : Escalado(vIS, 2)) +
                                               (vIBS.empty() ? 0 : Escalado(vIBS, 2)) +
                                               (vCBS.empty() ? 0 : Escalado(vCBS, 2)));
    // The IBS is the state's part plus the municipality's, and the check is exact because all
    // three are already in cents.
    if (!vIBS.empty()) {
      EXPECT_EQ(Escalado(vIBS, 2), Centesimos(total, "IBSCBSTot/gIBS/gIBSUF/vIBSUF") +
                                       Centesimos(total, "IBSCBSTot/gIBS/gIBSMun/vIBSMun"));
    }
  }

  // Billing is optional, but when it is there both the net amount of the invoice and the sum of
  // its instalments must be vNF to the cent, so the generator has to put any remainder of the
  // division into some instalment.
  if (const pugi::xml_node cobr = inf.child("cobr")) {
    EXPECT_EQ(Centesimos(cobr.child("fat"), "vLiq"), vNF);
    EXPECT_EQ(Soma(cobr, "dup/vDup"), vNF);
  }
  const pugi::xml_node pag = inf.child("pag");
  // Only the first detPag decides.
  if (std::string_view(pag.child("detPag").child_value("tPag")) == "90") {
    EXPECT_EQ(Soma(pag, "detPag/vPag"), 0);  // a return: no payment
  } else {
    // Change is given back, so it is taken off: 60.00 paid with 7.70 of change settles a note of
    // 52.30. Without a vTroco the second sum is 0.
    EXPECT_EQ(Soma(pag, "detPag/vPag") - Soma(pag, "vTroco"), vNF);
  }
}

// The options that change the notes, each with the totals it must make
// non-zero somewhere.
gerador::OpcoesGerador Variadas(int minimo, int maximo, double reforma) {
  // Only these three options are set; the others stay at the defaults of OpcoesGerador, so callers
  // switch on events, returns or the answer key themselves.
  gerador::OpcoesGerador opcoes;
  opcoes.ItensMinimo = minimo;
  opcoes.ItensMaximo = maximo;
  opcoes.Reforma = reforma;
  return opcoes;
}

// The arithmetic of the usual notes and of the varied ones, with and
// without the reform.
TEST(GeradorNFe, ContasDaNotaFecham) {
  // `cortadas` tells VerificarContas to leave out the goods sold by KG or M, and `nao_zerados`
  // lists totals that must occur in that case beyond those of kSomasDosItens, which are required
  // in all three.
  const struct {
    const char* nome;
    gerador::OpcoesGerador opcoes;
    bool cortadas;
    std::vector<std::string> nao_zerados;
  } casos[] = {
      {"usuais", {}, true, {}},
      {"variadas", Variadas(1, 12, 0), false, {}},
      {"reforma",
       Variadas(0, 0, 0.5),
       false,
       {"IBSCBSTot/vBCIBSCBS", "IBSCBSTot/gIBS/gIBSUF/vIBSUF", "IBSCBSTot/gCBS/vCBS",
        "IBSCBSTot/gMono/vIBSMono", "IBSCBSTot/gMono/vCBSMono", "ISTot/vIS", "vNFTot"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    // Generator and counters are new for each case, so one case cannot make up for a total that
    // stays at zero in another.
    GeradorNFe g(31, caso.opcoes);
    Contagem contagem;
    for (int rodada = 0; rodada < 500; ++rodada) {
      SCOPED_TRACE("rodada " + std::to_string(rodada));
      const std::string xml = g.GerarNota(kTipos[rodada % 5]);
      pugi::xml_document doc;
      const pugi::xml_parse_result lido = doc.load_buffer(xml.data(), xml.size());
      ASSERT_TRUE(lido) << lido.description();
      // pugixml compares names as written and knows nothing of namespaces, so the default xmlns
      // does not get in the way. The "//" finds infNFe under either root, NFe or nfeProc.
      const pugi::xml_node inf = doc.select_node("//infNFe").node();
      ASSERT_FALSE(inf.empty());
      VerificarContas(inf, caso.cortadas, contagem);
    }
    // The sums were put to the test: notes of several items, and every total
    // non-zero somewhere.
    EXPECT_GT(contagem.VariosItens, 100);
    // Guards the checks themselves: if the exclusion of KG and M swallowed nearly all items, the
    // comparisons of price and quantity would pass without having tested much.
    EXPECT_GT(contagem.PorUnidade, 500);
    for (const auto& [total, caminho] : kSomasDosItens) {
      EXPECT_TRUE(contagem.NaoZerados.count(total)) << total << " sempre 0";
    }
    for (const std::string& total : caso.nao_zerados) {
      EXPECT_TRUE(contagem.NaoZerados.count(total)) << total << " sempre 0";
    }
  }
}

// Where a reader finds each item column under det.
const std::map<std::string, std::string> kCaminhosDosItens = {
    {"Código", "prod/cProd"},
    {"Descrição", "prod/xProd"},
    {"NCM", "prod/NCM"},
    {"CEST", "prod/CEST"},
    {"CFOP", "prod/CFOP"},
    {"Unidade", "prod/uCom"},
    {"Quantidade", "prod/qCom"},
    {"Valor Unitário", "prod/vUnCom"},
    {"Valor do Produto", "prod/vProd"},
    {"Frete", "prod/vFrete"},
    {"Seguro", "prod/vSeg"},
    {"Desconto", "prod/vDesc"},
    {"Outras Despesas", "prod/vOutro"},
    {"Origem", "imposto/ICMS/*/orig"},
    {"CST/CSOSN do ICMS", "imposto/ICMS/*/CST | imposto/ICMS/*/CSOSN"},
    {"Base de Cálculo do ICMS", "imposto/ICMS/*/vBC"},
    {"Alíquota do ICMS", "imposto/ICMS/*/pICMS"},
    {"Valor do ICMS", "imposto/ICMS/*/vICMS"},
    {"Base de Cálculo do ICMS ST", "imposto/ICMS/*/vBCST"},
    {"Alíquota do ICMS ST", "imposto/ICMS/*/pICMSST"},
    {"Valor do ICMS ST", "imposto/ICMS/*/vICMSST"},
    {"Valor do FCP", "imposto/ICMS/*/vFCP"},
    {"Valor do FCP ST", "imposto/ICMS/*/vFCPST"},
    {"CST do IPI", "imposto/IPI/*/CST"},
    {"Valor do IPI", "imposto/IPI/*/vIPI"},
    {"CST do PIS", "imposto/PIS/*/CST"},
    {"Valor do PIS", "imposto/PIS/*/vPIS"},
    {"CST da COFINS", "imposto/COFINS/*/CST"},
    {"Valor da COFINS", "imposto/COFINS/*/vCOFINS"},
    {"CST do IBS/CBS", "imposto/IBSCBS/CST"},
    {"Classificação Tributária", "imposto/IBSCBS/cClassTrib"},
    {"Base de Cálculo do IBS/CBS", "imposto/IBSCBS/gIBSCBS/vBC"},
    {"Alíquota do IBS da UF", "imposto/IBSCBS/gIBSCBS/gIBSUF/pIBSUF"},
    {"Valor do IBS da UF", "imposto/IBSCBS/gIBSCBS/gIBSUF/vIBSUF"},
    {"Alíquota do IBS do Município", "imposto/IBSCBS/gIBSCBS/gIBSMun/pIBSMun"},
    {"Valor do IBS do Município", "imposto/IBSCBS/gIBSCBS/gIBSMun/vIBSMun"},
    {"Alíquota da CBS", "imposto/IBSCBS/gIBSCBS/gCBS/pCBS"},
    {"Valor da CBS", "imposto/IBSCBS/gIBSCBS/gCBS/vCBS"},
};

// The items, the recipient and the reform totals of NotaGerada are the
// document's texts, for the usual notes and the varied ones; the varied
// ones vary inside one note as a real one does.
TEST(GeradorNFe, ItensEReformaComoNotaGeradaDiz) {
  // 39 columns are the 38 of kCaminhosDosItens plus "Item", which is an attribute of det and is
  // compared apart. Checking first that each header has a path lets the loops below use at(),
  // which would otherwise throw in the middle of a note.
  ASSERT_EQ(gerador::ColunasItem().size(), 39u);
  for (const auto& coluna : gerador::ColunasItem()) {
    if (std::string(coluna.Cabecalho) != "Item") {
      ASSERT_TRUE(kCaminhosDosItens.count(coluna.Cabecalho)) << coluna.Cabecalho;
    }
  }
  std::map<std::string, int> visto;  // what the varied notes showed, and how often
  for (const bool variadas : {false, true}) {
    SCOPED_TRACE(variadas ? "variadas" : "usuais");
    // Both passes use the same seed, but only the second asks for varied items and the reform, and
    // only that one fills `visto`.
    GeradorNFe g(17, variadas ? Variadas(1, 30, 0.5) : gerador::OpcoesGerador{});
    for (int rodada = 0; rodada < 300; ++rodada) {
      SCOPED_TRACE("rodada " + std::to_string(rodada));
      NotaGerada nota;
      const std::string xml = g.GerarNota(kTipos[rodada % 5], &nota);
      pugi::xml_document doc;
      ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
      const pugi::xml_node inf = doc.select_node("//infNFe").node();
      EXPECT_EQ(nota.CnpjEmitente, TextoEm(inf, "emit/CNPJ"));
      // The union takes whichever of CNPJ and CPF the recipient has. If the note names neither,
      // the field must be empty as well.
      EXPECT_EQ(nota.DocumentoDestinatario, TextoEm(inf, "dest/CNPJ | dest/CPF"));
      EXPECT_EQ(nota.Destinatario, TextoEm(inf, "dest/xNome"));
      EXPECT_EQ(nota.UfDestinatario, TextoEm(inf, "dest/enderDest/UF"));
      // No event takes part here, so Cancelada cannot occur: a note is denied or authorised by its
      // own kind alone.
      EXPECT_EQ(nota.SituacaoFinal, kTipos[rodada % 5] == TipoDocumento::Denegada
                                        ? gerador::Situacao::Denegada
                                        : gerador::Situacao::Autorizada);

      const auto dets = inf.select_nodes("det");
      // Must stop the test on a mismatch, because the loop below indexes both lists with the same
      // i.
      ASSERT_EQ(nota.Itens.size(), dets.size());
      std::set<std::string> cfops;
      for (std::size_t i = 0; i < dets.size(); ++i) {
        const pugi::xml_node det = dets[i].node();
        const gerador::ItemGerado& item = nota.Itens[i];
        EXPECT_EQ(item.Item, det.attribute("nItem").value());
        for (const auto& coluna : gerador::ColunasItem()) {
          if (std::string(coluna.Cabecalho) == "Item") continue;
          // `Campo` is a pointer to a member of ItemGerado, so each header, path and field are
          // tied together in one comparison. An element missing from the document must match an
          // empty field.
          EXPECT_EQ(item.*coluna.Campo, TextoEm(det, kCaminhosDosItens.at(coluna.Cabecalho)))
              << coluna.Cabecalho << " do item " << item.Item;
        }
        if (!variadas) continue;
        cfops.insert(item.Cfop);
        // The tag of the ICMS group names the key, for instance "ICMS ICMS20"; these keys must be
        // spelt as in the list after the loops.
        ++visto["ICMS " + std::string(det.select_node("imposto/ICMS/*").node().name())];
        ++visto["pICMS " + item.AliquotaIcms];
        ++visto[det.select_node("imposto/PIS/*").node().name()];
        if (const auto ipi = det.select_node("imposto/IPI/IPITrib | imposto/IPI/IPINT")) {
          ++visto[ipi.node().name()];
        }
        if (det.select_node("imposto/ICMS/*/vBCFCP")) ++visto["vBCFCP"];
        if (!item.ValorFcpSt.empty()) ++visto["vFCPST"];
        // Freight in a later item shows that it is spread over the items and not put on the first
        // alone.
        if (!item.Frete.empty() && item.Item != "1") ++visto["vFrete depois do 1"];
        if (!item.Seguro.empty()) ++visto["vSeg"];
        if (!item.Desconto.empty()) ++visto["vDesc"];
        if (!item.OutrasDespesas.empty()) ++visto["vOutro"];
        visto[item.Cest.empty() ? "sem CEST" : "com CEST"]++;
        // The last two of the four decimals: "1.2345" ends in "45" and counts, "1.2300" does not.
        if (item.Quantidade.substr(item.Quantidade.size() - 2) != "00") ++visto["qCom 4 casas"];
        // The price has ten decimals, so size - 10 is where they start and size - 8 is the third.
        // "3.1234000000" gives "1234" and "34" and counts; "3.1200000000" gives "1200" and "00"
        // and does not, having only two decimals in use.
        if (item.ValorUnitario.substr(item.ValorUnitario.size() - 10, 4) != "0000" &&
            item.ValorUnitario.substr(item.ValorUnitario.size() - 8, 2) != "00") {
          ++visto["vUnCom 4 casas"];
        }
        if (!item.CstIbsCbs.empty()) ++visto["IBSCBS " + item.CstIbsCbs];
        if (det.child("imposto").child("IS")) ++visto["IS"];
      }
      if (cfops.size() >= 3) ++visto["3 CFOP numa nota"];

      const pugi::xml_node total = inf.child("total");
      // A note counts as one of the reform when it has either totals group, so one with the IS
      // alone would qualify.
      EXPECT_EQ(nota.TemReforma, total.child("IBSCBSTot") || total.child("ISTot"));
      for (std::size_t k = 0; k < gerador::kTotaisReforma; ++k) {
        // The answer and the document are compared total by total through the path each column
        // gives. This runs for notes without the reform too, where both sides must be empty.
        EXPECT_EQ(nota.Reforma[k], TextoEm(total, gerador::ColunasReforma()[k].Caminho))
            << gerador::ColunasReforma()[k].Cabecalho;
      }
      if (nota.TemReforma) {
        // Positions 2 and 3 of the key are the year: notes with the reform's groups must be dated
        // 2026.
        EXPECT_EQ(nota.Chave.substr(2, 2), "26");
        if (nota.Reforma[1].empty()) ++visto["IBSCBSTot só com vBCIBSCBS"];
      }
    }
  }
  for (const char* esperado : {"ICMS ICMS00",
                               "ICMS ICMS10",
                               "ICMS ICMS20",
                               "ICMS ICMS40",
                               "ICMS ICMS60",
                               "ICMS ICMS70",
                               "ICMS ICMS90",
                               "ICMS ICMSSN101",
                               "ICMS ICMSSN102",
                               "ICMS ICMSSN500",
                               "ICMS ICMSSN900",
                               "pICMS 7.0000",
                               "pICMS 12.0000",
                               "pICMS 17.0000",
                               "pICMS 18.0000",
                               "pICMS 20.5000",
                               "PISAliq",
                               "PISOutr",
                               "PISNT",
                               "PISQtde",
                               "IPITrib",
                               "IPINT",
                               "vBCFCP",
                               "vFCPST",
                               "vFrete depois do 1",
                               "vSeg",
                               "vDesc",
                               "vOutro",
                               "com CEST",
                               "sem CEST",
                               "qCom 4 casas",
                               "vUnCom 4 casas",
                               "IBSCBS 000",
                               "IBSCBS 400",
                               "IBSCBS 410",
                               "IBSCBS 620",
                               "IS",
                               "3 CFOP numa nota",
                               "IBSCBSTot só com vBCIBSCBS"}) {
    // Indexing the map adds a missing key with 0, so a variety that never came up fails here by
    // its name and not with an exception.
    EXPECT_GT(visto[esperado], 0) << esperado << " nunca gerado";
  }
}

// --itens MIN-MAX: every note's count of items lies in the range, both ends
// reached, up to the layout's 990.
TEST(GeradorNFe, QuantidadeDeItensNaFaixaPedida) {
  for (const auto& [minimo, maximo] : {std::pair{5, 5}, {1, 3}, {990, 990}}) {
    SCOPED_TRACE(std::to_string(minimo) + "-" + std::to_string(maximo));
    GeradorNFe g(8, Variadas(minimo, maximo, 0));
    std::set<std::size_t> contagens;
    // Two notes are enough at 990 items, where the range has a single value and each document is
    // large; the small ranges get 60 so that both ends come up.
    for (int i = 0; i < (maximo > 100 ? 2 : 60); ++i) {
      NotaGerada nota;
      g.GerarNota(kTipos[i % 2], &nota);
      contagens.insert(nota.Itens.size());
    }
    // The set is ordered, so its first and last elements are the smallest and largest counts seen.
    // Comparing both with the limits shows at once that no note left the range and that each end
    // was reached.
    EXPECT_EQ(*contagens.begin(), static_cast<std::size_t>(minimo));
    EXPECT_EQ(*contagens.rbegin(), static_cast<std::size_t>(maximo));
  }
}

// Counts over 2,000 usual notes, two NF-e to each NFC-e, which of the amounts in fields 8 to 28
// were ever other than "0.00". A total that stays at zero everywhere would let a reader that
// ignores it pass the other tests.
TEST(GeradorNFe, TotaisRarosAparecemEmAlgumaNota) {
  GeradorNFe g(7);
  std::set<int> nao_zerados;
  NotaGerada nota;
  for (int i = 0; i < 2000; ++i) {
    g.GerarNota(i % 3 ? TipoDocumento::NFeAutorizada : TipoDocumento::NFCeAutorizada, &nota);
    for (int k = 8; k < 29; ++k) {
      if (nota.Campos[k] != "0.00") nao_zerados.insert(k);
    }
  }
  for (int k = 8; k < 29; ++k) EXPECT_TRUE(nao_zerados.count(k)) << kTotais[k - 8] << " sempre 0";
}

// Keeps single-item notes between 4,500 and 7,500 bytes, so that measurements on generated folders
// say something about real ones. Only the two authorised kinds are taken, since a note without
// protocol or signature is shorter by that part.
TEST(GeradorNFe, NotaDeUmItemTemTamanhoDeDocumentoReal) {
  GeradorNFe g(99);
  int um_item = 0;
  for (int i = 0; i < 200; ++i) {
    const std::string xml = g.GerarNota(kTipos[i % 2]);
    // Any note with a second item is passed over; the count after the loop makes sure that enough
    // of the 200 were left to judge.
    if (xml.find("<det nItem=\"2\">") != std::string::npos) continue;
    ++um_item;
    EXPECT_GE(xml.size(), 4500u);
    EXPECT_LE(xml.size(), 7500u);
  }
  EXPECT_GT(um_item, 50);
}

// Checks a cancellation and a correction letter made for the same key: the root, the Id, and the
// key in both halves of the document. The event and the authority's return each have their own
// chNFe, so the searches start at <evento and at <retEvento to tell them apart.
TEST(GeradorNFe, EventosNomeiamAChaveDada) {
  GeradorNFe g(5);
  NotaGerada nota;
  g.GerarNota(TipoDocumento::NFeAutorizada, &nota);
  struct Caso {
    std::string xml;
    const char* tipo;
  } casos[] = {{g.GerarCancelamento(nota.Chave), "110111"},
               {g.GerarOutroEvento(nota.Chave), "110110"}};
  for (const auto& caso : casos) {
    ASSERT_EQ(ProblemaDeForma(caso.xml), "");
    EXPECT_NE(caso.xml.find("?><procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\""),
              std::string::npos);
    // The Id is "ID", the type, the 44 digits of the key and a sequence of two digits, here the
    // first.
    EXPECT_NE(caso.xml.find("<infEvento Id=\"ID" + std::string(caso.tipo) + nota.Chave + "01\">"),
              std::string::npos);
    const auto evento = caso.xml.find("<evento");
    EXPECT_EQ(Texto(caso.xml, "chNFe", evento), nota.Chave);
    EXPECT_EQ(Texto(caso.xml, "tpEvento", evento), caso.tipo);
    // The event comes from the issuer, whose CNPJ is in positions 6 to 19 of the key.
    EXPECT_EQ(Texto(caso.xml, "CNPJ", evento), nota.Chave.substr(6, 14));
    EXPECT_EQ(Texto(caso.xml, "chNFe", caso.xml.find("<retEvento")), nota.Chave);
  }
  // A key that is not one is copied as given (escaped), never cut.
  const std::string estranha = g.GerarCancelamento("12<3");
  EXPECT_EQ(ProblemaDeForma(estranha), "");
  // Texto does not undo entities, so the escaped form is what must be found. The "<" has to be
  // escaped for the document to stay well formed.
  EXPECT_EQ(Texto(estranha, "chNFe"), "12&lt;3");
}

// The types of the tax reform that the PL_010 layout includes from
// DFeTiposBasicos_v1.00.xsd, as the layout publishes them, for the NF-e's
// groups (annotations left out). The corpus holds the layout's other files
// but not this one; a copy there is used instead when it appears.
const char* const kTiposDaReforma = R"xsd(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" elementFormDefault="qualified">
<xs:simpleType name="TStringRTC"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:pattern value="[!-ÿ]{1}[ -ÿ]{0,}[!-ÿ]{1}|[!-ÿ]{1}"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TCST"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:pattern value="\d{3}"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TcClassTrib"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:pattern value="\d{6}"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TcCredPres"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:pattern value="\d{2}"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TDec1104RTC"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:pattern value="0|0\.[0-9]{4}|[1-9]{1}[0-9]{0,10}(\.[0-9]{4})?"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TDec_1104OpRTC"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:pattern value="0\.[1-9]{1}[0-9]{3}|0\.[0-9]{3}[1-9]{1}|0\.[0-9]{2}[1-9]{1}[0-9]{1}|0\.[0-9]{1}[1-9]{1}[0-9]{2}|[1-9]{1}[0-9]{0,10}(\.[0-9]{4})?"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TDec1302RTC"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:pattern value="0|0\.[0-9]{2}|[1-9]{1}[0-9]{0,12}(\.[0-9]{2})?"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TDec_0302_04RTC"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:pattern value="0|0\.[0-9]{2,4}|[1-9]{1}[0-9]{0,2}(\.[0-9]{2,4})?"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TOperCompraGov"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:enumeration value="1"/><xs:enumeration value="2"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TEnteGov"><xs:restriction base="xs:string"><xs:whiteSpace value="preserve"/><xs:enumeration value="1"/><xs:enumeration value="2"/><xs:enumeration value="3"/><xs:enumeration value="4"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TTpCredPresIBSZFM"><xs:restriction base="xs:string"><xs:enumeration value="0"/><xs:enumeration value="1"/><xs:enumeration value="2"/><xs:enumeration value="3"/><xs:enumeration value="4"/></xs:restriction></xs:simpleType>
<xs:simpleType name="TIndDoacao"><xs:restriction base="xs:string"><xs:enumeration value="1"/></xs:restriction></xs:simpleType>
<xs:complexType name="TTribNFe"><xs:sequence>
 <xs:element name="CST" type="TCST"/><xs:element name="cClassTrib" type="TcClassTrib"/><xs:element name="indDoacao" type="TIndDoacao" minOccurs="0"/>
 <xs:choice minOccurs="0"><xs:element name="gIBSCBS" type="TCIBS"/><xs:element name="gIBSCBSMono" type="TMonofasia"/><xs:element name="gTransfCred" type="TTransfCred"/><xs:element name="gAjusteCompet" type="TAjusteCompet"/></xs:choice>
 <xs:element name="gEstornoCred" type="TEstornoCred" minOccurs="0"/>
 <xs:choice minOccurs="0"><xs:element name="gCredPresOper" type="TCredPresOper"/><xs:element name="gCredPresIBSZFM" type="TCredPresIBSZFM"/></xs:choice>
</xs:sequence></xs:complexType>
<xs:complexType name="TIS"><xs:sequence>
 <xs:element name="CSTIS" type="TCST"/><xs:element name="cClassTribIS" type="TcClassTrib"/>
 <xs:sequence minOccurs="0"><xs:element name="vBCIS" type="TDec1302RTC"/><xs:element name="pIS" type="TDec_0302_04RTC"/><xs:element name="pISEspec" type="TDec_0302_04RTC" minOccurs="0"/>
  <xs:sequence minOccurs="0"><xs:element name="uTrib"><xs:simpleType><xs:restriction base="TStringRTC"><xs:minLength value="1"/><xs:maxLength value="6"/></xs:restriction></xs:simpleType></xs:element><xs:element name="qTrib" type="TDec_1104OpRTC"/></xs:sequence>
  <xs:element name="vIS" type="TDec1302RTC"/></xs:sequence>
</xs:sequence></xs:complexType>
<xs:complexType name="TISTot"><xs:sequence><xs:element name="vIS" type="TDec1302RTC"/></xs:sequence></xs:complexType>
<xs:complexType name="TIBSCBSMonoTot"><xs:sequence>
 <xs:element name="vBCIBSCBS" type="TDec1302RTC"/>
 <xs:element name="gIBS" minOccurs="0"><xs:complexType><xs:sequence>
  <xs:element name="gIBSUF"><xs:complexType><xs:sequence><xs:element name="vDif" type="TDec1302RTC"/><xs:element name="vDevTrib" type="TDec1302RTC"/><xs:element name="vIBSUF" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
  <xs:element name="gIBSMun"><xs:complexType><xs:sequence><xs:element name="vDif" type="TDec1302RTC"/><xs:element name="vDevTrib" type="TDec1302RTC"/><xs:element name="vIBSMun" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
  <xs:element name="vIBS" type="TDec1302RTC"/><xs:element name="vCredPres" type="TDec1302RTC"/><xs:element name="vCredPresCondSus" type="TDec1302RTC"/>
 </xs:sequence></xs:complexType></xs:element>
 <xs:element name="gCBS" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="vDif" type="TDec1302RTC"/><xs:element name="vDevTrib" type="TDec1302RTC"/><xs:element name="vCBS" type="TDec1302RTC"/><xs:element name="vCredPres" type="TDec1302RTC"/><xs:element name="vCredPresCondSus" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
 <xs:element name="gMono" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="vIBSMono" type="TDec1302RTC"/><xs:element name="vCBSMono" type="TDec1302RTC"/><xs:element name="vIBSMonoReten" type="TDec1302RTC"/><xs:element name="vCBSMonoReten" type="TDec1302RTC"/><xs:element name="vIBSMonoRet" type="TDec1302RTC"/><xs:element name="vCBSMonoRet" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
 <xs:element name="gEstornoCred" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="vIBSEstCred" type="TDec1302RTC"/><xs:element name="vCBSEstCred" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
</xs:sequence></xs:complexType>
<xs:complexType name="TMonofasia"><xs:sequence>
 <xs:element name="gMonoPadrao" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="qBCMono" type="TDec1104RTC"/><xs:element name="adRemIBS" type="TDec_0302_04RTC"/><xs:element name="adRemCBS" type="TDec_0302_04RTC"/><xs:element name="vIBSMono" type="TDec1302RTC"/><xs:element name="vCBSMono" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
 <xs:element name="gMonoReten" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="qBCMonoReten" type="TDec1104RTC"/><xs:element name="adRemIBSReten" type="TDec_0302_04RTC"/><xs:element name="vIBSMonoReten" type="TDec1302RTC"/><xs:element name="adRemCBSReten" type="TDec_0302_04RTC"/><xs:element name="vCBSMonoReten" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
 <xs:element name="gMonoRet" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="qBCMonoRet" type="TDec1104RTC"/><xs:element name="adRemIBSRet" type="TDec_0302_04RTC"/><xs:element name="vIBSMonoRet" type="TDec1302RTC"/><xs:element name="adRemCBSRet" type="TDec_0302_04RTC"/><xs:element name="vCBSMonoRet" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
 <xs:element name="gMonoDif" minOccurs="0"><xs:complexType><xs:sequence><xs:element name="pDifIBS" type="TDec_0302_04RTC"/><xs:element name="vIBSMonoDif" type="TDec1302RTC"/><xs:element name="pDifCBS" type="TDec_0302_04RTC"/><xs:element name="vCBSMonoDif" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
 <xs:element name="vTotIBSMonoItem" type="TDec1302RTC"/><xs:element name="vTotCBSMonoItem" type="TDec1302RTC"/>
</xs:sequence></xs:complexType>
<xs:complexType name="TCIBS"><xs:sequence>
 <xs:element name="vBC" type="TDec1302RTC"/>
 <xs:sequence>
  <xs:element name="gIBSUF"><xs:complexType><xs:sequence><xs:element name="pIBSUF" type="TDec_0302_04RTC"/><xs:element name="gDif" type="TDif" minOccurs="0"/><xs:element name="gDevTrib" type="TDevTrib" minOccurs="0"/><xs:element name="gRed" type="TRed" minOccurs="0"/><xs:element name="vIBSUF" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
  <xs:element name="gIBSMun"><xs:complexType><xs:sequence><xs:element name="pIBSMun" type="TDec_0302_04RTC"/><xs:element name="gDif" type="TDif" minOccurs="0"/><xs:element name="gDevTrib" type="TDevTrib" minOccurs="0"/><xs:element name="gRed" type="TRed" minOccurs="0"/><xs:element name="vIBSMun" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
  <xs:element name="vIBS" type="TDec1302RTC"/>
 </xs:sequence>
 <xs:element name="gCBS"><xs:complexType><xs:sequence><xs:element name="pCBS" type="TDec_0302_04RTC"/><xs:element name="gDif" type="TDif" minOccurs="0"/><xs:element name="gDevTrib" type="TDevTrib" minOccurs="0"/><xs:element name="gRed" type="TRed" minOccurs="0"/><xs:element name="vCBS" type="TDec1302RTC"/></xs:sequence></xs:complexType></xs:element>
 <xs:element name="gTribRegular" type="TTribRegular" minOccurs="0"/>
 <xs:element name="gTribCompraGov" type="TTribCompraGov" minOccurs="0"/>
</xs:sequence></xs:complexType>
<xs:complexType name="TRed"><xs:sequence><xs:element name="pRedAliq" type="TDec_0302_04RTC"/><xs:element name="pAliqEfet" type="TDec_0302_04RTC"/></xs:sequence></xs:complexType>
<xs:complexType name="TCredPres"><xs:sequence><xs:element name="pCredPres" type="TDec_0302_04RTC"/><xs:choice><xs:element name="vCredPres" type="TDec1302RTC"/><xs:element name="vCredPresCondSus" type="TDec1302RTC"/></xs:choice></xs:sequence></xs:complexType>
<xs:complexType name="TDif"><xs:sequence><xs:element name="pDif" type="TDec_0302_04RTC"/><xs:element name="vDif" type="TDec1302RTC"/></xs:sequence></xs:complexType>
<xs:complexType name="TDevTrib"><xs:sequence><xs:element name="vDevTrib" type="TDec1302RTC"/></xs:sequence></xs:complexType>
<xs:complexType name="TTribRegular"><xs:sequence><xs:element name="CSTReg" type="TCST"/><xs:element name="cClassTribReg" type="TcClassTrib"/><xs:element name="pAliqEfetRegIBSUF" type="TDec_0302_04RTC"/><xs:element name="vTribRegIBSUF" type="TDec1302RTC"/><xs:element name="pAliqEfetRegIBSMun" type="TDec_0302_04RTC"/><xs:element name="vTribRegIBSMun" type="TDec1302RTC"/><xs:element name="pAliqEfetRegCBS" type="TDec_0302_04RTC"/><xs:element name="vTribRegCBS" type="TDec1302RTC"/></xs:sequence></xs:complexType>
<xs:complexType name="TTribCompraGov"><xs:sequence><xs:element name="pAliqIBSUF" type="TDec_0302_04RTC"/><xs:element name="vTribIBSUF" type="TDec1302RTC"/><xs:element name="pAliqIBSMun" type="TDec_0302_04RTC"/><xs:element name="vTribIBSMun" type="TDec1302RTC"/><xs:element name="pAliqCBS" type="TDec_0302_04RTC"/><xs:element name="vTribCBS" type="TDec1302RTC"/></xs:sequence></xs:complexType>
<xs:complexType name="TCompraGov"><xs:sequence><xs:element name="tpEnteGov" type="TEnteGov"/><xs:element name="pRedutor" type="TDec_0302_04RTC"/><xs:element name="tpOperGov" type="TOperCompraGov"/></xs:sequence></xs:complexType>
<xs:complexType name="TTransfCred"><xs:sequence><xs:element name="vIBS" type="TDec1302RTC"/><xs:element name="vCBS" type="TDec1302RTC"/></xs:sequence></xs:complexType>
<xs:complexType name="TEstornoCred"><xs:sequence><xs:element name="vIBSEstCred" type="TDec1302RTC"/><xs:element name="vCBSEstCred" type="TDec1302RTC"/></xs:sequence></xs:complexType>
<xs:simpleType name="TCompetApur"><xs:restriction base="xs:gYearMonth"><xs:minInclusive value="2025-01"/></xs:restriction></xs:simpleType>
<xs:complexType name="TAjusteCompet"><xs:sequence><xs:element name="competApur" type="TCompetApur"/><xs:element name="vIBS" type="TDec1302RTC"/><xs:element name="vCBS" type="TDec1302RTC"/></xs:sequence></xs:complexType>
<xs:complexType name="TCredPresOper"><xs:sequence><xs:element name="vBCCredPres" type="TDec1302RTC"/><xs:element name="cCredPres" type="TcCredPres"/><xs:element name="gIBSCredPres" type="TCredPres" minOccurs="0"/><xs:element name="gCBSCredPres" type="TCredPres" minOccurs="0"/></xs:sequence></xs:complexType>
<xs:complexType name="TCredPresIBSZFM"><xs:sequence><xs:element name="competApur" type="TCompetApur"/><xs:element name="tpCredPresIBSZFM" type="TTpCredPresIBSZFM"/><xs:element name="vCredPresIBSZFM" type="TDec1302RTC"/></xs:sequence></xs:complexType>
</xs:schema>)xsd";

// A folder with the PL_010 schemas: links to the corpus files, read in
// place, and the reform's types.
std::filesystem::path EsquemasPL010(const std::filesystem::path& pasta) {
  const std::filesystem::path corpus =
      std::filesystem::path(testes::CaminhoCorpus()) / "schemas/nfephp-org__sped-nfe/PL_010_V1.30";
  std::filesystem::create_directories(pasta);
  for (const char* nome :
       {"leiauteNFe_v4.00.xsd", "nfe_v4.00.xsd", "procNFe_v4.00.xsd", "tiposBasico_v4.00.xsd",
        "xmldsig-core-schema_v1.01.xsd", "DFeTiposBasicos_v1.00.xsd"}) {
    // Files the corpus lacks are passed over. The folder has to be new, because create_symlink
    // throws when the name is already there.
    if (std::filesystem::exists(corpus / nome)) {
      std::filesystem::create_symlink(corpus / nome, pasta / nome);
    }
  }
  // The schemas include one another by file name, so the types must stand beside the links under
  // exactly this name. When the corpus has its own copy, the link is already in place and the
  // embedded text is not used.
  if (!std::filesystem::exists(pasta / "DFeTiposBasicos_v1.00.xsd")) {
    testes::GravarArquivo((pasta / "DFeTiposBasicos_v1.00.xsd").string(), kTiposDaReforma);
  }
  return pasta;
}

// The files of `arquivos` that xmllint does not find valid against `esquema`,
// with its messages; fails the test when xmllint cannot run.
std::string Invalidos(const std::filesystem::path& esquema,
                      const std::vector<std::filesystem::path>& arquivos) {
  // The paths go between single quotes, which keeps blanks in them whole; a path must not have a
  // single quote of its own. All files go to one xmllint call, so the schema is loaded just once.
  std::string comando = "xmllint --noout --schema '" + esquema.string() + "'";
  for (const auto& arquivo : arquivos) comando += " '" + arquivo.string() + "'";
  int status = 0;
  // xmllint writes its verdicts to standard error, so this has to be joined to the captured
  // output.
  const std::string saida = testes::ExecutarComando(comando + " 2>&1", status);
  // 127 is the shell's status for a command it cannot find. Told apart here, a missing tool is not
  // mistaken for invalid documents.
  EXPECT_NE(status, 127) << "xmllint ausente: scripts/bootstrap instala libxml2-utils";
  EXPECT_TRUE(status == 0 || status == 3) << saida;  // 3: some document is invalid
  std::string invalidos;
  std::istringstream linhas(saida);
  for (std::string linha; std::getline(linhas, linha);) {
    // A valid file gives one line, its path followed by " validates", whose length is 10. Every
    // other line is kept, messages and verdicts alike, so callers compare the result with "".
    if (linha.size() < 10 || linha.compare(linha.size() - 10, 10, " validates") != 0) {
      invalidos += linha + "\n";
    }
  }
  return invalidos;
}

// Names and contents of the folder as the extraction will meet them.
struct Pasta {
  std::map<std::string, std::string> Arquivos;  // name -> content
};

// Reads a whole folder into a map ordered by name. The order in which a directory is walked is not
// defined, so the map is what makes two folders comparable and the fingerprint repeatable.
Pasta LerPasta(const std::filesystem::path& caminho) {
  Pasta p;
  for (const auto& e : std::filesystem::directory_iterator(caminho)) {
    p.Arquivos[e.path().filename().string()] = LerArquivo(e.path());
  }
  return p;
}

// Without the mixture a folder holds authorised notes alone: the other four counts add up to 0,
// every file is named after the key in its protocol, and both models, 55 and 65, occur among the
// 30.
TEST(GerarPasta, SemMisturaSoNotasAutorizadasDosDoisModelos) {
  testes::PastaTemporaria tmp;
  const auto resumo = gerador::GerarPasta(tmp / "notas", 30, 1, false);
  EXPECT_EQ(resumo.Notas, 30);
  EXPECT_EQ(resumo.Canceladas + resumo.Denegadas + resumo.Eventos + resumo.Lixo, 0);
  const Pasta p = LerPasta(tmp.Caminho() / "notas");
  ASSERT_EQ(p.Arquivos.size(), 30u);
  std::set<std::string> modelos;
  for (const auto& [nome, xml] : p.Arquivos) {
    EXPECT_EQ(nome, Texto(xml, "chNFe") + "-nfe.xml");
    EXPECT_EQ(Texto(xml, "cStat"), "100");
    modelos.insert(Texto(xml, "mod"));
  }
  EXPECT_EQ(modelos, (std::set<std::string>{"55", "65"}));
}

// Counts each kind again from the files themselves and compares with the summary that GerarPasta
// returned. It does so for a folder of 12, where every kind must still find room, and for one of
// 300.
TEST(GerarPasta, MisturaContaCadaTipoEOrdenaCancelamentosAntesEDepois) {
  for (int quantidade : {12, 300}) {
    SCOPED_TRACE(quantidade);
    testes::PastaTemporaria tmp;
    const auto resumo = gerador::GerarPasta(tmp / "mistura", quantidade, 77, true);
    const Pasta p = LerPasta(tmp.Caminho() / "mistura");
    ASSERT_EQ(p.Arquivos.size(), static_cast<std::size_t>(quantidade));
    EXPECT_EQ(resumo.Arquivos.size(), p.Arquivos.size());

    int notas = 0, denegadas = 0, sem_protocolo = 0, nfce = 0, cancelamentos = 0, antes = 0,
        cartas = 0, lixo = 0;
    for (const auto& [nome, xml] : p.Arquivos) {
      // Every generated document starts with the XML declaration, so a file that does not is the
      // junk one. It still has the .xml ending, without which a reader would pass it over.
      if (xml.rfind("<?xml", 0) != 0) {
        ++lixo;
        EXPECT_EQ(nome.substr(nome.size() - 4), ".xml");
        continue;
      }
      EXPECT_EQ(ProblemaDeForma(xml), "") << nome;
      if (xml.find("<procEventoNFe") != std::string::npos) {
        const std::string chave = Texto(xml, "chNFe");
        const std::string nome_da_nota = chave + "-nfe.xml";
        // The event's note must be in the same folder. The assertion also covers the at() on the
        // next line, which throws on a missing name.
        ASSERT_TRUE(p.Arquivos.count(nome_da_nota)) << nome;
        EXPECT_EQ(Texto(p.Arquivos.at(nome_da_nota), "cStat"), "100") << "evento de nota negada";
        // Whether the event is met before its note depends on the listing order, not on byte
        // order, so both names go through ChaveDeOrdem.
        const bool listado_antes = ChaveDeOrdem(nome) < ChaveDeOrdem(nome_da_nota);
        if (Texto(xml, "tpEvento") == "110111") {
          ++cancelamentos;
          antes += listado_antes;
        } else {
          ++cartas;
          // Only cancellations may come before their note; letters are always listed after it.
          EXPECT_FALSE(listado_antes) << nome;
        }
        continue;
      }
      ++notas;
      denegadas += Texto(xml, "cStat") == "302";
      sem_protocolo += xml.find("<protNFe") == std::string::npos;
      nfce += Texto(xml, "mod") == "65";
    }
    EXPECT_EQ(resumo.Notas, notas);
    EXPECT_EQ(resumo.Denegadas, denegadas);
    EXPECT_EQ(resumo.Canceladas, cancelamentos);
    EXPECT_EQ(resumo.CanceladasAntes, antes);
    EXPECT_EQ(resumo.Eventos, cartas);
    EXPECT_EQ(resumo.Lixo, lixo);
    // Every kind is present, and most files are authorised notes.
    EXPECT_EQ(lixo, 1);
    // `cancelamentos - antes` is the number listed after their note, so both orders must occur at
    // least once, even among 12 files.
    for (int n : {denegadas, sem_protocolo, nfce, antes, cancelamentos - antes, cartas}) {
      EXPECT_GE(n, 1);
    }
    EXPECT_GE(notas - denegadas - sem_protocolo, quantidade / 2);
  }
}

// What a folder holds once read by the rules of the extraction, found here
// with pugixml alone: each note's key and whether its authority denied it,
// and every event row (a procEventoNFe with its return; every retEvento
// that is the root, a child of the root or of the root's retEnvEvento).
struct Leitura {
  std::vector<std::pair<std::string, std::string>> Notas;  // file, key
  std::set<std::string> Denegadas, Canceladas;
  std::vector<gerador::EventoGerado> Eventos;
};

// The result codes under which an event takes effect here; any other, the 573 of the rejected
// returns included, leaves the note as it was.
bool Registrado(const std::string& c_stat) {
  return c_stat == "135" || c_stat == "136" || c_stat == "155";
}

// Completes an event row from the authority's return and adds it to the reading. The caller may
// have set the description and date from the event itself, and those win; the return's xEvento and
// dhRegEvento only fill what is empty. The remaining fields set here always come from the return.
void LerRetorno(const std::string& arquivo, const pugi::xml_node& ret, gerador::EventoGerado& linha,
                Leitura& leitura) {
  const pugi::xml_node inf = ret.child("infEvento");
  const std::string c_stat = inf.child_value("cStat");
  linha.Arquivo = arquivo;
  linha.Chave = inf.child_value("chNFe");
  linha.Tipo = inf.child_value("tpEvento");
  if (linha.Descricao.empty()) linha.Descricao = inf.child_value("xEvento");
  linha.Sequencia = inf.child_value("nSeqEvento");
  if (linha.Data.empty()) linha.Data = inf.child_value("dhRegEvento");
  linha.Protocolo = inf.child_value("nProt");
  linha.Situacao = c_stat + " - " + inf.child_value("xMotivo");
  linha.Registrado = Registrado(c_stat) ? "Sim" : "Não";
  // A row cancels only if all three hold: a cancellation type, a registering code and a key. A
  // rejected cancellation is still listed as a row but leaves `Canceladas` alone.
  linha.Cancela = (linha.Tipo == "110111" || linha.Tipo == "110112") && Registrado(c_stat) &&
                  !linha.Chave.empty();
  if (linha.Cancela) leitura.Canceladas.insert(linha.Chave);
  leitura.Eventos.push_back(linha);
}

// Reads a folder a second way, independent of the generator: files in listing order, then for each
// its note, then its event rows. The result is compared with the generator's answer key position
// by position, so the order matters as much as the content.
Leitura LerComoAExtracao(const std::filesystem::path& pasta) {
  std::vector<std::string> nomes;
  for (const auto& [nome, conteudo] : LerPasta(pasta).Arquivos) nomes.push_back(nome);
  // The names arrive in byte order from the map. Being stable, the sort keeps that order for names
  // that differ only in case, so the result does not vary between runs.
  std::stable_sort(nomes.begin(), nomes.end(), [](const std::string& a, const std::string& b) {
    return ChaveDeOrdem(a) < ChaveDeOrdem(b);
  });
  Leitura leitura;
  for (const std::string& nome : nomes) {
    pugi::xml_document doc;
    // The junk file ends here: what does not parse gives neither notes nor events.
    if (!doc.load_file((pasta / nome).c_str())) continue;
    const pugi::xml_node raiz = doc.document_element();
    const std::string nome_raiz = raiz.name();
    if (const pugi::xml_node inf = doc.select_node("/NFe/infNFe | /nfeProc/NFe/infNFe").node()) {
      // The Id is "NFe" followed by the 44 digits, so the key starts at position 3.
      const std::string chave = std::string(inf.attribute("Id").value()).substr(3);
      leitura.Notas.emplace_back(nome, chave);
      if (std::string_view(raiz.child("protNFe").child("infProt").child_value("cStat")) == "302") {
        leitura.Denegadas.insert(chave);
      }
    }
    if (nome_raiz == "procEventoNFe") {
      const pugi::xml_node evento = raiz.child("evento").child("infEvento");
      const pugi::xml_node det = evento.child("detEvento");
      gerador::EventoGerado linha;
      linha.Descricao = det.child_value("descEvento");
      linha.Data = evento.child_value("dhEvento");
      // A correction letter has its text in xCorrecao; the other events are read from xJust. With
      // neither element the text is empty.
      linha.Texto = det.child(det.child("xCorrecao") ? "xCorrecao" : "xJust").text().get();
      linha.ChaveSubstituta = det.child_value("chNFeRef");
      LerRetorno(nome, raiz.child("retEvento"), linha, leitura);
      // Needed, not just a shortcut: retEvento is a child of this root, and the search below would
      // list the same event a second time.
      continue;
    }
    std::vector<pugi::xml_node> retornos;
    if (nome_raiz == "retEvento") retornos.push_back(raiz);
    // Covers a root that is itself retEnvEvento, whose retEvento children are found directly, and
    // a note with returns after its protocol, either bare or inside a retEnvEvento. The rows keep
    // the order of the document.
    for (const pugi::xml_node filho : raiz.children()) {
      if (std::string_view(filho.name()) == "retEvento") retornos.push_back(filho);
      if (std::string_view(filho.name()) == "retEnvEvento") {
        for (const pugi::xml_node ret : filho.children("retEvento")) retornos.push_back(ret);
      }
    }
    for (const pugi::xml_node ret : retornos) {
      // A fresh row for each return: a description or date left from the previous one would count
      // as already set and stay.
      gerador::EventoGerado linha;
      LerRetorno(nome, ret, linha, leitura);
    }
  }
  return leitura;
}

// Characters of a UTF-8 text.
std::size_t Caracteres(const std::string& texto) {
  // In UTF-8 every byte after the first of a character has the form 10xxxxxx, so counting the
  // others counts characters: "ção" has 5 bytes and gives 3.
  return static_cast<std::size_t>(
      std::count_if(texto.begin(), texto.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// A folder with every option: its answer key is what the folder says when
// read by the extraction's rules, and each kind of event and return is there
// in the shape it must have.
TEST(GerarPasta, EventosERetornosComOGabarito) {
  testes::PastaTemporaria tmp;
  gerador::OpcoesGerador opcoes;
  opcoes.Eventos = opcoes.Retornos = opcoes.Gabarito = true;
  const auto resumo = gerador::GerarPasta(tmp / "p", 500, 21, true, opcoes);
  const auto pasta = tmp.Caminho() / "p";
  // The 500 asked for are files of every kind, events, returns and junk among them, not 500 notes.
  EXPECT_EQ(LerPasta(pasta).Arquivos.size(), 500u);
  for (const auto& [nome, xml] : LerPasta(pasta).Arquivos) {
    if (xml.rfind("<?xml", 0) == 0) {
      EXPECT_EQ(ProblemaDeForma(xml), "") << nome;
    }
  }
  const Leitura leitura = LerComoAExtracao(pasta);

  // The notes: one each, in listing order, in their final situation.
  ASSERT_EQ(resumo.NotasGeradas.size(), leitura.Notas.size());
  std::map<std::string, gerador::Situacao> situacao;
  std::map<std::string, std::string> arquivo_da_nota;
  for (std::size_t i = 0; i < leitura.Notas.size(); ++i) {
    const auto& [arquivo, chave] = leitura.Notas[i];
    const NotaGerada& nota = resumo.NotasGeradas[i];
    EXPECT_EQ(nota.Arquivo, arquivo);
    EXPECT_EQ(nota.Chave, chave);
    // Denial is looked at first, so a denied note stays denied even if an event names its key.
    const auto esperada = leitura.Denegadas.count(chave)    ? gerador::Situacao::Denegada
                          : leitura.Canceladas.count(chave) ? gerador::Situacao::Cancelada
                                                            : gerador::Situacao::Autorizada;
    EXPECT_EQ(nota.SituacaoFinal, esperada) << chave;
    situacao[chave] = esperada;
    arquivo_da_nota[chave] = arquivo;
  }
  EXPECT_EQ(static_cast<int>(leitura.Notas.size()), resumo.Notas);

  // The event rows, field by field, in listing order.
  ASSERT_EQ(resumo.EventosGerados.size(), leitura.Eventos.size());
  for (std::size_t i = 0; i < leitura.Eventos.size(); ++i) {
    const auto& a = resumo.EventosGerados[i];
    const auto& b = leitura.Eventos[i];
    SCOPED_TRACE(b.Arquivo);
    // Ties compare the twelve fields in one go, and the trace with the file name tells which row
    // failed.
    EXPECT_EQ(std::tie(a.Arquivo, a.Chave, a.Tipo, a.Descricao, a.Sequencia, a.Data, a.Protocolo,
                       a.Situacao, a.Registrado, a.Texto, a.ChaveSubstituta, a.Cancela),
              std::tie(b.Arquivo, b.Chave, b.Tipo, b.Descricao, b.Sequencia, b.Data, b.Protocolo,
                       b.Situacao, b.Registrado, b.Texto, b.ChaveSubstituta, b.Cancela));
  }

  // Each shape of the returns, and what it does to its note.
  std::map<std::string, int> formas;
  // Pointers into leitura.Eventos, which is const and so never moves its elements; they stay good
  // until the end of the test.
  std::map<std::string, std::vector<const gerador::EventoGerado*>> cartas;
  for (const auto& ev : leitura.Eventos) {
    const bool da_nota = arquivo_da_nota.count(ev.Chave) != 0;
    ASSERT_TRUE(da_nota) << "evento de uma chave sem nota: " << ev.Chave;
    const std::string& da_sua_nota = arquivo_da_nota.at(ev.Chave);
    const std::string xml = LerArquivo(pasta / ev.Arquivo);
    const bool em_nota = xml.find("<infNFe") != std::string::npos;
    const bool antes = ChaveDeOrdem(ev.Arquivo) < ChaveDeOrdem(da_sua_nota);
    // The order of these branches matters. Rejected returns go first because they occur both in
    // notes and alone and would otherwise match a later shape that expects a cancelled note.
    if (ev.Situacao.rfind("573", 0) == 0) {
      EXPECT_EQ(situacao[ev.Chave], gerador::Situacao::Autorizada) << "a rejeição contou";
      ++formas[em_nota ? "rejeitado na nota" : "rejeitado avulso"];
    } else if (em_nota && ev.Tipo == "110110") {
      EXPECT_EQ(situacao[ev.Chave], gerador::Situacao::Autorizada) << "a carta cancelou";
      ++formas["carta na nota"];
    } else if (em_nota && ev.Arquivo != da_sua_nota) {
      // The return lies in the file of one note and names another. The note named is cancelled;
      // the one carrying it, whose key is the first 44 characters of the file name, must stay
      // authorised.
      EXPECT_EQ(situacao[ev.Chave], gerador::Situacao::Cancelada);
      const std::string portadora = ev.Arquivo.substr(0, 44);
      EXPECT_EQ(situacao[portadora], gerador::Situacao::Autorizada) << "cancelou a portadora";
      ++formas["de outra nota"];
    } else if (em_nota) {
      EXPECT_EQ(situacao[ev.Chave], gerador::Situacao::Cancelada);
      // The return hangs directly under the note's root or inside a retEnvEvento there; both must
      // cancel the note that holds them.
      ++formas[xml.find("<retEnvEvento") != std::string::npos ? "no lote da nota" : "na nota"];
    } else if (xml.find("?><retEvento") != std::string::npos) {
      EXPECT_EQ(situacao[ev.Chave], gerador::Situacao::Cancelada);
      ++formas[antes ? "retEvento antes" : "retEvento depois"];
    } else if (xml.find("?><retEnvEvento") != std::string::npos) {
      EXPECT_EQ(situacao[ev.Chave], gerador::Situacao::Cancelada);
      ++formas[antes ? "retEnvEvento antes" : "retEnvEvento depois"];
    } else if (ev.Tipo == "110112") {
      // Substitution is for the NFC-e: positions 20 and 21 of both keys are the model, 65. The
      // replacing note must be a different one and be in the folder.
      EXPECT_EQ(situacao[ev.Chave], gerador::Situacao::Cancelada);
      EXPECT_EQ(ev.Chave.substr(20, 2), "65");
      EXPECT_EQ(ev.ChaveSubstituta.substr(20, 2), "65");
      EXPECT_NE(ev.ChaveSubstituta, ev.Chave);
      EXPECT_TRUE(arquivo_da_nota.count(ev.ChaveSubstituta)) << "substituta fora da pasta";
      ++formas["substituição"];
    } else if (ev.Tipo == "110110") {
      // Letters in files of their own are kept by key for the chains below. A plain cancellation,
      // type 110111 in its own procEventoNFe, matches no branch and is not counted as a shape.
      cartas[ev.Chave].push_back(&ev);
    }
  }
  for (const char* forma :
       {"rejeitado na nota", "rejeitado avulso", "carta na nota", "de outra nota", "na nota",
        "no lote da nota", "retEvento antes", "retEvento depois", "retEnvEvento antes",
        "retEnvEvento depois", "substituição"}) {
    EXPECT_GT(formas[forma], 0) << forma;
  }
  EXPECT_EQ(formas["substituição"], resumo.Substituicoes);

  // Chains of correction letters: 1, 2, 3... each repeating the one before
  // and adding to it, within the layout's 1,000 characters, which the
  // longest reach.
  int sequencias = 0;
  bool chegou_ao_limite = false;
  for (auto& [chave, lista] : cartas) {
    EXPECT_EQ(situacao[chave], gerador::Situacao::Autorizada);
    // A single letter is no chain, but its note has already been checked to be still authorised.
    if (lista.size() < 2) continue;
    ++sequencias;
    // Sorted by number and not by text, under which "10" would come before "2". The pointers are
    // moved, not the rows.
    std::sort(lista.begin(), lista.end(),
              [](auto* a, auto* b) { return std::stoi(a->Sequencia) < std::stoi(b->Sequencia); });
    for (std::size_t n = 0; n < lista.size(); ++n) {
      EXPECT_EQ(lista[n]->Sequencia, std::to_string(n + 1));
      EXPECT_LE(Caracteres(lista[n]->Texto), 1000u);
      chegou_ao_limite |= Caracteres(lista[n]->Texto) == 1000;
      if (n > 0) {
        // The earlier text must be the exact beginning of the later one.
        EXPECT_EQ(lista[n]->Texto.compare(0, lista[n - 1]->Texto.size(), lista[n - 1]->Texto), 0);
        // A text already at 1,000 characters has no room to grow, so there the next letter may be
        // equal to it.
        EXPECT_TRUE(lista[n]->Texto.size() > lista[n - 1]->Texto.size() ||
                    Caracteres(lista[n]->Texto) == 1000);
      }
    }
  }
  EXPECT_GE(sequencias, 4);
  EXPECT_TRUE(chegou_ao_limite);

  // The same seed, the same folder.
  gerador::GerarPasta(tmp / "q", 500, 21, true, opcoes);
  // Compares names and bytes of all 500 files, so events and returns must depend on the seed as
  // strictly as the notes do.
  EXPECT_EQ(LerPasta(pasta).Arquivos, LerPasta(tmp.Caminho() / "q").Arquivos);
}

// Small folders: the new kinds give way to notes, the count of files is
// the one asked for, and the answer key still matches the folder.
TEST(GerarPasta, PastasPequenasComTodasAsOpcoes) {
  gerador::OpcoesGerador opcoes = Variadas(1, 4, 0.5);
  opcoes.Eventos = opcoes.Retornos = opcoes.Gabarito = true;
  // One to three files cannot hold a note together with every kind of event; the counts must come
  // out exactly even so.
  for (const int quantidade : {1, 2, 3, 7, 12, 40}) {
    for (const bool mistura : {false, true}) {
      SCOPED_TRACE(std::to_string(quantidade) + (mistura ? " com mistura" : ""));
      testes::PastaTemporaria tmp;
      const auto resumo = gerador::GerarPasta(tmp / "p", quantidade, 5, mistura, opcoes);
      EXPECT_EQ(LerPasta(tmp.Caminho() / "p").Arquivos.size(),
                static_cast<std::size_t>(quantidade));
      const Leitura leitura = LerComoAExtracao(tmp.Caminho() / "p");
      ASSERT_EQ(resumo.NotasGeradas.size(), leitura.Notas.size());
      EXPECT_EQ(resumo.EventosGerados.size(), leitura.Eventos.size());
      for (const NotaGerada& nota : resumo.NotasGeradas) {
        // An answer of Cancelada must mean a registered cancellation of that key and no denial,
        // and the other way round.
        EXPECT_EQ(nota.SituacaoFinal == gerador::Situacao::Cancelada,
                  leitura.Canceladas.count(nota.Chave) && !leitura.Denegadas.count(nota.Chave));
      }
    }
  }
}

// FNV-1a of the names and contents of a folder's files, in name order.
std::uint64_t Impressao(const std::filesystem::path& pasta) {
  // The 64-bit offset basis of FNV-1a; the multiplier below is its prime. Unsigned arithmetic
  // wraps around, which the algorithm counts on.
  std::uint64_t h = 14695981039346656037ULL;
  auto misturar = [&h](const std::string& texto) {
    for (const unsigned char c : texto) h = (h ^ c) * 1099511628211ULL;
    // Without a mark after each text, the name "ab" with content "c" would give the same figure as
    // "a" with "bc".
    h = (h ^ 0xFF) * 1099511628211ULL;  // end of one text
  };
  for (const auto& [nome, conteudo] : LerPasta(pasta).Arquivos) {
    misturar(nome);
    misturar(conteudo);
  }
  return h;
}

// Benchmarks compare runs against earlier builds on the same folder: without
// the new options, every seed and count must keep giving the bytes it gave
// before them. The figures were taken from the generator as it stood then.
TEST(GerarPasta, SemAsNovasOpcoesOsBytesDeAntes) {
  struct Caso {
    int quantidade;
    std::uint64_t semente;
    bool mistura;
    // Any change in the bytes, names or number of files changes this figure, and so does drawing
    // one more random number along the way, since all that follows shifts.
    std::uint64_t impressao;
  } casos[] = {{30, 1, false, 11023157479206991329ULL},
               {12, 3, true, 17195711358578867703ULL},
               {120, 77, true, 7655692991870832833ULL}};
  for (const auto& caso : casos) {
    testes::PastaTemporaria tmp;
    gerador::GerarPasta(tmp / "p", caso.quantidade, caso.semente, caso.mistura);
    EXPECT_EQ(Impressao(tmp.Caminho() / "p"), caso.impressao)
        << caso.quantidade << " documentos, semente " << caso.semente;
  }
  // Every kind of document one by one, the unsigned note included.
  GeradorNFe g(2024);
  std::string tudo;
  NotaGerada nota;
  for (int i = 0; i < 25; ++i) tudo += g.GerarNota(kTipos[i % 5], &nota);
  tudo += g.GerarCancelamento(nota.Chave) + g.GerarOutroEvento(nota.Chave);
  // The same hash over one joined text, with no end marks, so it cannot be compared with the
  // results of Impressao.
  std::uint64_t h = 14695981039346656037ULL;
  for (const unsigned char c : tudo) h = (h ^ c) * 1099511628211ULL;
  EXPECT_EQ(h, 9885765290572841007ULL);
}

// Every note of a folder with every option is valid against the published
// layout with the reform (PL_010), the notes that carry an authority's return
// once it is taken out (the layout's nfeProc has no room for it), and the
// notes without the reform's groups against the layout before it (PL_009)
// too; a note of 990 items as well.
TEST(GerarPasta, NotasValidasNosEsquemasPublicados) {
  testes::PastaTemporaria tmp;
  gerador::OpcoesGerador opcoes = Variadas(1, 30, 0.4);
  opcoes.Eventos = opcoes.Retornos = true;
  gerador::GerarPasta(tmp / "p", 300, 12, true, opcoes);
  // The range has a single value, so this note has exactly 990 items. Writing it into the folder
  // sends it through the same loop as the others.
  GeradorNFe g(12, Variadas(990, 990, 1));
  testes::GravarArquivo(tmp / "p/990-itens-nfe.xml", g.GerarNota(TipoDocumento::NFeAutorizada));

  const std::filesystem::path validar = tmp.Caminho() / "validar";
  std::filesystem::create_directories(validar);
  std::vector<std::filesystem::path> com_protocolo, sem_protocolo, sem_reforma;
  int retornos_tirados = 0;
  for (const auto& [nome, xml] : LerPasta(tmp.Caminho() / "p").Arquivos) {
    if (xml.find("<infNFe") == std::string::npos) continue;
    std::string nota = xml;
    const auto protocolo = nota.find("</protNFe>");
    // The closing tags make 20 characters and the count is 21, so the comparison holds only if the
    // file also ends there. Anything after the protocol, such as a retEvento, makes it differ.
    if (protocolo != std::string::npos &&
        nota.compare(protocolo, 21, "</protNFe></nfeProc>") != 0) {
      // Keeps everything up to the end of </protNFe>, which is 10 characters long, and closes the
      // root again, so the returns are gone and the rest of the note is unchanged.
      nota.replace(protocolo + 10, nota.size() - protocolo - 10, "</nfeProc>");
      ++retornos_tirados;
    }
    const auto caminho = validar / nome;
    testes::GravarArquivo(caminho.string(), nota);
    (protocolo != std::string::npos ? com_protocolo : sem_protocolo).push_back(caminho);
    // Notes without a protocol are left out because this list is validated against procNFe, whose
    // root is nfeProc.
    if (nota.find("<IBSCBS>") == std::string::npos && protocolo != std::string::npos) {
      sem_reforma.push_back(caminho);
    }
  }
  EXPECT_GT(retornos_tirados, 0);
  EXPECT_FALSE(sem_protocolo.empty());
  // These counts keep the validations below from passing on empty or one-sided lists: there must
  // be many notes without the reform, and some with it.
  EXPECT_GT(sem_reforma.size(), 50u);
  EXPECT_LT(sem_reforma.size(), com_protocolo.size());

  const auto pl010 = EsquemasPL010(tmp.Caminho() / "PL_010");
  // Each list goes to the schema of its own root: nfeProc for the notes with protocol, NFe for the
  // bare ones.
  EXPECT_EQ(Invalidos(pl010 / "procNFe_v4.00.xsd", com_protocolo), "");
  EXPECT_EQ(Invalidos(pl010 / "nfe_v4.00.xsd", sem_protocolo), "");
  const std::filesystem::path pl009 =
      std::filesystem::path(testes::CaminhoCorpus()) / "schemas/nfephp-org__sped-nfe/PL_009_V4";
  EXPECT_EQ(Invalidos(pl009 / "procNFe_v4.00.xsd", sem_reforma), "");
}

// The reform's types above accept the real notes of 2026 in the corpus,
// whose groups go beyond the generator's (deferral, reduced rates, the
// regular taxation, IS, monophasic retention).
TEST(GerarPasta, TiposDaReformaAceitamNotasReais) {
  testes::PastaTemporaria tmp;
  // If the corpus has its own file of the reform's types, that copy is what gets tested here, not
  // the embedded text.
  const auto pl010 = EsquemasPL010(tmp.Caminho() / "PL_010");
  const std::filesystem::path real = std::filesystem::path(testes::CaminhoCorpus()) / "real";
  EXPECT_EQ(Invalidos(pl010 / "procNFe_v4.00.xsd",
                      {real / "akretion__nfelib/nfe_reforma_tributaria.xml",
                       real / "fabyo__NFEDanfe/"
                              "35260665798589000160550010001336181560338290-procnfe.xml"}),
            "");
}

// Two folders of the same seed must be equal file by file. With a count of 0 the folder is still
// created, since is_empty would throw on a path that does not exist, but nothing is put in it, not
// even the junk file that the mixture otherwise brings.
TEST(GerarPasta, MesmaSementeMesmaPastaEQuantidadeZeroNaoGravaNada) {
  testes::PastaTemporaria tmp;
  gerador::GerarPasta(tmp / "a", 25, 3, true);
  gerador::GerarPasta(tmp / "b", 25, 3, true);
  EXPECT_EQ(LerPasta(tmp.Caminho() / "a").Arquivos, LerPasta(tmp.Caminho() / "b").Arquivos);

  const auto vazio = gerador::GerarPasta(tmp / "vazia", 0, 3, true);
  EXPECT_TRUE(vazio.Arquivos.empty());
  EXPECT_TRUE(std::filesystem::is_empty(tmp.Caminho() / "vazia"));
}

}  // namespace
}  // namespace tavolux
