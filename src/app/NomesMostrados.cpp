#include "app/NomesMostrados.h"

#include <unordered_set>

#include "app/Listagem.h"
#include "comum/Plataforma.h"
#include "comum/TextoUtf8.h"

namespace tavolux {

namespace {

bool EhSeparador(char c) { return c == '/' || c == kSeparadorDePastas; }

}  // namespace

void MostrarNomesComoTextoXml(Listagem& listagem) {
  std::unordered_set<std::string> ditos;
  for (std::size_t i = 0; i < listagem.Entradas.size(); ++i) {
    EntradaListada& entrada = listagem.Entradas[i];
    if (EhTextoXml(entrada.Nome)) continue;
    const std::string& nome = entrada.Nome;
    // Each part of the path (a folder, an archive, the file) whose own name
    // holds such a character is told by the path up to its end.
    std::size_t inicio = 0;
    while (inicio < nome.size()) {
      std::size_t fim = inicio;
      while (fim < nome.size() && !EhSeparador(nome[fim])) ++fim;
      const std::string_view parte = std::string_view(nome).substr(inicio, fim - inicio);
      if (!EhTextoXml(parte)) {
        std::string mostrado = ComoTextoXml(std::string_view(nome).substr(0, fim));
        if (ditos.insert(mostrado).second) listagem.NomesTrocados.emplace_back(i, mostrado);
      }
      inicio = fim + 1;
    }
    if (entrada.Leitura == EntradaListada::Tipo::Arquivo && entrada.Caminho.empty()) {
      entrada.Caminho = entrada.Nome;
    }
    entrada.Nome = ComoTextoXml(entrada.Nome);
  }
}

std::string MensagemDeNomeTrocado(const std::string& nome) {
  return "O nome \"" + nome +
         "\" tem caracteres que não podem ir para a planilha e aparece com \"�\" no lugar "
         "deles; o conteúdo é lido normalmente.";
}

}  // namespace tavolux
