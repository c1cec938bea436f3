// The modulo-11 check digit shared by access keys and CNPJ numbers.
#pragma once

#include <string>
#include <string_view>

namespace tavolux::gerador {

// The check digit of `digitos`: weights 2 to 9 from the rightmost digit,
// repeating, and 11 minus the remainder of the sum by 11, or 0 when that
// remainder is 0 or 1. Every character is taken as a digit (no validation).
int DigitoModulo11(std::string_view digitos);

// `base12` followed by its two CNPJ check digits (the second one also
// weighs the first).
std::string CompletarCnpj(std::string_view base12);

}  // namespace tavolux::gerador
