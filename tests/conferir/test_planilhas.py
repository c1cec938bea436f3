"""The checker on a small folder: a workbook written by hand with openpyxl as
the program must make it passes, and each fault put into it is reported
with the cell it is in."""

import contextlib
from decimal import Decimal
import io
import os
import tempfile
import unittest

import openpyxl

import conferir
import documentos

CABECALHOS_SINTETICO = [
    "Numero da NF-e/NFC-e", "Nome Empresa", "Modelo", "Serie", "Data da Emissão",
    "UF da Emissão", "CST", "Chave de Acesso", "Base de Calculo", "Valor ICMS",
    "Valor do ICMS de Partilha para a UF do Remetente",
    "Valor do Fundo de Combate à Pobreza (FCP)",
    "Valor do ICMS ST", "Valor do FCP ST", "Valor Bruto dos Produtos ou Serviços",
    "Valor do Frete", "Valor do Desconto", "Valor do IPI", "Valor do IPI Devolvido",
    "Valor do PIS", "Valor do COFINS", "Outras Despesas Acessórias", "Valor da NF-e/NFC-e"]
ROTULOS_SINTETICO = [
    "Total Somado ICMS", "Total Somado ICMS de Partilha para a UF do Remetente",
    "Total Somado Fundo de Combate à Pobreza (FCP)", "Total Somado ICMS ST",
    "Total Somado FCP ST", "Total Somado Bruto dos Produtos ou Serviços",
    "Total Somado do Frete", "Total Somado do Desconto", "Total Somado do IPI",
    "Total Somado do IPI Devolvido", "Total Somado do PIS", "Total Somado do COFINS",
    "Total Somado de Outras Despesas Acessórias", "Total Somado de Totas NFs"]
DATA = "2024-01-15T10:30:00-03:00"

# Each sheet's one note: columns A to H, then I to W as (number, format).
NOTAS = {
    "Notas Autorizadas": (
        [101, "Loja Um Ltda", 55, 1, DATA, "SP", "00",
         "35-2401-1234567800019-05-500-100000010-1100000101-5"],
        [(100, "0.00"), (18, "0.00")] + [(0, "0.00")] * 4 + [(100, "0.00")] +
        [(0, "0.00")] * 7 + [(100, "0.00")]),
    "Notas Canceladas": (
        [202, "Loja Dois", 65, 1, DATA, "SP", 60,
         "35-2401-1234567800019-06-500-100000020-2100000202-0"],
        [(0, "0.00")] * 6 + [(50.5, "0.00")] + [(0, "0.00")] * 7 + [(50.5, "0.0")]),
    "Notas Denegadas": (
        [303, "Loja Três", 55, 1, DATA, "SP", 49,
         "35-2401-1234567800019-05-500-100000030-3100000303-3"],
        [(0, "0.00")] * 6 + [(10, "0.00")] + [(0, "0.00")] * 7 + [(10, "0.00")]),
}


def PlanilhaCorreta(caminho):
    """The workbook of the small folder in "Sintético" with the denied sheet,
    cell by cell."""
    livro = openpyxl.Workbook()
    livro.remove(livro.active)
    for nome, (texto, valores) in NOTAS.items():
        ws = livro.create_sheet(nome)
        ws.append(CABECALHOS_SINTETICO)
        ws.append(texto)
        for coluna, (valor, formato) in enumerate(valores, 9):
            ws.cell(2, coluna, valor).number_format = formato
        for coluna, rotulo in enumerate(ROTULOS_SINTETICO, 10):
            ws.cell(5, coluna, rotulo)
            valor = valores[coluna - 9][0]
            ws.cell(6, coluna, valor).number_format = "0.00"
    livro.save(caminho)


