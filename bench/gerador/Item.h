// One item (det) of a generated note: what is drawn for it and the writers
// of its tax groups. Private to the note writers.
#pragma once

#include <cstdint>

#include "gerador/Escrita.h"
#include "gerador/Nota.h"
#include "gerador/Tabelas.h"

namespace tavolux::gerador {

// The ICMS groups an item can carry.
enum class Grupo { ICMS00, ICMS10, ICMS20, ICMS40, ICMS60, ICMS70, SN101, SN102, SN500 };

struct Item {
  int N = 1;  // nItem
  const Produto* P = nullptr;
  std::int64_t Quantidade = 0;  // ten-thousandths of the unit
  std::int64_t Unitario = 0;    // cents
  std::int64_t vProd = 0, vFrete = 0, vSeg = 0, vOutro = 0, vDesc = 0;
  Grupo G = Grupo::ICMS00;
  const char* Cfop = "";
  // The ICMS, PIS and COFINS base: vProd + vFrete + vSeg + vOutro - vDesc.
  std::int64_t Base = 0;
  // What the ICMS group left, for the interstate difference and the totals.
  std::int64_t vBC = 0, vICMS = 0, vICMSDeson = 0;
};

// Writes the item's ICMS group, adds its amounts to `t`, and returns the CST
// a reader takes from it ("" for the groups a reader does not look at).
const char* EscreverIcms(Escrita& e, const Nota& nota, const Condicoes& c, Item& item, Totais& t);

// IPI of an industry's sale, taxed or not.
void EscreverIpi(Escrita& e, const Nota& nota, const Item& item, Totais& t);
// II of an import.
void EscreverII(Escrita& e, const Nota& nota, const Item& item, Totais& t);
// PIS and COFINS; returns their CST when written in the "other operations"
// groups (PISOutr, COFINSOutr), else "".
const char* EscreverPisCofins(Escrita& e, const Nota& nota, const Condicoes& c, const Item& item,
                              Totais& t);
// ICMSUFDest of an interstate sale to a consumer, when the item has ICMS.
void EscreverIcmsUFDest(Escrita& e, const Nota& nota, const Condicoes& c, const Item& item,
                        Totais& t);
// impostoDevol of a return, after imposto.
void EscreverImpostoDevol(Escrita& e, const Nota& nota, const Item& item, Totais& t);

}  // namespace tavolux::gerador
