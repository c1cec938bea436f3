// Generator of realistic NF-e / NFC-e 4.00 documents (notes, denials and
// events) for tests, the sample folder and benchmarks. It uses only the C++
// standard library, so the tests have a source of truth independent of the
// reader they check.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavolux::gerador {

// The 29 texts a reader must take from a generated note, and its key.
struct NotaGerada {
  // The 44-digit access key (Id of infNFe without its "NFe" prefix).
  std::string Chave;
  // In the store's column order: nNF, emit/xNome, mod, serie, dhEmi,
  // enderEmit/UF, CST of the first item (ICMS70, ICMS00, ICMS40, ICMS41,
  // ICMS60 in this order, else PIS/PISOutr, else empty), key, then vBC vICMS
  // vICMSDeson vICMSUFDest vICMSUFRemet vFCP vBCST vST vFCPST vFCPSTRet vProd
  // vFrete vSeg vDesc vII vIPI vIPIDevol vPIS vCOFINS vOutro vNF.
  std::array<std::string, 29> Campos;
};

// The kinds of note document the generator writes.
enum class TipoDocumento {
  NFeAutorizada,    // nfeProc: NFe (infNFe + Signature) + protNFe, cStat 100
  NFCeAutorizada,   // nfeProc of a model 65 note: infNFe + infNFeSupl + Signature
  NFeSemProtocolo,  // bare NFe root (infNFe + Signature), no protocol
  NFeNaoAssinada,   // nfeProc whose NFe holds infNFe alone (no Signature)
  Denegada,         // nfeProc with protNFe cStat 302 "Uso Denegado : ..."
};

// Deterministic document generator: the same seed gives the same bytes.
class GeradorNFe {
 public:
  // Starts the pseudo-random sequence at `semente` (any value, 0 included).
  explicit GeradorNFe(std::uint64_t semente);

  // Returns one note document of the given kind (UTF-8 XML text); fills
  // `nota`, when given, with what a reader must extract from it.
  std::string GerarNota(TipoDocumento tipo, NotaGerada* nota = nullptr);

  // Returns a procEventoNFe cancelling `chave` (tpEvento 110111) with its
  // retEvento; `chave` is copied as given, even if it is not 44 digits.
  std::string GerarCancelamento(const std::string& chave);

  // Returns a procEventoNFe of a correction letter (tpEvento 110110) for
  // `chave`; a reader that takes every event as a cancellation counts it so.
  std::string GerarOutroEvento(const std::string& chave);

 private:
  std::uint64_t estado_;  // the random sequence
  std::uint32_t numero_;  // nNF of the last note; each note takes a higher one
  std::string texto_;     // reused between documents
};

// What GerarPasta wrote.
struct ResumoPasta {
  int Notas = 0;                      // note documents (any kind, denied ones included)
  int Canceladas = 0;                 // cancellation events (110111)
  int CanceladasAntes = 0;            // of those, files listed before their note's file
  int Denegadas = 0;                  // denied notes (also counted in Notas)
  int Eventos = 0;                    // other events (correction letters), listed after their note
  int Lixo = 0;                       // files named .xml that are not XML
  std::vector<std::string> Arquivos;  // file names written, in order written
};

// Writes `quantidade` documents into `pasta` (created when missing) and
// returns what it wrote; throws std::runtime_error when a file cannot be
// written. Without `mistura` every document is an authorised NF-e or NFC-e;
// with it, a realistic mix of notes, bare notes, denials, cancellations
// (sorting before and after their notes), correction letters and one junk
// file. `quantidade` <= 0 writes nothing.
ResumoPasta GerarPasta(const std::string& pasta, int quantidade, std::uint64_t semente,
                       bool mistura);

// Returns the modulo-11 check digit of the first 43 digits of an access key
// (0 when the remainder leaves 10 or 11).
int DigitoVerificador(const std::string& chave43);

}  // namespace tavolux::gerador