class PlanilhaDaPastaPequena(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.pasta = os.path.join(self.tmp.name, "xml")
        os.mkdir(self.pasta)
        documentos.Gravar(self.pasta, documentos.PastaPequena())
        self.planilha = os.path.join(self.tmp.name, "notas.xlsx")
        PlanilhaCorreta(self.planilha)

    def tearDown(self):
        self.tmp.cleanup()

    def Conferir(self, *opcoes):
        saida = io.StringIO()
        with contextlib.redirect_stdout(saida):
            status = conferir.main(["--xml", self.pasta, "--planilha", self.planilha,
                                    "--modo", "sintetico", "--denegados", "--limite", "0",
                                    *opcoes])
        return status, saida.getvalue()

    def Alterar(self, alteracao):
        livro = openpyxl.load_workbook(self.planilha)
        alteracao(livro)
        livro.save(self.planilha)

    def test_planilha_correta_confere(self):
        status, saida = self.Conferir()
        self.assertEqual(status, 0, saida)
        self.assertIn("diferenças: 0.", saida)
        self.assertIn("Notas Autorizadas 1, Notas Canceladas 1, Notas Denegadas 1", saida)

    def test_cada_defeito_aponta_a_celula(self):
        def mover_cancelada(livro):
            # The cancelled note written as authorised, its own sheet left
            # with the totals only.
            aut, can = livro["Notas Autorizadas"], livro["Notas Canceladas"]
            aut.insert_rows(3)
            for coluna in range(1, 24):
                origem = can.cell(2, coluna)
                destino = aut.cell(3, coluna, origem.value)
                destino.number_format = origem.number_format
            can.delete_rows(2)

        def formato(livro):
            livro["Notas Autorizadas"]["J2"].number_format = "0.0"

        casos = [
            ("valor alterado", lambda l: l["Notas Autorizadas"].__setitem__("O2", 100.01),
             ['"Notas Autorizadas"!O2: esperado número 100.0 com 2 casas; encontrado número '
              '100.01']),
            ("valor como texto", lambda l: l["Notas Denegadas"].__setitem__("W2", "10,00"),
             ['"Notas Denegadas"!W2: esperado número 10.0 com 2 casas; '
              "encontrado texto '10,00'"]),
            ("casas do valor", formato, ['"Notas Autorizadas"!J2: esperado número 18.0 com 2 '
                                         'casas; encontrado número 18 (0.0)']),
            ("linha faltando", lambda l: l["Notas Denegadas"].delete_rows(2),
             ['"Notas Denegadas"!A2: esperado número 303.0; encontrado vazio',
              '"Notas Denegadas"!W5: esperado texto']),
            ("cancelada na planilha errada", mover_cancelada,
             ['"Notas Autorizadas"!A3: esperado vazio; encontrado número 202',
              '"Notas Canceladas"!A2: esperado número 202.0; encontrado vazio']),
            ("total errado", lambda l: l["Notas Canceladas"].__setitem__("O6", 50.51),
             ['"Notas Canceladas"!O6: esperado número 50.5 com 2 casas; encontrado número '
              '50.51']),
            ("CST como número", lambda l: l["Notas Autorizadas"].__setitem__("G2", 0),
             ["\"Notas Autorizadas\"!G2: esperado texto '00'; encontrado número 0"]),
            ("planilha a mais", lambda l: l.create_sheet("Planilha1"),
             ["planilhas: esperado ['Notas Autorizadas', 'Notas Canceladas', 'Notas "
              "Denegadas']; encontrado"]),
        ]
        for nome, alteracao, linhas in casos:
            with self.subTest(nome):
                PlanilhaCorreta(self.planilha)
                self.Alterar(alteracao)
                status, saida = self.Conferir()
                self.assertEqual(status, 1, saida)
                for linha in linhas:
                    self.assertIn(linha, saida)

    def test_opcoes_diferentes_das_da_planilha_nao_conferem(self):
        for opcoes, linha in [
                (["--modo", "analitico"], '"Notas Autorizadas"!K1: esperado texto '
                                          "'Valor do ICMS Desonerado'"),
                (["--sem-formatacao-chave"], "\"Notas Autorizadas\"!H2: esperado texto "
                                             "'35240112345678000190550010000001011000001015'"),
                (["--reforma", "sempre"], "\"Notas Autorizadas\"!X1: esperado texto "
                                          "'Valor da Base de Cálculo do IBS/CBS'"),
                (["--itens"], '"Itens": esperada a planilha; encontrado nenhuma')]:
            with self.subTest(opcoes[0]):
                status, saida = self.Conferir(*opcoes)
                self.assertEqual(status, 1)
                self.assertIn(linha, saida)

    def test_sem_nota_nao_ha_planilha(self):
        os.remove(self.planilha)
        for nome in ("1-nota.xml", "2-nfce.xml", "3-denegada.xml", "5-copia.xml"):
            os.remove(os.path.join(self.pasta, nome))
        status, saida = self.Conferir()
        self.assertEqual(status, 0, saida)
        PlanilhaCorreta(self.planilha)
        status, saida = self.Conferir()
        self.assertEqual(status, 1)
        self.assertIn("esperado nenhuma planilha", saida)

    def test_entrada_ruim(self):
        for argumentos, mensagem in [
                (["--xml", os.path.join(self.tmp.name, "nada")], "não existe"),
                (["--planilha", os.path.join(self.pasta, "1-nota.xml")],
                 "não foi possível ler a planilha")]:
            with self.subTest(mensagem):
                erro = io.StringIO()
                with contextlib.redirect_stderr(erro), contextlib.redirect_stdout(io.StringIO()):
                    status = conferir.main(["--xml", self.pasta, "--planilha", self.planilha,
                                            "--denegados", *argumentos])
                self.assertEqual(status, 2)
                self.assertIn(mensagem, erro.getvalue())
        erro = io.StringIO()
        with contextlib.redirect_stderr(erro), self.assertRaises(SystemExit) as saida:
            conferir.main(["--xml", self.pasta, "--planilha", self.planilha, "--modo", "x"])
        self.assertEqual(saida.exception.code, 2)
        self.assertIn("Erro: --modo: valor inválido 'x'", erro.getvalue())


if __name__ == "__main__":
    unittest.main()


class SomaDasCelulas(unittest.TestCase):
    """An amount's cell and what it adds to its total follow one rule, the
    program's: a number where typed input makes one, text that adds nothing
    otherwise."""

    def test_valores_que_ficam_texto_nao_somam(self):
        digitacao = conferir.Digitacao(",", ".")
        casos = [
            ("1234.56", conferir.NUMERO, Decimal("1234.56")),
            ("1234,56", conferir.NUMERO, Decimal("1234.56")),
            ("-10.5", conferir.NUMERO, Decimal("-10.5")),
            ("1E5", conferir.TEXTO, 0),
            (" 10.00 ", conferir.TEXTO, 0),
            ("+5.00", conferir.TEXTO, 0),
            (".5", conferir.TEXTO, 0),
            ("5.", conferir.TEXTO, 0),
            ("0000012.50", conferir.TEXTO, 0),
            ("1.234.56", conferir.TEXTO, 0),
            ("'7.00", conferir.TEXTO, Decimal("7")),  # kept text, read as the sums read text
        ]
        for texto, tipo, soma in casos:
            with self.subTest(texto=texto):
                celula = conferir.CelulaValor(texto, digitacao)
                self.assertEqual(celula[0], tipo)
                self.assertEqual(conferir._Parcela(celula), soma)
