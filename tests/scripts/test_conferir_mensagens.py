"""scripts/conferir-mensagens on a small tree of its own: each way the
program builds a message is found, matched against the manual's table, and
a missing or stale row fails the check naming it."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "conferir-mensagens"

FONTE = r'''
#include "comum/Erro.h"
namespace tavolux {
namespace {
constexpr const char* kPronto = "Tudo pronto!";
std::string Citar(const std::string& t) { return "\"" + t + "\""; }
std::string FalhaAoGravar(const std::string& caminho, const std::string& causa) {
  return "Não foi possível gravar " + Citar(caminho) + ": " + causa + ".";
}
}  // namespace
class PerdaDoLote : public Erro {
 public:
  using Erro::Erro;
};
void Rodar(Mensagens& m, const std::string& nome, int n) {
  m.Alerta("Por favor selecione " /* comentário */ "a pasta");
  m.Alerta(kPronto);
  // m.Aviso("Só num comentário");
  m.Mensagem(std::string("Erro ao converter ") + nome + " para um número.");
  if (n > 1) throw Erro(FalhaAoGravar(nome, "o disco está cheio"));
  if (n > 2) throw PerdaDoLote("Lote perdido em " + nome);
  const std::string local = "O arquivo " + Citar(nome) + " sumiu";
  if (n > 3) throw Erro(local);
  m.ErroPadrao(RelatoErroPadrao(nome));
  std::string problema;
  problema = "opção desconhecida \"" + nome + "\"";
}
}  // namespace tavolux
'''

LINHAS = [
    "| Alerta | `Por favor selecione a pasta` | x |",
    "| Alerta | `Tudo pronto!` | x |",
    "| Tavolux | `Erro ao converter «valor» para um número.` | x |",
    "| Tavolux | `Não foi possível gravar «arquivo»: o disco está cheio.` | x |",
    "| Tavolux | `Lote perdido em «arquivo»` | x |",
    "| Tavolux | `O arquivo «arquivo» sumiu.` | x |",
    "| tavolux-cli | `opção desconhecida \"«opção»\"` | x |",
]


def manual(linhas):
    return ("# Manual\n\n<!-- mensagens: início -->\n\n| Título | Mensagem | O que fazer |\n"
            "|---|---|---|\n" + "\n".join(linhas) + "\n\n<!-- mensagens: fim -->\n")


class ConferirMensagens(unittest.TestCase):
    def conferir(self, linhas, fonte=FONTE):
        with tempfile.TemporaryDirectory() as pasta:
            raiz = pathlib.Path(pasta)
            (raiz / "src" / "app").mkdir(parents=True)
            (raiz / "docs").mkdir()
            (raiz / "src" / "app" / "Rodar.cpp").write_text(fonte, encoding="utf-8")
            (raiz / "docs" / "manual.md").write_text(manual(linhas), encoding="utf-8")
            r = subprocess.run([sys.executable, str(SCRIPT), "--raiz", str(raiz)],
                               capture_output=True, text=True)
            return r.returncode, r.stdout + r.stderr

    def test_cada_forma_de_mensagem_casa_com_a_sua_linha(self):
        status, saida = self.conferir(LINHAS)
        self.assertEqual(status, 0, saida)
        self.assertIn("7 mensagens em src/", saida)

    def test_linha_que_falta_e_linha_que_sobra_falham_com_o_texto(self):
        casos = [
            # (row removed or changed, text expected in the output)
            (1, "Alerta: Tudo pronto!"),
            (3, "Tavolux: Não foi possível gravar «…»: o disco está cheio."),
            (4, "Tavolux: Lote perdido em «…»"),
            (6, "tavolux-cli: opção desconhecida \"«…»\""),
        ]
        for indice, esperado in casos:
            with self.subTest(esperado=esperado):
                linhas = LINHAS[:indice] + LINHAS[indice + 1:]
                status, saida = self.conferir(linhas)
                self.assertEqual(status, 1, saida)
                self.assertIn(esperado, saida)
        # A row of the wrong title, or whose fixed text differs, matches nothing.
        for linha in ("| Aviso | `Tudo pronto!` | x |",
                      "| Tavolux | `Não foi possível gravar «arquivo»: «causa».` | x |"):
            with self.subTest(linha=linha):
                status, saida = self.conferir(LINHAS + [linha])
                self.assertEqual(status, 1, saida)
                self.assertIn("não correspondem", saida)

    def test_mensagem_nova_no_programa_pede_uma_linha(self):
        fonte = FONTE.replace('m.Alerta(kPronto);', 'm.Alerta(kPronto);\n  m.Aviso("Pasta vazia");')
        status, saida = self.conferir(LINHAS, fonte)
        self.assertEqual(status, 1, saida)
        self.assertIn("Aviso: Pasta vazia", saida)
        status, saida = self.conferir(LINHAS + ["| Aviso | `Pasta vazia` | x |"], fonte)
        self.assertEqual(status, 0, saida)


if __name__ == "__main__":
    unittest.main()
