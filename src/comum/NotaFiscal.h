// What the system keeps of one note: the 29 texts named as the store's
// columns, in the store's column order, plus the row's situation code. Every
// field is the document's text unchanged; an absent element is empty text.
#pragma once

#include <array>
#include <string>

namespace tavolux {

struct NotaFiscal {
  std::string NUMNF;
  std::string NomeEmpresa;
  std::string ModeloXML;
  std::string SerieXml;
  std::string DataEmissao;
  std::string UFXml;
  std::string CSTXML;
  std::string ChaveXml;
  std::string BaseCalculo;
  std::string ValorIcms;
  std::string ValorIcmsDesonerado;
  std::string ValorIcmsUfDest;
  std::string ValorIcmsUFet;
  std::string ValorFundoPO;
  std::string ValorBCIcmsST;
  std::string ValorTotIcmsST;
  std::string ValorFCPST;
  std::string ValorFCPSTRet;
  std::string ValorProduto;
  std::string ValorTotFrete;
  std::string ValorTotSeguro;
  std::string ValorTotDesc;
  std::string ValorII;
  std::string ValorTotIpi;
  std::string ValorTotIpiDevol;
  std::string ValorTotPis;
  std::string ValorTotConfins;
  std::string ValorTotOutros;
  std::string ValorTotNF;
  // "A", "C", "AC" or "D"; filled by the cancelled and denied reads only.
  std::string Situacao;
};

// One data field: its store column and its member.
struct CampoNota {
  const char* Coluna;
  std::string NotaFiscal::*Membro;
};

// The 29 data fields in the store's column order (Situacao is not one).
inline constexpr std::array<CampoNota, 29> CamposNota = {{
    {"NUMNF", &NotaFiscal::NUMNF},
    {"NomeEmpresa", &NotaFiscal::NomeEmpresa},
    {"ModeloXML", &NotaFiscal::ModeloXML},
    {"SerieXml", &NotaFiscal::SerieXml},
    {"DataEmissao", &NotaFiscal::DataEmissao},
    {"UFXml", &NotaFiscal::UFXml},
    {"CSTXML", &NotaFiscal::CSTXML},
    {"ChaveXml", &NotaFiscal::ChaveXml},
    {"BaseCalculo", &NotaFiscal::BaseCalculo},
    {"ValorIcms", &NotaFiscal::ValorIcms},
    {"ValorIcmsDesonerado", &NotaFiscal::ValorIcmsDesonerado},
    {"ValorIcmsUfDest", &NotaFiscal::ValorIcmsUfDest},
    {"ValorIcmsUFet", &NotaFiscal::ValorIcmsUFet},
    {"ValorFundoPO", &NotaFiscal::ValorFundoPO},
    {"ValorBCIcmsST", &NotaFiscal::ValorBCIcmsST},
    {"ValorTotIcmsST", &NotaFiscal::ValorTotIcmsST},
    {"ValorFCPST", &NotaFiscal::ValorFCPST},
    {"ValorFCPSTRet", &NotaFiscal::ValorFCPSTRet},
    {"ValorProduto", &NotaFiscal::ValorProduto},
    {"ValorTotFrete", &NotaFiscal::ValorTotFrete},
    {"ValorTotSeguro", &NotaFiscal::ValorTotSeguro},
    {"ValorTotDesc", &NotaFiscal::ValorTotDesc},
    {"ValorII", &NotaFiscal::ValorII},
    {"ValorTotIpi", &NotaFiscal::ValorTotIpi},
    {"ValorTotIpiDevol", &NotaFiscal::ValorTotIpiDevol},
    {"ValorTotPis", &NotaFiscal::ValorTotPis},
    {"ValorTotConfins", &NotaFiscal::ValorTotConfins},
    {"ValorTotOutros", &NotaFiscal::ValorTotOutros},
    {"ValorTotNF", &NotaFiscal::ValorTotNF},
}};

}  // namespace tavolux
