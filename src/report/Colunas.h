// The column tables of the report's sheets: letter, width and header of each
// column in both sheet modes, the note field written into each value column,
// and the accumulator and label of each summed column.
#pragma once

#include <array>
#include <string>

#include "nfe/NotaFiscal.h"
#include "report/Relatorio.h"

namespace tavolux::colunas {

// Mode 0 "Analitico" uses columns 1..29 (A..AC), mode 1 "Sintético" 1..23 (A..W).
inline constexpr int kColunasAnalitico = 29;
inline constexpr int kColunasSintetico = 23;
// The access key column; the value columns start right after it.
inline constexpr int kColunaChave = 8;
inline constexpr int kPrimeiraColunaValor = 9;

struct Largura {
  const char* Letra;
  int Valor;
};

// Widths belong to the letter and are the same in both modes.
inline constexpr std::array<Largura, kColunasAnalitico> kLarguras = {{
    {"A", 20}, {"B", 40}, {"C", 12},  {"D", 12},  {"E", 25},  {"F", 15}, {"G", 12}, {"H", 50},
    {"I", 17}, {"J", 21}, {"K", 28},  {"L", 64},  {"M", 50},  {"N", 45}, {"O", 40}, {"P", 36},
    {"Q", 25}, {"R", 45}, {"S", 40},  {"T", 22},  {"U", 25},  {"V", 25}, {"W", 20}, {"X", 25},
    {"Y", 25}, {"Z", 25}, {"AA", 25}, {"AB", 40}, {"AC", 25},
}};

// Every header names the field written into its column.
inline constexpr std::array<const char*, kColunasAnalitico> kCabecalhosAnalitico = {{
    "Numero da NF-e/NFC-e",
    "Nome Empresa",
    "Modelo",
    "Serie",
    "Data da Emissão",
    "UF da Emissão",
    "CST",
    "Chave de Acesso",
    "Base de Calculo",
    "Valor ICMS",
    "Valor do ICMS Desonerado",
    "Valor do ICMS de Partilha para a UF do Destinatário",
    "Valor do ICMS de Partilha para a UF do Remetente",
    "Valor do Fundo de Combate à Pobreza (FCP)",
    "Valor da Base de Calculo do ICMS ST",
    "Valor do ICMS ST",
    "Valor do FCP ST",
    "Valor do FCP Retido Por Substituição Tributária",
    "Valor Bruto dos Produtos ou Serviços",
    "Valor do Frete",
    "Valor do Seguro",
    "Valor do Desconto",
    "Valor do II",
    "Valor do IPI",
    "Valor do IPI Devolvido",
    "Valor do PIS",
    "Valor do COFINS",
    "Outras Despesas Acessórias",
    "Valor da NF-e/NFC-e",
}};

inline constexpr std::array<const char*, kColunasSintetico> kCabecalhosSintetico = {{
    "Numero da NF-e/NFC-e",
    "Nome Empresa",
    "Modelo",
    "Serie",
    "Data da Emissão",
    "UF da Emissão",
    "CST",
    "Chave de Acesso",
    "Base de Calculo",
    "Valor ICMS",
    "Valor do ICMS de Partilha para a UF do Remetente",
    "Valor do Fundo de Combate à Pobreza (FCP)",
    "Valor do ICMS ST",
    "Valor do FCP ST",
    "Valor Bruto dos Produtos ou Serviços",
    "Valor do Frete",
    "Valor do Desconto",
    "Valor do IPI",
    "Valor do IPI Devolvido",
    "Valor do PIS",
    "Valor do COFINS",
    "Outras Despesas Acessórias",
    "Valor da NF-e/NFC-e",
}};

using Campo = std::string NotaFiscal::*;

// Columns 1..7 take the field unchanged; column 8 is the key.
inline constexpr std::array<Campo, kColunaChave - 1> kCamposTexto = {{
    &NotaFiscal::NUMNF,
    &NotaFiscal::NomeEmpresa,
    &NotaFiscal::ModeloXML,
    &NotaFiscal::SerieXml,
    &NotaFiscal::DataEmissao,
    &NotaFiscal::UFXml,
    &NotaFiscal::CSTXML,
}};

// Value columns from column 9 on, in column order.
inline constexpr std::array<Campo, kColunasAnalitico - kColunaChave> kValoresAnalitico = {{
    &NotaFiscal::BaseCalculo,     &NotaFiscal::ValorIcms,        &NotaFiscal::ValorIcmsDesonerado,
    &NotaFiscal::ValorIcmsUfDest, &NotaFiscal::ValorIcmsUFet,    &NotaFiscal::ValorFundoPO,
    &NotaFiscal::ValorBCIcmsST,   &NotaFiscal::ValorTotIcmsST,   &NotaFiscal::ValorFCPST,
    &NotaFiscal::ValorFCPSTRet,   &NotaFiscal::ValorProduto,     &NotaFiscal::ValorTotFrete,
    &NotaFiscal::ValorTotSeguro,  &NotaFiscal::ValorTotDesc,     &NotaFiscal::ValorII,
    &NotaFiscal::ValorTotIpi,     &NotaFiscal::ValorTotIpiDevol, &NotaFiscal::ValorTotPis,
    &NotaFiscal::ValorTotConfins, &NotaFiscal::ValorTotOutros,   &NotaFiscal::ValorTotNF,
}};

inline constexpr std::array<Campo, kColunasSintetico - kColunaChave> kValoresSintetico = {{
    &NotaFiscal::BaseCalculo,
    &NotaFiscal::ValorIcms,
    &NotaFiscal::ValorIcmsUFet,
    &NotaFiscal::ValorFundoPO,
    &NotaFiscal::ValorTotIcmsST,
    &NotaFiscal::ValorFCPST,
    &NotaFiscal::ValorProduto,
    &NotaFiscal::ValorTotFrete,
    &NotaFiscal::ValorTotDesc,
    &NotaFiscal::ValorTotIpi,
    &NotaFiscal::ValorTotIpiDevol,
    &NotaFiscal::ValorTotPis,
    &NotaFiscal::ValorTotConfins,
    &NotaFiscal::ValorTotOutros,
    &NotaFiscal::ValorTotNF,
}};

// A summed column: where it is, which accumulator receives it and the label
// over its total. An accumulator has the same label in both modes.
struct Somada {
  int Coluna;
  Dinheiro Totais::*Acumulador;
  const char* Rotulo;
};

inline constexpr std::array<Somada, 20> kSomadasAnalitico = {{
    {10, &Totais::ICMS, "Total Somado ICMS"},
    {11, &Totais::ICMSDesonerado, "Total Somado ICMS Desonerado"},
    {12, &Totais::ICMSUFdest, "Total Somado ICMS de Partilha para a UF do Destinatário"},
    {13, &Totais::ICMSUFret, "Total Somado ICMS de Partilha para a UF do Remetente"},
    {14, &Totais::FundoPO, "Total Somado Fundo de Combate à Pobreza (FCP)"},
    {15, &Totais::BCICMSST, "Total Somado Base de Calculo do ICMS ST"},
    {16, &Totais::TotICMSST, "Total Somado ICMS ST"},
    {17, &Totais::FCPST, "Total Somado FCP ST"},
    {18, &Totais::FCPSTRet, "Total Somado FCP Retido Por Substituição Tributária"},
    {19, &Totais::ValorProduto, "Total Somado Bruto dos Produtos ou Serviços"},
    {20, &Totais::TotFrete, "Total Somado do Frete"},
    {21, &Totais::TotSeguro, "Total Somado do Seguro"},
    {22, &Totais::TotDesc, "Total Somado do Desconto"},
    {23, &Totais::II, "Total Somado do II"},
    {24, &Totais::TotIPI, "Total Somado do IPI"},
    {25, &Totais::TotIPIDevol, "Total Somado do IPI Devolvido"},
    {26, &Totais::TotPIS, "Total Somado do PIS"},
    {27, &Totais::TotConfins, "Total Somado do COFINS"},
    {28, &Totais::TotOutros, "Total Somado de Outras Despesas Acessórias"},
    {29, &Totais::Nf, "Total Somado de Totas NFs"},
}};

inline constexpr std::array<Somada, 14> kSomadasSintetico = {{
    {10, &Totais::ICMS, "Total Somado ICMS"},
    {11, &Totais::ICMSUFret, "Total Somado ICMS de Partilha para a UF do Remetente"},
    {12, &Totais::FundoPO, "Total Somado Fundo de Combate à Pobreza (FCP)"},
    {13, &Totais::TotICMSST, "Total Somado ICMS ST"},
    {14, &Totais::FCPST, "Total Somado FCP ST"},
    {15, &Totais::ValorProduto, "Total Somado Bruto dos Produtos ou Serviços"},
    {16, &Totais::TotFrete, "Total Somado do Frete"},
    {17, &Totais::TotDesc, "Total Somado do Desconto"},
    {18, &Totais::TotIPI, "Total Somado do IPI"},
    {19, &Totais::TotIPIDevol, "Total Somado do IPI Devolvido"},
    {20, &Totais::TotPIS, "Total Somado do PIS"},
    {21, &Totais::TotConfins, "Total Somado do COFINS"},
    {22, &Totais::TotOutros, "Total Somado de Outras Despesas Acessórias"},
    {23, &Totais::Nf, "Total Somado de Totas NFs"},
}};

}  // namespace tavolux::colunas
