// What the reader found in one document, handed to the store: the note
// inserted as "A" (with its items, when they were read), marked denied when its protocol's reason
// said so, then marked cancelled when a cancellation of its key was stored; each registered
// cancellation inserted as "C", marking the "A" rows of its key read earlier
// (in an earlier document or in the same one) as "AC".
#pragma once

#include "nfe/LeitorNFe.h"
#include "store/BancoNotas.h"

namespace tavolux {

// The store's statements for `conteudo`, in that order. The note's key is
// noted for the rows (AnotarNota) once the note is stored without error. An
// error met after the note was taken (ConteudoNFe::ErroAposGravar) is thrown
// once the note is stored, unmarked; errors of the store reach the caller.
// Returns the rowid of the note's row; 0 when the document has no note.
std::int64_t RegistrarNoBanco(BancoNotas& banco, const ConteudoNFe& conteudo);

}  // namespace tavolux
