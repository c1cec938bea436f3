// Generator of realistic NF-e / NFC-e 4.00 documents (notes, denials and
// events) for tests, the sample folder and benchmarks. It uses only the C++
// standard library, so the tests have a source of truth independent of the
// reader they check.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tavolux::gerador {

// One item (det) as a reader must see it: the texts written in the document,
// unescaped, and "" where the element is absent. Quantities and prices keep
// the digits written ("2.5000", "12.3456000000").
struct ItemGerado {
  std::string Item, Codigo, Descricao, Ncm, Cest, Cfop, Unidade;  // nItem and prod
  std::string Quantidade, ValorUnitario, ValorProduto;            // qCom, vUnCom, vProd
  std::string Frete, Seguro, Desconto, OutrasDespesas;            // vFrete, vSeg, vDesc, vOutro
  // From the item's one ICMS group: orig, CST or CSOSN, vBC, pICMS, vICMS,
  // vBCST, pICMSST, vICMSST, vFCP, vFCPST.
  std::string Origem, CstIcms, BaseIcms, AliquotaIcms, ValorIcms, BaseIcmsSt, AliquotaIcmsSt,
      ValorIcmsSt, ValorFcp, ValorFcpSt;
  std::string CstIpi, ValorIpi, CstPis, ValorPis, CstCofins, ValorCofins;
  // IBSCBS: CST and cClassTrib; the rest from gIBSCBS (vBC, pIBSUF, vIBSUF,
  // pIBSMun, vIBSMun, pCBS, vCBS).
  std::string CstIbsCbs, ClassificacaoTributaria, BaseIbsCbs, AliquotaIbsUf, ValorIbsUf,
      AliquotaIbsMun, ValorIbsMun, AliquotaCbs, ValorCbs;
};

// A column of the items as a checker compares them: its header, the field,
// and whether it is an amount summed beneath the items (quantities, prices,
// rates and codes are not).
struct ColunaItem {
  const char* Cabecalho;
  std::string ItemGerado::*Campo;
  bool Somada;
};

// The 39 item columns, from "Item" to "Valor da CBS", in sheet order.
std::span<const ColunaItem> ColunasItem();

// The reform totals of a note, in sheet order: vBCIBSCBS, vIBSUF, vIBSMun,
// vIBS, vCBS, vIBSMono, vCBSMono, vIS, vNFTot.
inline constexpr std::size_t kTotaisReforma = 9;

// A reform total: its header and its element under infNFe/total.
struct ColunaReforma {
  const char* Cabecalho;
  const char* Caminho;
};
std::span<const ColunaReforma, kTotaisReforma> ColunasReforma();

// Where a note ends up once the whole folder is read: denied when its
// authority denied it; else cancelled when a registered cancellation of its
// key is anywhere in the folder; else authorised.
enum class Situacao { Autorizada, Cancelada, Denegada };

// The 29 texts a reader must take from a generated note, its key, and what
// the extra sheets show of it.
struct NotaGerada {
  // The 44-digit access key (Id of infNFe without its "NFe" prefix).
  std::string Chave;
  // In the store's column order: nNF, emit/xNome, mod, serie, dhEmi,
  // enderEmit/UF, CST of the first item (ICMS70, ICMS00, ICMS40, ICMS41,
  // ICMS60 in this order, else PIS/PISOutr, else empty), key, then vBC vICMS
  // vICMSDeson vICMSUFDest vICMSUFRemet vFCP vBCST vST vFCPST vFCPSTRet vProd
  // vFrete vSeg vDesc vII vIPI vIPIDevol vPIS vCOFINS vOutro vNF.
  std::array<std::string, 29> Campos;
  // emit/CNPJ; dest/CNPJ or dest/CPF, dest/xNome, dest/enderDest/UF ("" when
  // the note names no recipient or no address).
  std::string CnpjEmitente, DocumentoDestinatario, Destinatario, UfDestinatario;
  std::vector<ItemGerado> Itens;  // every det, in document order
  // True when total holds IBSCBSTot or ISTot; then Reforma holds their texts
  // ("" where absent), in ColunasReforma() order.
  bool TemReforma = false;
  std::array<std::string, kTotaisReforma> Reforma;
  // The note's file, set by GerarPasta in its answer key
  // (OpcoesGerador::Gabarito).
  std::string Arquivo;
  // Denied or authorised as written; GerarPasta's answer key makes it
  // cancelled when the folder holds a registered cancellation of the key.
  Situacao SituacaoFinal = Situacao::Autorizada;
};

