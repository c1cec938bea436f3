// The facts of a note, one entry each. Everything that follows a fact through
// the system is said here once: where the reader takes it from, where the
// store keeps it, whether and how the note sheets show it (header, width,
// cell), and whether their totals block sums it (label). The note record, the
// store's tables and statements, the reader's paths and the sheets' columns
// are all made from this table, so a new column is one more entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "comum/Tabela.h"

namespace tavolux {

// Where the store keeps a fact.
enum class TabelaCampo : std::uint8_t {
  NotasXML,     // the table NotasXML, whose columns and statements never change
  Complementos  // a table of the run alone, one row per note that has such a fact
};

// When the note sheets show a fact that has a header, and when it is read.
enum class GrupoCampo : std::uint8_t {
  Sempre,   // on every note sheet
  Reforma,  // the tax reform's totals: only in a run whose note sheets carry them
  Itens     // no note sheet shows it: the items' sheet repeats it beside each
            // item, and it is read only in a run that writes items
};

// How a fact's cell is made on the note sheets.
enum class CelulaCampo : std::uint8_t {
  Texto,     // the text as it is
  Chave,     // the access key: with hyphens, or kept as text
  Valor,     // an amount: a number shown with the decimals it was written with
  DataHora,  // a date and time: the text, or a date cell when the run asks so
};

struct CampoNota {
  // The store's column, and the fact's name in the code.
  std::string_view Coluna;
  // Its path under the note's infNFe ("ide/nNF", "total/ICMSTot/vBC"); ""
  // when the reader takes it by a rule of its own (the key, the CST).
  std::string_view Caminho;
  TabelaCampo Tabela;
  GrupoCampo Grupo;
  CelulaCampo Celula;
  // Header on the note sheets; "" when no note sheet shows the fact.
  std::string_view Cabecalho;
  // Shown by the "Sintético" mode too (every shown fact is in "Analitico").
  bool Sintetico;
  // Width of its column in "Analitico", and of a column added after the
  // sheets' own in either mode.
  int Largura;
  // Label over its total in the totals block; "" when it is not summed.
  std::string_view Rotulo;
};

// Columns 1 to 8 are texts (the key formatted); 9 on are amounts. Every
// header names the field written beneath it and every label is "Total Somado"
// followed by the amount it sums.
inline constexpr auto kCamposNota = std::to_array<CampoNota>({
    // clang-format off
    {"NUMNF", "ide/nNF", TabelaCampo::NotasXML, GrupoCampo::Sempre, CelulaCampo::Texto,
     "Numero da NF-e/NFC-e", true, 20, ""},
    {"NomeEmpresa", "emit/xNome", TabelaCampo::NotasXML, GrupoCampo::Sempre, CelulaCampo::Texto,
     "Nome Empresa", true, 40, ""},
    {"ModeloXML", "ide/mod", TabelaCampo::NotasXML, GrupoCampo::Sempre, CelulaCampo::Texto,
     "Modelo", true, 12, ""},
    {"SerieXml", "ide/serie", TabelaCampo::NotasXML, GrupoCampo::Sempre, CelulaCampo::Texto,
     "Serie", true, 12, ""},
    {"DataEmissao", "ide/dhEmi", TabelaCampo::NotasXML, GrupoCampo::Sempre, CelulaCampo::DataHora,
     "Data da Emissão", true, 25, ""},
    {"UFXml", "emit/enderEmit/UF", TabelaCampo::NotasXML, GrupoCampo::Sempre, CelulaCampo::Texto,
     "UF da Emissão", true, 15, ""},
    // The first item's ICMS (or PIS) CST, by the reader's choice rule.
    {"CSTXML", "", TabelaCampo::NotasXML, GrupoCampo::Sempre, CelulaCampo::Texto,
     "CST", true, 12, ""},
    // infNFe's Id without its first "NFe".
    {"ChaveXml", "", TabelaCampo::NotasXML, GrupoCampo::Sempre, CelulaCampo::Chave,
     "Chave de Acesso", true, 50, ""},
    {"BaseCalculo", "total/ICMSTot/vBC", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Base de Calculo", true, 17, ""},
    {"ValorIcms", "total/ICMSTot/vICMS", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor ICMS", true, 21, "Total Somado ICMS"},
    {"ValorIcmsDesonerado", "total/ICMSTot/vICMSDeson", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do ICMS Desonerado", false, 28, "Total Somado ICMS Desonerado"},
    {"ValorIcmsUfDest", "total/ICMSTot/vICMSUFDest", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do ICMS de Partilha para a UF do Destinatário", false, 64,
     "Total Somado ICMS de Partilha para a UF do Destinatário"},
    {"ValorIcmsUFet", "total/ICMSTot/vICMSUFRemet", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do ICMS de Partilha para a UF do Remetente", true, 50,
     "Total Somado ICMS de Partilha para a UF do Remetente"},
    {"ValorFundoPO", "total/ICMSTot/vFCP", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do Fundo de Combate à Pobreza (FCP)", true, 45,
     "Total Somado Fundo de Combate à Pobreza (FCP)"},
    {"ValorBCIcmsST", "total/ICMSTot/vBCST", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor da Base de Calculo do ICMS ST", false, 40,
     "Total Somado Base de Calculo do ICMS ST"},
    {"ValorTotIcmsST", "total/ICMSTot/vST", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do ICMS ST", true, 36, "Total Somado ICMS ST"},
    {"ValorFCPST", "total/ICMSTot/vFCPST", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do FCP ST", true, 25, "Total Somado FCP ST"},
    {"ValorFCPSTRet", "total/ICMSTot/vFCPSTRet", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do FCP Retido Por Substituição Tributária", false, 45,
     "Total Somado FCP Retido Por Substituição Tributária"},
    {"ValorProduto", "total/ICMSTot/vProd", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor Bruto dos Produtos ou Serviços", true, 40,
     "Total Somado Bruto dos Produtos ou Serviços"},
    {"ValorTotFrete", "total/ICMSTot/vFrete", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do Frete", true, 22, "Total Somado do Frete"},
    {"ValorTotSeguro", "total/ICMSTot/vSeg", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do Seguro", false, 25, "Total Somado do Seguro"},
    {"ValorTotDesc", "total/ICMSTot/vDesc", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do Desconto", true, 25, "Total Somado do Desconto"},
    {"ValorII", "total/ICMSTot/vII", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do II", false, 20, "Total Somado do II"},
    {"ValorTotIpi", "total/ICMSTot/vIPI", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do IPI", true, 25, "Total Somado do IPI"},
    {"ValorTotIpiDevol", "total/ICMSTot/vIPIDevol", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do IPI Devolvido", true, 25, "Total Somado do IPI Devolvido"},
    {"ValorTotPis", "total/ICMSTot/vPIS", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do PIS", true, 25, "Total Somado do PIS"},
    {"ValorTotConfins", "total/ICMSTot/vCOFINS", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor do COFINS", true, 25, "Total Somado do COFINS"},
    {"ValorTotOutros", "total/ICMSTot/vOutro", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Outras Despesas Acessórias", true, 40,
     "Total Somado de Outras Despesas Acessórias"},
    {"ValorTotNF", "total/ICMSTot/vNF", TabelaCampo::NotasXML, GrupoCampo::Sempre,
     CelulaCampo::Valor, "Valor da NF-e/NFC-e", true, 25, "Total Somado de Totas NFs"},
    // The tax reform's totals (IBS, CBS and the selective tax), after the
    // sheets' own columns in both modes.
    {"ValorBCIBSCBS", "total/IBSCBSTot/vBCIBSCBS", TabelaCampo::Complementos, GrupoCampo::Reforma,
     CelulaCampo::Valor, "Valor da Base de Cálculo do IBS/CBS", true, 36,
     "Total Somado Base de Cálculo do IBS/CBS"},
    {"ValorIBSUF", "total/IBSCBSTot/gIBS/gIBSUF/vIBSUF", TabelaCampo::Complementos,
     GrupoCampo::Reforma, CelulaCampo::Valor, "Valor do IBS da UF", true, 25,
     "Total Somado IBS da UF"},
    {"ValorIBSMun", "total/IBSCBSTot/gIBS/gIBSMun/vIBSMun", TabelaCampo::Complementos,
     GrupoCampo::Reforma, CelulaCampo::Valor, "Valor do IBS do Município", true, 27,
     "Total Somado IBS do Município"},
    {"ValorIBS", "total/IBSCBSTot/gIBS/vIBS", TabelaCampo::Complementos, GrupoCampo::Reforma,
     CelulaCampo::Valor, "Valor do IBS", true, 25, "Total Somado IBS"},
    {"ValorCBS", "total/IBSCBSTot/gCBS/vCBS", TabelaCampo::Complementos, GrupoCampo::Reforma,
     CelulaCampo::Valor, "Valor da CBS", true, 25, "Total Somado CBS"},
    {"ValorIBSMono", "total/IBSCBSTot/gMono/vIBSMono", TabelaCampo::Complementos,
     GrupoCampo::Reforma, CelulaCampo::Valor, "Valor do IBS Monofásico", true, 25,
     "Total Somado IBS Monofásico"},
    {"ValorCBSMono", "total/IBSCBSTot/gMono/vCBSMono", TabelaCampo::Complementos,
     GrupoCampo::Reforma, CelulaCampo::Valor, "Valor da CBS Monofásica", true, 25,
     "Total Somado CBS Monofásica"},
    {"ValorIS", "total/ISTot/vIS", TabelaCampo::Complementos, GrupoCampo::Reforma,
     CelulaCampo::Valor, "Valor do Imposto Seletivo", true, 27, "Total Somado Imposto Seletivo"},
    {"ValorNFTot", "total/vNFTot", TabelaCampo::Complementos, GrupoCampo::Reforma,
     CelulaCampo::Valor, "Valor Total da NF com IBS/CBS/IS", true, 34,
     "Total Somado das NFs com IBS/CBS/IS"},
    // The issuer's and the recipient's identification, for the items' sheet.
    {"CNPJEmitente", "emit/CNPJ|CPF", TabelaCampo::Complementos, GrupoCampo::Itens,
     CelulaCampo::Texto, "", false, 0, ""},
    {"CNPJDestinatario", "dest/CNPJ|CPF|idEstrangeiro", TabelaCampo::Complementos,
     GrupoCampo::Itens, CelulaCampo::Texto, "", false, 0, ""},
    {"NomeDestinatario", "dest/xNome", TabelaCampo::Complementos, GrupoCampo::Itens,
     CelulaCampo::Texto, "", false, 0, ""},
    {"UFDestinatario", "dest/enderDest/UF", TabelaCampo::Complementos, GrupoCampo::Itens,
     CelulaCampo::Texto, "", false, 0, ""},
    // clang-format on
});

inline constexpr std::size_t kQuantidadeCamposNota = kCamposNota.size();

// The index of the fact whose store column is `coluna`; a name that is not in
// the table does not compile.
consteval std::size_t CampoDaNota(std::string_view coluna) {
  return IndiceDaColuna(kCamposNota, coluna);
}

// The facts the code names by themselves.
namespace campo {
inline constexpr std::size_t NUMNF = CampoDaNota("NUMNF");
inline constexpr std::size_t NomeEmpresa = CampoDaNota("NomeEmpresa");
inline constexpr std::size_t ModeloXML = CampoDaNota("ModeloXML");
inline constexpr std::size_t SerieXml = CampoDaNota("SerieXml");
inline constexpr std::size_t DataEmissao = CampoDaNota("DataEmissao");
inline constexpr std::size_t UFXml = CampoDaNota("UFXml");
inline constexpr std::size_t CNPJEmitente = CampoDaNota("CNPJEmitente");
inline constexpr std::size_t CNPJDestinatario = CampoDaNota("CNPJDestinatario");
inline constexpr std::size_t NomeDestinatario = CampoDaNota("NomeDestinatario");
inline constexpr std::size_t UFDestinatario = CampoDaNota("UFDestinatario");
inline constexpr std::size_t CSTXML = CampoDaNota("CSTXML");
inline constexpr std::size_t ChaveXml = CampoDaNota("ChaveXml");
}  // namespace campo

// How many facts the store keeps in `tabela`.
constexpr std::size_t CamposNaTabela(TabelaCampo tabela) {
  std::size_t n = 0;
  for (const CampoNota& c : kCamposNota) n += c.Tabela == tabela ? 1 : 0;
  return n;
}

}  // namespace tavolux
