// What a run made of one listed document, for the sheet "Arquivos": the
// audit trail of a run, one record per entry of the listing, in its order.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tavolux {

struct ArquivoLido {
  // What became of the document.
  enum class Desfecho { Nota, Cancelamento, Ignorado, Erro };

  std::string Arquivo;    // its path under the chosen folder
  std::string Documento;  // "NF-e", "NFC-e", "Evento", "Outro XML"; "" when it was not read
  std::string Chave;      // the note's key, or the key it cancels or its event names
  // Ignorado: why; Erro: the message as shown (empty when the entry was
  // skipped after an earlier message about its archive).
  std::string Mensagem;
  Desfecho Resultado = Desfecho::Ignorado;
  bool Denegada = false;  // a note the authority denied
};

// The texts of a record, each under the name the store keeps it by.
struct CampoArquivo {
  std::string_view Coluna;
  std::string ArquivoLido::*Membro;
};

inline constexpr std::array<CampoArquivo, 4> kCamposArquivo = {{
    {"Arquivo", &ArquivoLido::Arquivo},
    {"Documento", &ArquivoLido::Documento},
    {"Chave", &ArquivoLido::Chave},
    {"Mensagem", &ArquivoLido::Mensagem},
}};

}  // namespace tavolux