// One event as the "Eventos" sheet shows it: a procEventoNFe with its own
// return, or an authority's return (retEvento) standing alone, in a
// retEnvEvento or appended to a note. "" where the document has no value.
struct EventoGerado {
  std::string Arquivo;          // the file that holds it
  std::string Chave;            // chNFe
  std::string Tipo;             // tpEvento
  std::string Descricao;        // descEvento, or the return's xEvento
  std::string Sequencia;        // nSeqEvento
  std::string Data;             // dhEvento, or the return's dhRegEvento
  std::string Protocolo;        // the return's nProt
  std::string Situacao;         // the return's "cStat - xMotivo"
  std::string Registrado;       // "Sim" for 135, 136, 155; "Não" for another result
  std::string Texto;            // xCorrecao or xJust
  std::string ChaveSubstituta;  // chNFeRef
  // True when it cancels its key: tpEvento 110111 or 110112 with cStat 135,
  // 136 or 155.
  bool Cancela = false;
};

// What the options add to the documents. All off by default, and then every
// seed and count gives, byte for byte, the documents it gave before them.
struct OpcoesGerador {
  // Items per note drawn from ItensMinimo to ItensMaximo (1 to 990); 0 keeps
  // the usual draw. Either this or Reforma writes the varied items: several
  // CFOPs, ICMS groups and rates, IPI, PIS and COFINS groups in one note,
  // freight, insurance, other costs and discounts on some items.
  int ItensMinimo = 0, ItensMaximo = 0;
  // Share of notes (0 to 1) issued in 2026 with the tax reform's groups:
  // IBSCBS on every item, IS on some, IBSCBSTot, ISTot and vNFTot.
  double Reforma = 0;
  // Chains of correction letters (nSeqEvento 1, 2, 3...), cancellations with
  // their justification, and NFC-e cancelled by substitution (110112).
  bool Eventos = false;
  // The authority's returns where issuing programs save them: appended to
  // a note (alone or in a retEnvEvento), in files of their own, rejected
  // ones, a correction letter's, and another note's.
  bool Retornos = false;
  // GerarPasta fills ResumoPasta::NotasGeradas and EventosGerados (memory
  // grows with the folder: tests only).
  bool Gabarito = false;

  // True when the notes themselves change (varied items or the reform).
  bool NotasAmpliadas() const { return ItensMaximo > 0 || Reforma > 0; }
};

// The kinds of note document the generator writes.
enum class TipoDocumento {
  NFeAutorizada,    // nfeProc: NFe (infNFe + Signature) + protNFe, cStat 100
  NFCeAutorizada,   // nfeProc of a model 65 note: infNFe + infNFeSupl + Signature
  NFeSemProtocolo,  // bare NFe root (infNFe + Signature), no protocol
  NFeNaoAssinada,   // nfeProc whose NFe holds infNFe alone (no Signature)
  Denegada,         // nfeProc with protNFe cStat 302 "Uso Denegado : ..."
};

// The events the generator writes on request.
enum class TipoEvento {
  Cancelamento,                 // 110111, with xJust
  CancelamentoPorSubstituicao,  // 110112, with xJust and chNFeRef (NFC-e)
  CartaDeCorrecao,              // 110110, with xCorrecao
};

// One event: of which key, its sequence number and its texts.
struct PedidoEvento {
  TipoEvento Tipo = TipoEvento::Cancelamento;
  std::string Chave;
  int Sequencia = 1;            // nSeqEvento, 1 to 99
  std::string Texto;            // xJust or xCorrecao, unescaped
  std::string ChaveSubstituta;  // chNFeRef of a cancellation by substitution
};

