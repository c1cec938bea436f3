// Fuzz target: any bytes as the text typed into a cell, under both separator
// sets, then read back as the column sums read it (every "," made a point,
// typed input's number rule with the point, the money accumulator). Besides crashes and
// sanitizer reports it checks the promise the sums rely on: a text taken as
// a number reads back, through the sums, as the very same number.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

#include "comum/Separadores.h"
#include "report/Dinheiro.h"
#include "report/NumeroTexto.h"
#include "report/Somas.h"
#include "report/excel/EntradaDigitada.h"

namespace {

using namespace tavolux;

// A broken promise: says which, then aborts so the fuzzer keeps the input.
[[noreturn]] void Violacao(const char* promessa) {
  std::fprintf(stderr, "violação: %s\n", promessa);
  std::abort();
}

// The column sums' reading of one cell's text (SomarTextoDaCelula): nothing
// when it does not convert or does not fit the accumulator; `lido` gets the
// number read.
bool SomarTexto(std::string texto, Dinheiro& acumulador, double* lido) {
  std::string com_ponto = texto;
  for (char& c : com_ponto) {
    if (c == ',') c = '.';
  }
  if (const std::optional<double> numero = LerNumeroComPonto(com_ponto)) *lido = *numero;
  return SomarTextoDaCelula(texto, acumulador);
}

void Verificar(std::string_view digitado, const Separadores& sep) {
  const excel::Digitacao d = excel::Classificar(digitado, sep);
  std::string lido_da_celula;
  switch (d.tipo) {
    case excel::TipoCelula::Vazia:
      if (!digitado.empty()) Violacao("um texto não vazio limpou a célula");
      return;
    case excel::TipoCelula::Texto:
      // The text is a view into what was typed.
      if (d.texto.data() < digitado.data() ||
          d.texto.data() + d.texto.size() > digitado.data() + digitado.size()) {
        Violacao("o texto da célula não está dentro do texto digitado");
      }
      lido_da_celula.assign(d.texto);
      break;
    case excel::TipoCelula::Numero: {
      if (!std::isfinite(d.numero)) Violacao("um número que não é finito");
      lido_da_celula = excel::NumeroComoTexto(d.numero, sep);
      (void)excel::NumeroExibido(d.numero, d.decimais, d.agrupado, sep);
      break;
    }
  }
  Dinheiro acumulador;
  double lido = 0;
  bool somou = false;
  if (d.tipo == excel::TipoCelula::Numero) {
    // A number cell reads back as the very same number (its message quotes
    // that text), and the sums add its value unless it is beyond what the
    // accumulator holds.
    std::string com_ponto = lido_da_celula;
    if (const std::size_t p = com_ponto.find(sep.Decimal); p != std::string::npos) {
      com_ponto.replace(p, sep.Decimal.size(), ".");
    }
    const auto [fim, erro] = std::from_chars(com_ponto.data(), com_ponto.data() + com_ponto.size(),
                                             lido, std::chars_format::fixed);
    if (erro != std::errc() || fim != com_ponto.data() + com_ponto.size() || lido != d.numero) {
      Violacao("o número lido de volta é outro");
    }
    somou = SomarAoDinheiro(acumulador, d.numero);
    if (!somou && std::fabs(d.numero) < 1e14) Violacao("um número pequeno não foi somado");
  } else {
    somou = SomarTexto(lido_da_celula, acumulador, &lido);
  }
  // The raw text straight into the sums, as a cell kept as text is read.
  Dinheiro outro;
  if (SomarTexto(std::string(digitado), outro, &lido)) (void)TextoDinheiro(outro, sep);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
  // An exact copy on the heap, so that reading one byte past the text is seen.
  const std::string texto(reinterpret_cast<const char*>(dados), tamanho);
  Verificar(texto, Separadores::PtBR());
  Verificar(texto, Separadores::EnUS());
  return 0;
}
