// The writing of one generated document: the pseudo-random sequence that
// decides its contents and the buffer its compact XML goes into, with the
// number, amount and date formats of the NF-e layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavolux::gerador {

inline constexpr const char* kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

struct Data {
  int Ano, Mes, Dia, Hora, Minuto, Segundo;
};

// Appends unsigned `valor` with at least `largura` digits (zeros on the left).
void AnexarInteiro(std::string& s, std::uint64_t valor, int largura = 0);

// Appends an amount held in hundredths as "1234.56"; a negative one as "-0.05".
void AnexarCentesimos(std::string& s, std::int64_t valor);
std::string Centesimos(std::int64_t valor);

// Appends `valor`, held in units of 10^-casas, with exactly `casas`
// decimals: (12345, 4) is "1.2345"; a negative one as "-0.0005".
void AnexarEscalado(std::string& s, std::int64_t valor, int casas);
std::string Escalado(std::int64_t valor, int casas);

// Appends `texto` with &, <, > and " escaped; the apostrophe is kept.
void AnexarTexto(std::string& s, std::string_view texto);

// Appends the day of `d` as "2024-01-31".
void AnexarData(std::string& s, const Data& d);
// Appends `d` as "2024-01-31T08:05:09-03:00" (always the Brasília offset).
void AnexarDataHora(std::string& s, const Data& d);
std::string TextoDataHora(const Data& d);

// The random sequence and the buffer of the document being written. Every
// draw moves the sequence, so the order of the draws is part of the output.
class Escrita {
 public:
  Escrita(std::uint64_t& estado, std::string& s) : estado_(estado), s_(s) {}

  std::uint64_t Sortear() {
    // splitmix64: fast, good enough for test data, and the same everywhere.
    std::uint64_t z = (estado_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number from `minimo` to `maximo`, both included.
  std::int64_t Entre(std::int64_t minimo, std::int64_t maximo) {
    return minimo +
           static_cast<std::int64_t>(Sortear() % static_cast<std::uint64_t>(maximo - minimo + 1));
  }
  // True `porcento` times in a hundred; draws once whatever `porcento` is.
  bool Chance(int porcento) { return Entre(0, 99) < porcento; }

  void Abrir(const char* nome) {
    s_ += '<';
    s_ += nome;
    s_ += '>';
    inicio_ = s_.size();
  }
  void Fechar(const char* nome) {
    fim_ = s_.size();
    s_ += "</";
    s_ += nome;
    s_ += '>';
  }
  // An element holding `texto`, escaped.
  void Campo(const char* nome, std::string_view texto) {
    Abrir(nome);
    AnexarTexto(s_, texto);
    Fechar(nome);
  }
  void Numero(const char* nome, std::uint64_t valor, int largura = 0) {
    Abrir(nome);
    AnexarInteiro(s_, valor, largura);
    Fechar(nome);
  }
  // An amount with two decimals: `centesimos` 1800 is "18.00".
  void Valor(const char* nome, std::int64_t centesimos) {
    Abrir(nome);
    AnexarCentesimos(s_, centesimos);
    Fechar(nome);
  }
  // A number held in units of 10^-casas, written with `casas` decimals.
  void Decimal(const char* nome, std::int64_t valor, int casas) {
    Abrir(nome);
    AnexarEscalado(s_, valor, casas);
    Fechar(nome);
  }
  // Rates and quantities with four decimals: `centesimos` 1800 is "18.0000".
  void Decimal4(const char* nome, std::int64_t centesimos);
  // Unit prices with ten decimals: `centesimos` 1290 is "12.9000000000".
  void Decimal10(const char* nome, std::int64_t centesimos);
  // Weights with three decimals: `milesimos` 1500 is "1.500".
  void Milesimos(const char* nome, std::uint64_t milesimos);
  void Dia(const char* nome, const Data& d);
  void DataHora(const char* nome, const Data& d);

  // Appends the base64 text of `bytes` random bytes, padding included.
  void Base64(std::size_t bytes);
  // Appends `n` random upper-case hexadecimal digits.
  void Hex(std::size_t n);
  // Appends an XML-DSig Signature of the element whose Id is `referencia`,
  // with random digest, signature and certificate of realistic sizes.
  void Assinatura(const std::string& referencia);

  std::string& Saida() { return s_; }
  // The text of the last element closed, as written (escaped); meaningful
  // right after a field, not after a group.
  std::string_view UltimoTexto() const {
    return std::string_view(s_).substr(inicio_, fim_ - inicio_);
  }

 private:
  std::uint64_t& estado_;
  std::string& s_;
  std::size_t inicio_ = 0, fim_ = 0;  // of the last element's text
};

}  // namespace tavolux::gerador
