// Formats of the NF-e layout and the random blocks (signature, hashes) of a
// generated document.
#include "gerador/Escrita.h"

#include <charconv>

namespace tavolux::gerador {
namespace {

const char* const kBase64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char* const kHex = "0123456789ABCDEF";

}  // namespace

// Converts into a local buffer first, because the count of zeros depends on the number of digits;
// 24 bytes hold the 20 digits of the largest 64-bit value. The width only pads and never cuts:
// with 2, 5 gives "05" and 123 stays "123".
void AnexarInteiro(std::string& s, std::uint64_t valor, int largura) {
  char buf[24];
  auto fim = std::to_chars(buf, buf + sizeof buf, valor).ptr;
  for (int falta = largura - static_cast<int>(fim - buf); falta > 0; --falta) s += '0';
  s.append(buf, fim);
}

// The sign is written apart because integer division would lose it: -5 / 100 is 0. So -5 gives
// "-", "0", "." and then 5 padded to "05".
void AnexarCentesimos(std::string& s, std::int64_t valor) {
  if (valor < 0) {
    s += '-';
    valor = -valor;
  }
  AnexarInteiro(s, static_cast<std::uint64_t>(valor / 100));
  s += '.';
  AnexarInteiro(s, static_cast<std::uint64_t>(valor % 100), 2);
}

void AnexarEscalado(std::string& s, std::int64_t valor, int casas) {
  if (valor < 0) {
    s += '-';
    valor = -valor;
  }
  // Becomes 10^casas, which fits in 64 bits for up to 19 decimals. For (12345, 4) it is 10000,
  // giving 1 and 2345; with no decimals it stays 1 and no point is written.
  std::uint64_t divisor = 1;
  for (int i = 0; i < casas; ++i) divisor *= 10;
  const auto v = static_cast<std::uint64_t>(valor);
  AnexarInteiro(s, v / divisor);
  if (casas > 0) {
    s += '.';
    AnexarInteiro(s, v % divisor, casas);
  }
}

std::string Escalado(std::int64_t valor, int casas) {
  std::string s;
  AnexarEscalado(s, valor, casas);
  return s;
}

std::string Centesimos(std::int64_t valor) {
  std::string s;
  AnexarCentesimos(s, valor);
  return s;
}

// Works byte by byte; UTF-8 sequences pass unchanged, since none of their bytes equals an ASCII
// character.
void AnexarTexto(std::string& s, std::string_view texto) {
  for (const char c : texto) {
    switch (c) {
      case '&':
        s += "&amp;";
        break;
      case '<':
        s += "&lt;";
        break;
      case '>':
        s += "&gt;";
        break;
      case '"':
        s += "&quot;";
        break;
      default:
        s += c;
    }
  }
}

void AnexarData(std::string& s, const Data& d) {
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Ano), 4);
  s += '-';
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Mes), 2);
  s += '-';
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Dia), 2);
}

void AnexarDataHora(std::string& s, const Data& d) {
  AnexarData(s, d);
  s += 'T';
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Hora), 2);
  s += ':';
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Minuto), 2);
  s += ':';
  AnexarInteiro(s, static_cast<std::uint64_t>(d.Segundo), 2);
  s += "-03:00";
}

std::string TextoDataHora(const Data& d) {
  std::string s;
  AnexarDataHora(s, d);
  return s;
}

void Escrita::Decimal4(const char* nome, std::int64_t centesimos) {
  Abrir(nome);
  AnexarCentesimos(s_, centesimos);
  s_ += "00";
  Fechar(nome);
}

void Escrita::Decimal10(const char* nome, std::int64_t centesimos) {
  Abrir(nome);
  AnexarCentesimos(s_, centesimos);
  s_ += "00000000";
  Fechar(nome);
}

void Escrita::Milesimos(const char* nome, std::uint64_t milesimos) {
  Abrir(nome);
  AnexarInteiro(s_, milesimos / 1000);
  s_ += '.';
  // Without the width of 3, 1005 would come out as "1.5" instead of "1.005".
  AnexarInteiro(s_, milesimos % 1000, 3);
  Fechar(nome);
}

void Escrita::Dia(const char* nome, const Data& d) {
  Abrir(nome);
  AnexarData(s_, d);
  Fechar(nome);
}

void Escrita::DataHora(const char* nome, const Data& d) {
  Abrir(nome);
  AnexarDataHora(s_, d);
  Fechar(nome);
}

void Escrita::Base64(std::size_t bytes) {
  // Bits divided by 6, rounded up: 20 bytes give 27 characters and 256 bytes give 342, before
  // padding.
  const std::size_t caracteres = (bytes * 4 + 2) / 3;
  for (std::size_t i = 0; i < caracteres;) {
    // One draw serves ten characters, 60 of its 64 bits; the rest is dropped.
    std::uint64_t bits = Sortear();
    for (int k = 0; k < 10 && i < caracteres; ++k, ++i, bits >>= 6) {
      // The last character carries only the bits left of the last byte.
      const std::size_t sobra = i + 1 == caracteres ? (bytes * 8) % 6 : 0;
      // Clears the unused low bits of the last character: 20 bytes leave 160 % 6 = 4 bits, so
      // 0x3C; 256 bytes leave 2, so 0x30. A multiple of three bytes leaves none and keeps all six.
      const std::uint64_t mascara = sobra == 2 ? 0x30 : sobra == 4 ? 0x3C : 0x3F;
      s_ += kBase64[bits & mascara];
    }
  }
  // Pads to a multiple of four: 27 characters get one "=", 342 get two.
  for (std::size_t i = caracteres; i % 4 != 0; ++i) s_ += '=';
}

void Escrita::Hex(std::size_t n) {
  for (std::size_t i = 0; i < n;) {
    std::uint64_t bits = Sortear();
    for (int k = 0; k < 16 && i < n; ++k, ++i, bits >>= 4) s_ += kHex[bits & 15];
  }
}

void Escrita::Assinatura(const std::string& referencia) {
  s_ +=
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
      "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
      "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
      "<Reference URI=\"#";
  s_ += referencia;
  s_ +=
      "\"><Transforms>"
      "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
      "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
      "</Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
      "<DigestValue>";
  // 20 bytes is the length of a SHA-1 digest, and the 256 below that of a signature by a 2048-bit
  // RSA key.
  Base64(20);
  s_ += "</DigestValue></Reference></SignedInfo><SignatureValue>";
  Base64(256);
  s_ += "</SignatureValue><KeyInfo><X509Data><X509Certificate>MIIH";
  // The size is drawn before the contents. A multiple of three bytes needs no padding: 380 gives
  // 1140 bytes, or 1520 characters after the fixed four.
  Base64(static_cast<std::size_t>(Entre(380, 420)) * 3);
  s_ += "</X509Certificate></X509Data></KeyInfo></Signature>";
}

}  // namespace tavolux::gerador
