// The money accumulators of one sheet's totals block, named by their stems:
// the authorised sheet's are the report's Total, the cancelled sheet's CTotal
// and the denied sheet's DTotal (TotalICMS, CTotalTotFrete, DTotalNf...).
#pragma once

#include "report/Dinheiro.h"

namespace tavolux {

struct Totais {
  Dinheiro ICMS, ICMSDesonerado, ICMSUFdest, ICMSUFret, FundoPO, BCICMSST, TotICMSST, FCPST,
      FCPSTRet, ValorProduto, TotFrete, TotSeguro, TotDesc, II, TotIPI, TotIPIDevol, TotPIS,
      TotConfins, TotOutros, Nf;
};

}  // namespace tavolux
