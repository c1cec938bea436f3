// Modulo-11 check digits of access keys and CNPJ numbers.
#include "gerador/Modulo11.h"

#include "gerador/GeradorNFe.h"

namespace tavolux::gerador {

int DigitoModulo11(std::string_view digitos) {
  int soma = 0, peso = 2;
  // The test uses the index before decrementing it, so the unsigned count stops cleanly after
  // position 0.
  for (auto i = digitos.size(); i-- > 0;) {
    soma += (digitos[i] - '0') * peso;
    peso = peso == 9 ? 2 : peso + 1;
  }
  // "12" gives 2*2 + 1*3 = 7, so the digit is 4.
  const int resto = soma % 11;
  return resto < 2 ? 0 : 11 - resto;
}

std::string CompletarCnpj(std::string_view base12) {
  std::string cnpj(base12);
  for (int rodada = 0; rodada < 2; ++rodada) {
    // Round two runs over 13 digits, shifting every base digit's weight one place.
    cnpj += static_cast<char>('0' + DigitoModulo11(cnpj));
  }
  return cnpj;
}

int DigitoVerificador(const std::string& chave43) { return DigitoModulo11(chave43); }

}  // namespace tavolux::gerador
