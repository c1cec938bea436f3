// One generated note: what is drawn for it before any text is written, its
// running totals, and the writers of its groups in document order. Each
// writer appends its group to the buffer and draws what it needs, so calling
// them in another order changes the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gerador/Escrita.h"
#include "gerador/GeradorNFe.h"
#include "gerador/Tabelas.h"

namespace tavolux::gerador {

// What the whole note is, drawn first: issuer, recipient, kind of operation,
// date, series and the access key made of them.
struct Nota {
  TipoDocumento Tipo = TipoDocumento::NFeAutorizada;
  bool NFCe = false;
  std::uint32_t Numero = 0;
  std::size_t IndiceEmitente = 0;
  const Emitente* Emit = nullptr;
  const std::string* Cnpj = nullptr;   // the issuer's, check digits included
  const Destinatario* Dest = nullptr;  // none for most NFC-e
  bool Consumidor = false;             // a recipient without IE
  bool Interestadual = false;          // an NF-e to a recipient in another state
  bool Devolucao = false;              // a return of goods (industries only)
  bool Importacao = false;             // an entry of imported goods
  Data Emissao{};
  int Modelo = 55;
  int Serie = 1;
  std::uint64_t Cnf = 0;
  int Dv = 0;
  std::string Chave;  // 44 digits
  // Varied items (OpcoesGerador::NotasAmpliadas), and among them the notes
  // issued in 2026 with the tax reform's groups.
  bool Ampliada = false;
  bool Reforma = false;
  // A reform note whose items are all immune or exempt (no gIBSCBS): its
  // IBSCBSTot holds vBCIBSCBS alone.
  bool SemIbsCbs = false;
};

// Amounts of the note shared by its items, drawn after the recipient.
struct Condicoes {
  int Itens = 1;
  std::int64_t Frete = 0, Seguro = 0, Outras = 0;  // all on the first item
  int DescontoPorMil = 0;
  bool LucroReal = false;
  std::int64_t AliquotaInterna = 0;  // the issuer's state ICMS rate, hundredths of a percent
  std::int64_t Aliquota = 0;         // the rate of this operation
  std::int64_t PartilhaDestino = 0;  // share of the interstate difference owed to the destination
  // Varied items: the chance, in percent, that an item carries freight,
  // insurance or other costs of its own (the usual items put the note's on
  // the first).
  int ChanceFrete = 0, ChanceSeguro = 0, ChanceOutras = 0;
};

// The ICMSTot amounts in hundredths: the items' sums, and vNF once they are
// all known.
struct Totais {
  std::int64_t vBC = 0, vICMS = 0, vICMSDeson = 0, vFCPUFDest = 0, vICMSUFDest = 0,
               vICMSUFRemet = 0, vFCP = 0, vBCST = 0, vST = 0, vFCPST = 0, vFCPSTRet = 0, vProd = 0,
               vFrete = 0, vSeg = 0, vDesc = 0, vII = 0, vIPI = 0, vIPIDevol = 0, vPIS = 0,
               vCOFINS = 0, vOutro = 0, vNF = 0, vTotTrib = 0;
  // The reform's totals: IBSCBSTot (with gIBS and gCBS when an item has
  // gIBSCBS, gMono when one is monophasic), ISTot when an item has IS.
  std::int64_t vBCIBSCBS = 0, vIBSUF = 0, vIBSMun = 0, vCBS = 0, vIBSMono = 0, vCBSMono = 0,
               vIS = 0;
  bool ComIBSCBS = false, ComMono = false, ComIS = false;
};

// The note's value: products less discount and exempted ICMS, plus tax
// substitution, freight, insurance, other costs, import tax and IPI. The
// exempted ICMS is always deducted (the generator writes no indDeduzDeson).
std::int64_t ValorDaNota(const Totais& t);

// The note's value with the reform's taxes charged apart (vNFTot): vNF plus
// IS, IBS and CBS.
std::int64_t ValorComReforma(const Totais& t);

// Draws the note; a reform note is issued in 2026, whatever year was drawn.
Nota SortearNota(Escrita& e, TipoDocumento tipo, std::uint32_t numero, bool ampliada = false,
                 bool reforma = false);
Condicoes SortearCondicoes(Escrita& e, const Nota& nota);
// The conditions of varied items: the count from `minimo` to `maximo`
// (the usual draw when `maximo` is 0).
Condicoes SortearCondicoesVariadas(Escrita& e, const Nota& nota, int minimo, int maximo);

// The XML declaration, the nfeProc (or bare NFe) root and the infNFe start.
void AbrirNota(Escrita& e, const Nota& nota);
void EscreverIde(Escrita& e, const Nota& nota);
void EscreverEmit(Escrita& e, const Nota& nota);
void EscreverDest(Escrita& e, const Nota& nota);
// Every det; returns their totals and sets `cst_da_leitura` to the CST a reader
// takes from the first item; fills `itens`, when given, with each item.
Totais EscreverItens(Escrita& e, const Nota& nota, const Condicoes& c, std::string& cst_da_leitura,
                     std::vector<ItemGerado>* itens = nullptr);
// ICMSTot, then the reform's ISTot, IBSCBSTot and vNFTot when `nota` has them.
void EscreverTotal(Escrita& e, const Nota& nota, const Totais& t);
// Sets TemReforma and Reforma of `gerada` from `t`.
void PreencherReforma(NotaGerada& gerada, const Nota& nota, const Totais& t);
// Sets the 21 totals of `gerada` (Campos[8] to Campos[28]) from `t`.
void PreencherTotais(NotaGerada& gerada, const Totais& t);
void EscreverTransp(Escrita& e, const Nota& nota, std::int64_t frete);
// cobr (a boleto, most NF-e) and pag, adding up to `vNF`.
void EscreverPagamento(Escrita& e, const Nota& nota, std::int64_t vNF);
// infAdic and infRespTec, the last groups of infNFe.
void EscreverInformacoes(Escrita& e, const Nota& nota, const Totais& t);
// The NFC-e's infNFeSupl (QR code and query address).
void EscreverSupl(Escrita& e, const Nota& nota);
// protNFe and the end of nfeProc.
void EscreverProtNFe(Escrita& e, const Nota& nota);

// Writes one whole note document and fills `gerada`, when given, its items
// included; `opcoes` decide varied items and reform.
void EscreverNota(Escrita& e, TipoDocumento tipo, std::uint32_t numero, const OpcoesGerador& opcoes,
                  NotaGerada* gerada);

}  // namespace tavolux::gerador
