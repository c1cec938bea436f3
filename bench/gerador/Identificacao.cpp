// The first groups of a generated note: what it is (drawn before any text),
// its access key, and the ide, emit and dest groups.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "gerador/Modulo11.h"
#include "gerador/Nota.h"

namespace tavolux::gerador {
namespace {

// Draws one entry of `tabela`; sets `*indice`, when given, to its position.
template <typename T>
const T& SortearDe(Escrita& e, std::span<const T> tabela, std::size_t* indice = nullptr) {
  // The upper bound is inclusive, hence the minus one. An empty table would give the range 0 to
  // -1, so `tabela` must have at least one entry.
  const auto i = static_cast<std::size_t>(e.Entre(0, static_cast<std::int64_t>(tabela.size()) - 1));
  if (indice) *indice = i;
  // Returns a reference into the table itself, which lets the note keep a pointer to the entry.
  return tabela[i];
}

// cUF, year and month, CNPJ, model, series, number, tpEmis, cNF, check digit.
std::string MontarChave(const Nota& nota) {
  std::string chave;
  // The parts add up to 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43 digits; the 44th place is for the
  // check digit that SortearNota appends.
  chave.reserve(44);
  chave += nota.Emit->CodigoUf;
  // Zero-padded to fixed widths, so that each part keeps its position: March 2024 gives "2403".
  AnexarInteiro(chave, static_cast<std::uint64_t>(nota.Emissao.Ano % 100), 2);
  AnexarInteiro(chave, static_cast<std::uint64_t>(nota.Emissao.Mes), 2);
  chave += *nota.Cnpj;
  AnexarInteiro(chave, static_cast<std::uint64_t>(nota.Modelo), 2);
  AnexarInteiro(chave, static_cast<std::uint64_t>(nota.Serie), 3);
  AnexarInteiro(chave, nota.Numero, 9);
  // Must agree with the tpEmis that EscreverIde writes.
  chave += '1';
  AnexarInteiro(chave, nota.Cnf, 8);
  return chave;
}

}  // namespace

// Draws everything the ide, emit and dest writers share, so that the key and the groups agree. The
// draws come from one sequence: adding, removing or reordering one changes the rest of the
// document and those after it for the same seed.
Nota SortearNota(Escrita& e, TipoDocumento tipo, std::uint32_t numero, bool ampliada,
                 bool reforma) {
  Nota nota;
  nota.Tipo = tipo;
  nota.Ampliada = ampliada;
  nota.Reforma = reforma;
  nota.NFCe = tipo == TipoDocumento::NFCeAutorizada;
  nota.Numero = numero;
  // Only retailers issue NFC-e.
  do {
    // Repeats until the issuer suits the model, so the table needs at least one with Varejo set,
    // or an NFC-e would loop forever. The index ends up matching the accepted issuer, which the
    // CNPJ lookup below relies on.
    nota.Emit = &SortearDe(e, Emitentes(), &nota.IndiceEmitente);
  } while (nota.NFCe && !nota.Emit->Varejo);
  nota.Cnpj = &CnpjEmitente(nota.IndiceEmitente);

  // An NFC-e goes to an unnamed consumer most of the time.
  if (!nota.NFCe || e.Chance(15)) nota.Dest = &SortearDe(e, Destinatarios());
  // A recipient with an empty state registration counts as a final consumer. This stays false when
  // there is no recipient, so the writers test NFCe as well.
  nota.Consumidor = nota.Dest && nota.Dest->Ie[0] == '\0';
  nota.Interestadual = !nota.NFCe && nota.Dest && std::string_view(nota.Dest->Uf) != nota.Emit->Uf;
  nota.Devolucao = !nota.NFCe && nota.Emit->Industria && e.Chance(4);
  // Excludes returns, so a note is never both. The chance is drawn only when the conditions before
  // it hold.
  nota.Importacao = !nota.NFCe && !nota.Devolucao && nota.Emit->Crt == 3 && e.Chance(3);

  // Days stop at 28 so that the date exists in every month. The braces guarantee that the draws
  // run from left to right.
  nota.Emissao = Data{static_cast<int>(e.Entre(2018, 2024)), static_cast<int>(e.Entre(1, 12)),
                      static_cast<int>(e.Entre(1, 28)),      static_cast<int>(e.Entre(7, 20)),
                      static_cast<int>(e.Entre(0, 59)),      static_cast<int>(e.Entre(0, 59))};
  // The reform's groups are filled from 2026 on, with that year's test rates.
  if (reforma) {
    // Replaces the drawn year instead of skipping its draw, and does so before MontarChave, which
    // puts the year in the key.
    nota.Emissao.Ano = 2026;
    nota.SemIbsCbs = e.Chance(10);
  }
  nota.Modelo = nota.NFCe ? 65 : 55;
  nota.Serie = e.Chance(85) ? 1 : static_cast<int>(e.Entre(2, 9));
  // Starts at 10000000, so the code fills its eight digits without padding.
  nota.Cnf = static_cast<std::uint64_t>(e.Entre(10000000, 99999999));
  nota.Chave = MontarChave(nota);
  // Computed over the 43 digits, before the digit itself is appended.
  nota.Dv = DigitoModulo11(nota.Chave);
  nota.Chave += static_cast<char>('0' + nota.Dv);
  return nota;
}

// Leaves infNFe, NFe and, except for a bare note, nfeProc open for the caller to close. The
// namespace goes on whichever element is the root, and the ones inside inherit it.
void AbrirNota(Escrita& e, const Nota& nota) {
  std::string& s = e.Saida();
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if (nota.Tipo != TipoDocumento::NFeSemProtocolo) {
    s += "<nfeProc xmlns=\"";
    s += kNamespaceNFe;
    s += "\" versao=\"4.00\"><NFe>";
  } else {
    s += "<NFe xmlns=\"";
    s += kNamespaceNFe;
    s += "\">";
  }
  s += "<infNFe Id=\"NFe";
  s += nota.Chave;
  s += "\" versao=\"4.00\">";
}

void EscreverIde(Escrita& e, const Nota& nota) {
  const bool nfce = nota.NFCe, devolucao = nota.Devolucao, importacao = nota.Importacao;
  e.Abrir("ide");
  e.Campo("cUF", nota.Emit->CodigoUf);
  // Padded to eight digits, as in the key.
  e.Numero("cNF", nota.Cnf, 8);
  e.Campo("natOp", devolucao    ? "Devolução de mercadoria"
                   : importacao ? "Importação de mercadoria para revenda"
                                : "Venda de mercadoria");
  e.Numero("mod", static_cast<std::uint64_t>(nota.Modelo));
  e.Numero("serie", static_cast<std::uint64_t>(nota.Serie));
  e.Numero("nNF", nota.Numero);
  e.DataHora("dhEmi", nota.Emissao);
  if (!nfce) e.DataHora("dhSaiEnt", nota.Emissao);
  // Returns and imports bring goods in, so they are entries (0); sales are exits (1).
  e.Campo("tpNF", devolucao || importacao ? "0" : "1");
  // Import is tested first because an import whose recipient is in another state also has
  // Interestadual set.
  e.Campo("idDest", importacao ? "3" : nota.Interestadual ? "2" : "1");
  e.Campo("cMunFG", nota.Emit->CodigoMunicipio);
  e.Campo("tpImp", nfce ? "4" : "1");
  e.Campo("tpEmis", "1");
  e.Numero("cDV", static_cast<std::uint64_t>(nota.Dv));
  e.Campo("tpAmb", "1");
  e.Campo("finNFe", devolucao ? "4" : "1");
  e.Campo("indFinal", nfce || nota.Consumidor ? "1" : "0");
  e.Campo("indPres", nfce ? "1" : "9");
  if (!nfce) e.Campo("indIntermed", "0");
  e.Campo("procEmi", "0");
  e.Campo("verProc", nfce ? "PDV 3.2.14" : "ERP Gestão 5.7.2");
  if (devolucao) {
    // The returned note: a key of the right length, not a real one.
    e.Abrir("NFref");
    e.Abrir("refNFe");
    std::string& s = e.Saida();
    s += "43";
    // "43" plus 42 drawn digits gives the 44 of a key. They go straight into the output, between
    // the tags.
    for (int i = 0; i < 42; ++i) s += static_cast<char>('0' + e.Entre(0, 9));
    e.Fechar("refNFe");
    e.Fechar("NFref");
  }
  e.Fechar("ide");
}

void EscreverEmit(Escrita& e, const Nota& nota) {
  const Emitente& emit = *nota.Emit;
  e.Abrir("emit");
  e.Campo("CNPJ", *nota.Cnpj);
  e.Campo("xNome", emit.Nome);
  e.Campo("xFant", emit.Fantasia);
  e.Abrir("enderEmit");
  e.Campo("xLgr", emit.Logradouro);
  e.Campo("nro", emit.Numero);
  e.Campo("xBairro", emit.Bairro);
  e.Campo("cMun", emit.CodigoMunicipio);
  e.Campo("xMun", emit.Municipio);
  e.Campo("UF", emit.Uf);
  e.Campo("CEP", emit.Cep);
  e.Campo("cPais", "1058");
  e.Campo("xPais", "BRASIL");
  e.Campo("fone", emit.Fone);
  e.Fechar("enderEmit");
  e.Campo("IE", emit.Ie);
  e.Numero("CRT", static_cast<std::uint64_t>(emit.Crt));
  e.Fechar("emit");
}

// An NFC-e names its consumer without an address.
void EscreverDest(Escrita& e, const Nota& nota) {
  // Without a recipient, as in most NFC-e, the whole group is left out.
  if (!nota.Dest) return;
  const Destinatario& dest = *nota.Dest;
  e.Abrir("dest");
  // A CPF has 11 digits and a CNPJ 14, so the length alone picks the element.
  const bool cpf = std::string_view(dest.Documento).size() == 11;
  e.Campo(cpf ? "CPF" : "CNPJ", dest.Documento);
  e.Campo("xNome", dest.Nome);
  if (!nota.NFCe) {
    e.Abrir("enderDest");
    e.Campo("xLgr", dest.Logradouro);
    e.Campo("nro", dest.Numero);
    e.Campo("xBairro", dest.Bairro);
    e.Campo("cMun", dest.CodigoMunicipio);
    e.Campo("xMun", dest.Municipio);
    e.Campo("UF", dest.Uf);
    e.Campo("CEP", dest.Cep);
    e.Campo("cPais", "1058");
    e.Campo("xPais", "BRASIL");
    e.Fechar("enderDest");
  }
  // Must use the same condition as the IE line below: "9" goes without an IE, "1" with one. A
  // registered company named on an NFC-e therefore gets "9" too.
  e.Campo("indIEDest", nota.Consumidor || nota.NFCe ? "9" : "1");
  if (!nota.Consumidor && !nota.NFCe) e.Campo("IE", dest.Ie);
  e.Fechar("dest");
}

}  // namespace tavolux::gerador