// How the authority's return of an event is saved.
enum class FormaRetorno {
  Avulso,      // a document whose root is retEvento
  LoteAvulso,  // a document whose root is retEnvEvento holding the retEvento
  Anexo,       // a retEvento to append inside a note's nfeProc
  LoteAnexo,   // a retEnvEvento (with its namespace) to append inside nfeProc
};

// Deterministic document generator: the same seed gives the same bytes.
class GeradorNFe {
 public:
  // Starts the pseudo-random sequence at `semente` (any value, 0 included);
  // `opcoes` decide the notes' items and reform groups.
  explicit GeradorNFe(std::uint64_t semente, const OpcoesGerador& opcoes = {});

  // Returns one note document of the given kind (UTF-8 XML text); fills
  // `nota`, when given, with what a reader must extract from it, its items
  // included.
  std::string GerarNota(TipoDocumento tipo, NotaGerada* nota = nullptr);

  // Returns a procEventoNFe cancelling `chave` (tpEvento 110111) with its
  // retEvento; `chave` is copied as given, even if it is not 44 digits.
  std::string GerarCancelamento(const std::string& chave);

  // Returns a procEventoNFe of a correction letter (tpEvento 110110) for
  // `chave`; a reader that takes every event as a cancellation counts it so.
  std::string GerarOutroEvento(const std::string& chave);

  // Returns a procEventoNFe of `pedido`: the event, its signature and the
  // authority's answer (cStat 135); fills `gerado`, when given, with its
  // row. Texts longer than the layout allows are cut (xCorrecao to 1,000
  // characters, xJust to 255).
  std::string GerarEvento(const PedidoEvento& pedido, EventoGerado* gerado = nullptr);

  // Returns the authority's return of `pedido`'s event, saved as `forma`
  // says: registered (cStat 135, with protocol) or, when `rejeitado`,
  // refused as a duplicate (cStat 573, without protocol). The appended forms
  // are fragments to put before a note's "</nfeProc>".
  std::string GerarRetorno(const PedidoEvento& pedido, FormaRetorno forma, bool rejeitado,
                           EventoGerado* gerado = nullptr);

 private:
  OpcoesGerador opcoes_;
  std::uint64_t estado_;  // the random sequence
  std::uint32_t numero_;  // nNF of the last note; each note takes a higher one
  std::string texto_;     // reused between documents
};

// What GerarPasta wrote.
struct ResumoPasta {
  int Notas = 0;            // note documents (any kind, denied ones included)
  int Canceladas = 0;       // cancellation events (110111)
  int CanceladasAntes = 0;  // of those, files listed before their note's file
  int Denegadas = 0;        // denied notes (also counted in Notas)
  int Eventos = 0;          // other events (correction letters)
  int Lixo = 0;             // files named .xml that are not XML
  int Substituicoes = 0;    // cancellations by substitution (110112)
  int Retornos = 0;         // the authority's returns: in files of their own and appended to notes
  std::vector<std::string> Arquivos;  // file names written, in order written
  // With OpcoesGerador::Gabarito: every note (its file and final situation
  // set) and every row of the "Eventos" sheet, both in the order the folder
  // lists their files (names compared with ASCII letters upper-cased, then
  // byte by byte), events of one file in document order.
  std::vector<NotaGerada> NotasGeradas;
  std::vector<EventoGerado> EventosGerados;
};

// Writes `quantidade` documents into `pasta` (created when missing) and
// returns what it wrote; throws std::runtime_error when a file cannot be
// written. Without `mistura` every document is an authorised NF-e or NFC-e;
// with it, a realistic mix of notes, bare notes, denials, cancellations
// (sorting before and after their notes), correction letters and one junk
// file. `opcoes` add varied items, the reform, more events and the
// authority's returns; each new kind appears at least once when the folder
// has room (its events need notes of their own). `quantidade` <= 0 writes
// nothing.
ResumoPasta GerarPasta(const std::string& pasta, int quantidade, std::uint64_t semente,
                       bool mistura, const OpcoesGerador& opcoes = {});

// Returns the modulo-11 check digit of the first 43 digits of an access key
// (0 when the remainder leaves 10 or 11).
int DigitoVerificador(const std::string& chave43);

}  // namespace tavolux::gerador
