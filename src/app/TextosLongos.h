// Texts of a document longer than a spreadsheet cell holds (32,767
// characters): an emitter name of 40,000 characters, say. Each is cut to what
// a cell holds before the document is stored, so its row is written whole
// and its amounts are summed, and the run says which field of which file was
// cut.
#pragma once

#include <string>
#include <vector>

#include "comum/ArquivoLido.h"
#include "nfe/LeitorNFe.h"

namespace tavolux {

// Cuts every text of `conteudo` (the note's facts, its items', its events')
// longer than a cell holds to the first characters a cell holds, and
// returns the name of each field cut, as the sheets title it ("Nome
// Empresa", "Descrição do item 3", "Texto do evento 1").
std::vector<std::string> CortarTextosLongos(ConteudoNFe& conteudo);

// Cuts the name and the key of the record of a listed document (the sheet
// "Arquivos") longer than a cell holds, as above, and returns the title of
// each column cut ("Arquivo", "Chave de Acesso"). Its message is a copy of
// one shown whole, and is cut where the row is written.
std::vector<std::string> CortarTextosLongos(ArquivoLido& registro);

// Cuts `texto` to its first `caracteres` characters (UTF-8 code points,
// never splitting one); true when it was longer.
bool CortarTexto(std::string& texto, std::size_t caracteres);

}  // namespace tavolux
