// The words of a save that failed, shared by the parts of the save that can
// fail, so the user reads one sentence for one kind of failure.
#pragma once

#include <string>

namespace tavolux::excel {

// `texto` between double quotes, as messages name files and sheets.
std::string Citar(const std::string& texto);

// Não foi possível gravar o arquivo "caminho": causa.
std::string FalhaAoGravar(const std::string& caminho, const std::string& causa);

// Não foi possível usar os arquivos temporários ao salvar "caminho": causa.
std::string FalhaDosTemporarios(const std::string& caminho, const std::string& causa);

}  // namespace tavolux::excel
