// One item (det) of a generated note: what is drawn for it and the writers
// of its tax groups. Private to the note writers.
#pragma once

#include <cstdint>
#include <string>

#include "gerador/Escrita.h"
#include "gerador/Nota.h"
#include "gerador/Tabelas.h"

namespace tavolux::gerador {

// The ICMS groups an item can carry. The usual items draw the first nine;
// varied items draw ICMS90 and ICMSSN900 too.
enum class Grupo {
  ICMS00,
  ICMS10,
  ICMS20,
  ICMS40,
  ICMS60,
  ICMS70,
  SN101,
  SN102,
  SN500,
  ICMS90,
  SN900
};

struct Item {
  int N = 1;  // nItem
  const Produto* P = nullptr;
  std::int64_t Quantidade = 0;  // ten-thousandths of the unit
  std::int64_t Unitario = 0;    // cents
  // Varied items: the unit price in 10^-10 (written with ten decimals).
  std::int64_t UnitarioFino = 0;
  std::int64_t vProd = 0, vFrete = 0, vSeg = 0, vOutro = 0, vDesc = 0;
  Grupo G = Grupo::ICMS00;
  const char* Cfop = "";
  // The rate of the item's own ICMS, hundredths of a percent.
  std::int64_t Aliquota = 0;
  // The ICMS, PIS and COFINS base: vProd + vFrete + vSeg + vOutro - vDesc.
  std::int64_t Base = 0;
  // What the ICMS group left, for the interstate difference and the totals.
  std::int64_t vBC = 0, vICMS = 0, vICMSDeson = 0;
  // What PIS and COFINS left, for the reform's base.
  std::int64_t vPIS = 0, vCOFINS = 0;
  // The reform's taxes of the item, for vItem.
  std::int64_t vIS = 0, vIBS = 0, vCBS = 0;
  // The item's answer key, filled as its fields are written; none when the
  // caller did not ask for it.
  ItemGerado* Gabarito = nullptr;
};

// Copies the text of the field just written into the item's answer key.
inline void Anotar(Escrita& e, const Item& item, std::string ItemGerado::*campo) {
  if (item.Gabarito) item.Gabarito->*campo = e.UltimoTexto();
}

// Writes the item's ICMS group, adds its amounts to `t`, and returns the CST
// a reader takes from it ("" for the groups a reader does not look at).
const char* EscreverIcms(Escrita& e, const Nota& nota, const Condicoes& c, Item& item, Totais& t);

// IPI of an industry's sale, taxed or not.
void EscreverIpi(Escrita& e, const Nota& nota, const Item& item, Totais& t);
// II of an import.
void EscreverII(Escrita& e, const Nota& nota, const Item& item, Totais& t);
// PIS and COFINS; returns their CST when written in the "other operations"
// groups (PISOutr, COFINSOutr), else "".
const char* EscreverPisCofins(Escrita& e, const Nota& nota, const Condicoes& c, Item& item,
                              Totais& t);
// PIS and COFINS of varied items: by rate, by quantity, not taxed or other
// operations; returns their CST when written in PISOutr, else "".
const char* EscreverPisCofinsVariados(Escrita& e, const Nota& nota, const Condicoes& c, Item& item,
                                      Totais& t);
// ICMSUFDest of an interstate sale to a consumer, when the item has ICMS.
void EscreverIcmsUFDest(Escrita& e, const Nota& nota, const Condicoes& c, const Item& item,
                        Totais& t);
// impostoDevol of a return, after imposto.
void EscreverImpostoDevol(Escrita& e, const Nota& nota, const Item& item, Totais& t);

// The reform's groups of an item of a reform note, after ICMSUFDest: IS of
// the products it taxes, then IBSCBS.
void EscreverReforma(Escrita& e, const Nota& nota, Item& item, Totais& t);

}  // namespace tavolux::gerador
