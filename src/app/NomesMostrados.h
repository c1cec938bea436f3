// The names a listing shows. A file or member name may hold bytes that are
// not UTF-8 or characters XML cannot carry (controls, U+FFFE, U+FFFF): the
// workbook could not hold such a name, so the listing shows it with U+FFFD
// in their place (ComoTextoXml) and the run says so once per name. The
// entry is read all the same: only the name it is shown by changes.
#pragma once

#include <string>

namespace tavolux {

struct Listagem;

// Gives every entry of `listagem` the name it is shown by: a Nome that holds
// such characters is replaced, and an entry read from the disk keeps its
// real path in Caminho. Each folder, archive or file whose own name holds
// them goes once into listagem.NomesTrocados, at the first entry under it
// (or its own), by its path as shown.
void MostrarNomesComoTextoXml(Listagem& listagem);

// The message that tells of the name `nome` (as shown) being changed.
std::string MensagemDeNomeTrocado(const std::string& nome);

}  // namespace tavolux
