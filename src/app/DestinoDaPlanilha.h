// Where a run may put its workbook: never over a document it reads (a listed
// XML file, an archive it opens), the store beside the program, or the
// program itself, however the path names them (a link, another spelling, a
// hard link, another letter case on Windows: the file's identity counts,
// not its name); and never over a file that is not a workbook unless the
// person was asked (the window's save dialog asks before it replaces
// anything; the command line asks nobody). A file of 0 bytes holds nothing
// to lose and may be replaced; one that is not a regular file (a device, a
// FIFO) never.
#pragma once

#include <string>

#include "app/Listagem.h"
#include "comum/Mensagens.h"
#include "comum/Plataforma.h"

namespace tavolux {

// Why a workbook cannot go where it was asked to.
struct RecusaDoDestino {
  enum class Motivo {
    Nenhum,             // it may go there
    Documento,          // a listed document (Nome)
    Compactado,         // an archive the run reads (Nome)
    Banco,              // the store
    Programa,           // the running program
    NaoEhArquivoComum,  // a device, a FIFO, a socket (Tipo)
    NaoEhPlanilha,      // an existing file that is not a workbook
    Ilegivel,           // an existing file that could not be looked at (Erro)
  };
  Motivo Razao = Motivo::Nenhum;
  std::string Nome;  // Documento, Compactado: as messages name the entry
  TipoDeArquivo Tipo = TipoDeArquivo::Outro;
  int Erro = 0;  // Ilegivel: errno

  explicit operator bool() const { return Razao != Motivo::Nenhum; }
};

class DestinoDaPlanilha {
 public:
  // What stands at `caminho` now (nothing, when the path leads nowhere).
  explicit DestinoDaPlanilha(const std::string& caminho);

  // The checks that need no listing: the store at `banco`, the program, the
  // chosen folder or archive `escolhido`, what the file is (and, unless the
  // person agreed to replace it, whether it is a workbook).
  RecusaDoDestino AntesDaListagem(const std::string& escolhido, const std::string& banco,
                                  bool substituicao_confirmada) const;
  // Whether it is a document or an archive on disk of `listagem`. Each is
  // looked up once, only when something stands at the path.
  RecusaDoDestino NaListagem(const Listagem& listagem) const;

 private:
  std::string caminho_;
  bool existe_ = false;
  IdentidadeDeArquivo identidade_;
};

// Says through `mensagens` why the workbook cannot be written at `caminho`.
void AvisarRecusa(Mensagens& mensagens, const std::string& caminho, const RecusaDoDestino& recusa);

}  // namespace tavolux
