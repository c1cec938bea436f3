// The columns of the report's sheets, one table for both sheet modes: each
// column's header, the note field written into it, how its cell is made, and
// the accumulator and label of the summed ones. The "Sintético" mode keeps
// the columns marked for it, in the same order; widths belong to the column
// letter and are the same in both modes.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "comum/NotaFiscal.h"
#include "report/Totais.h"

namespace tavolux::colunas {

// The access key column; the value columns start right after it.
inline constexpr int kColunaChave = 8;
inline constexpr int kPrimeiraColunaValor = kColunaChave + 1;

enum class Celula {
  Texto,  // the field unchanged
  Chave,  // the access key, formatted or kept as text
  Valor,  // an amount, every "." turned into ","
};

struct Coluna {
  const char* Cabecalho;
  std::string NotaFiscal::*Campo;
  Celula Tipo;
  bool Sintetico;                // the "Sintético" mode has it too
  Dinheiro Totais::*Acumulador;  // nullptr: the column is not summed
  const char* Rotulo;            // the label over its total, when summed
};

// Every header names the field written into its column; every label is
// "Total Somado " and the amount it sums.
inline constexpr std::array<Coluna, 29> kColunas = {{
    {"Numero da NF-e/NFC-e", &NotaFiscal::NUMNF, Celula::Texto, true, nullptr, nullptr},
    {"Nome Empresa", &NotaFiscal::NomeEmpresa, Celula::Texto, true, nullptr, nullptr},
    {"Modelo", &NotaFiscal::ModeloXML, Celula::Texto, true, nullptr, nullptr},
    {"Serie", &NotaFiscal::SerieXml, Celula::Texto, true, nullptr, nullptr},
    {"Data da Emissão", &NotaFiscal::DataEmissao, Celula::Texto, true, nullptr, nullptr},
    {"UF da Emissão", &NotaFiscal::UFXml, Celula::Texto, true, nullptr, nullptr},
    {"CST", &NotaFiscal::CSTXML, Celula::Texto, true, nullptr, nullptr},
    {"Chave de Acesso", &NotaFiscal::ChaveXml, Celula::Chave, true, nullptr, nullptr},
    {"Base de Calculo", &NotaFiscal::BaseCalculo, Celula::Valor, true, nullptr, nullptr},
    {"Valor ICMS", &NotaFiscal::ValorIcms, Celula::Valor, true, &Totais::ICMS, "Total Somado ICMS"},
    {"Valor do ICMS Desonerado", &NotaFiscal::ValorIcmsDesonerado, Celula::Valor, false,
     &Totais::ICMSDesonerado, "Total Somado ICMS Desonerado"},
    {"Valor do ICMS de Partilha para a UF do Destinatário", &NotaFiscal::ValorIcmsUfDest,
     Celula::Valor, false, &Totais::ICMSUFdest,
     "Total Somado ICMS de Partilha para a UF do Destinatário"},
    {"Valor do ICMS de Partilha para a UF do Remetente", &NotaFiscal::ValorIcmsUFet, Celula::Valor,
     true, &Totais::ICMSUFret, "Total Somado ICMS de Partilha para a UF do Remetente"},
    {"Valor do Fundo de Combate à Pobreza (FCP)", &NotaFiscal::ValorFundoPO, Celula::Valor, true,
     &Totais::FundoPO, "Total Somado Fundo de Combate à Pobreza (FCP)"},
    {"Valor da Base de Calculo do ICMS ST", &NotaFiscal::ValorBCIcmsST, Celula::Valor, false,
     &Totais::BCICMSST, "Total Somado Base de Calculo do ICMS ST"},
    {"Valor do ICMS ST", &NotaFiscal::ValorTotIcmsST, Celula::Valor, true, &Totais::TotICMSST,
     "Total Somado ICMS ST"},
    {"Valor do FCP ST", &NotaFiscal::ValorFCPST, Celula::Valor, true, &Totais::FCPST,
     "Total Somado FCP ST"},
    {"Valor do FCP Retido Por Substituição Tributária", &NotaFiscal::ValorFCPSTRet, Celula::Valor,
     false, &Totais::FCPSTRet, "Total Somado FCP Retido Por Substituição Tributária"},
    {"Valor Bruto dos Produtos ou Serviços", &NotaFiscal::ValorProduto, Celula::Valor, true,
     &Totais::ValorProduto, "Total Somado Bruto dos Produtos ou Serviços"},
    {"Valor do Frete", &NotaFiscal::ValorTotFrete, Celula::Valor, true, &Totais::TotFrete,
     "Total Somado do Frete"},
    {"Valor do Seguro", &NotaFiscal::ValorTotSeguro, Celula::Valor, false, &Totais::TotSeguro,
     "Total Somado do Seguro"},
    {"Valor do Desconto", &NotaFiscal::ValorTotDesc, Celula::Valor, true, &Totais::TotDesc,
     "Total Somado do Desconto"},
    {"Valor do II", &NotaFiscal::ValorII, Celula::Valor, false, &Totais::II, "Total Somado do II"},
    {"Valor do IPI", &NotaFiscal::ValorTotIpi, Celula::Valor, true, &Totais::TotIPI,
     "Total Somado do IPI"},
    {"Valor do IPI Devolvido", &NotaFiscal::ValorTotIpiDevol, Celula::Valor, true,
     &Totais::TotIPIDevol, "Total Somado do IPI Devolvido"},
    {"Valor do PIS", &NotaFiscal::ValorTotPis, Celula::Valor, true, &Totais::TotPIS,
     "Total Somado do PIS"},
    {"Valor do COFINS", &NotaFiscal::ValorTotConfins, Celula::Valor, true, &Totais::TotConfins,
     "Total Somado do COFINS"},
    {"Outras Despesas Acessórias", &NotaFiscal::ValorTotOutros, Celula::Valor, true,
     &Totais::TotOutros, "Total Somado de Outras Despesas Acessórias"},
    {"Valor da NF-e/NFC-e", &NotaFiscal::ValorTotNF, Celula::Valor, true, &Totais::Nf,
     "Total Somado de Totas NFs"},
}};

// The columns of sheet mode `modo` in sheet order: all of them for 0
// "Analitico", the marked ones for 1 "Sintético" (and any other mode). Column n of the sheet is
// element n - 1.
const std::vector<Coluna>& ColunasDoModo(int modo);

// Widths by column letter, A to AC; a mode sets the widths of its own
// columns only, so "Sintético" leaves X..AC at the spreadsheet's default.
struct Largura {
  const char* Letra;
  int Valor;
};

inline constexpr std::array<Largura, kColunas.size()> kLarguras = {{
    {"A", 20}, {"B", 40}, {"C", 12},  {"D", 12},  {"E", 25},  {"F", 15}, {"G", 12}, {"H", 50},
    {"I", 17}, {"J", 21}, {"K", 28},  {"L", 64},  {"M", 50},  {"N", 45}, {"O", 40}, {"P", 36},
    {"Q", 25}, {"R", 45}, {"S", 40},  {"T", 22},  {"U", 25},  {"V", 25}, {"W", 20}, {"X", 25},
    {"Y", 25}, {"Z", 25}, {"AA", 25}, {"AB", 40}, {"AC", 25},
}};

}  // namespace tavolux::colunas
