"""The extra sheets ("Itens", "Resumo", "Eventos", "Arquivos") and dates,
written by hand for small folders: the right workbook passes and each fault
is reported at its cell."""

import contextlib
import datetime
import io
import os
import tempfile
import unittest
from decimal import Decimal

import openpyxl
from openpyxl.chart import BarChart, Reference

import conferir
import documentos
import test_planilhas

C1 = "35-2401-1234567800019-05-500-100000010-1100000101-5"
C2 = "35-2401-1234567800019-06-500-100000020-2100000202-0"
C3 = "35-2401-1234567800019-05-500-100000030-3100000303-3"
DATA = "2024-01-15T10:30:00-03:00"
EMITENTE = ["12345678000190"]
DESTINO = ["12345678909", "Cliente", "RJ", 1, "P1", "Produto 1", "84713012", None, "5102",
           "UN", 2, 5.5, 11, None, None, None, None, "0"]
# Columns AB (CST/CSOSN) to AY of each note's one item.
IMPOSTOS_ICMS00 = ["00", 100, 18, 18] + [None] * 7 + ["49", 0, "07"]
IMPOSTOS_SEM_VALOR = [None] * 11 + ["49", 0, "07"]

ITENS = [
    ["Autorizada", C1, 101, 1, 55, DATA] + EMITENTE + ["Loja Um Ltda", "SP"] + DESTINO +
    IMPOSTOS_ICMS00,
    ["Cancelada", C2, 202, 1, 65, DATA] + EMITENTE + ["Loja Dois", "SP"] + DESTINO +
    ["60"] + IMPOSTOS_SEM_VALOR[1:],
    ["Denegada", C3, 303, 1, 55, DATA] + EMITENTE + ["Loja Três", "SP"] + DESTINO +
    ["102"] + IMPOSTOS_SEM_VALOR[1:],
]
# The "Total" row: column, sum (Valor do Produto, Base and Valor do ICMS).
TOTAL_ITENS = {22: 33, 29: 100, 31: 18}
SOMADAS_ITENS = (22, 23, 24, 25, 26, 29, 31, 32, 34, 35, 36, 38, 40, 42, 45, 47, 49, 51)

EVENTOS = [
    [C2, "110111", "Cancelamento", 1, "2024-01-16T08:00:00-03:00", "135240000000001",
     "135 - Evento registrado e vinculado a NF-e", "Sim", "Erro de digitação"],
    [C1, "110110", "Carta de Correcao", 1, "2024-01-16T08:00:00-03:00", "135240000000001",
     "135 - Evento registrado e vinculado a NF-e", "Sim", "Onde se lê A, leia-se B"],
]
ARQUIVOS = [
    ["0-cancelamento.xml", "Evento", C2, "cancelamento registrado"],
    ["1-nota.xml", "NF-e", C1, "Notas Autorizadas"],
    ["2-nfce.xml", "NFC-e", C2, "Notas Canceladas"],
    ["3-denegada.xml", "NF-e", C3, "Notas Denegadas"],
    ["4-carta.xml", "Evento", C1, "ignorado: evento que não cancela"],
    ["5-copia.xml", "NF-e", C1, "cópia de nota já lida"],
    ["6-lixo.xml", "Outro XML", None, "erro", "não é XML"],
]


def Cabecalhos(colunas):
    return [c[0] if isinstance(c, tuple) else c for c in colunas]


def PlanilhaComExtras(caminho):
    test_planilhas.PlanilhaCorreta(caminho)
    livro = openpyxl.load_workbook(caminho)
    itens = livro.create_sheet("Itens")
    itens.append(Cabecalhos(conferir.COLUNAS_ITENS))
    for linha in ITENS:
        itens.append(linha)
    itens.append([])
    itens.append(["Total"] + [None] * 50)
    for coluna in SOMADAS_ITENS:
        itens.cell(6, coluna, TOTAL_ITENS.get(coluna, 0)).number_format = "0.00"
    eventos = livro.create_sheet("Eventos")
    eventos.append(Cabecalhos(conferir.COLUNAS_EVENTOS))
    for linha in EVENTOS:
        eventos.append(linha)
    arquivos = livro.create_sheet("Arquivos")
    arquivos.append(list(conferir.COLUNAS_ARQUIVOS))
    for linha in ARQUIVOS:
        arquivos.append(linha)
    livro.save(caminho)


def Conferir(pasta, planilha, *opcoes):
    saida = io.StringIO()
    with contextlib.redirect_stdout(saida):
        status = conferir.main(["--xml", pasta, "--planilha", planilha, "--limite", "0",
                                *opcoes])
    return status, saida.getvalue()


class PlanilhasExtras(unittest.TestCase):
    OPCOES = ("--modo", "sintetico", "--denegados", "--itens", "--eventos", "--arquivos")

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.pasta = os.path.join(self.tmp.name, "xml")
        os.mkdir(self.pasta)
        documentos.Gravar(self.pasta, documentos.PastaPequena())
        self.planilha = os.path.join(self.tmp.name, "notas.xlsx")

    def tearDown(self):
        self.tmp.cleanup()

    def test_planilhas_certas_conferem(self):
        PlanilhaComExtras(self.planilha)
        status, saida = Conferir(self.pasta, self.planilha, *self.OPCOES)
        self.assertEqual(status, 0, saida)

    def test_cada_defeito_aponta_a_celula(self):
        def datas(livro):
            for nome in ("Notas Autorizadas", "Notas Canceladas", "Notas Denegadas"):
                celula = livro[nome]["E2"]
                celula.value = datetime.datetime(2024, 1, 15, 10, 30)
                celula.number_format = "dd/mm/yyyy hh:mm:ss"
            for linha in range(2, 5):
                livro["Itens"].cell(linha, 6, datetime.datetime(2024, 1, 15, 10, 30))

        def celula(planilha, endereco, valor):
            return lambda livro: livro[planilha].__setitem__(endereco, valor)

        casos = [
            ("quantidade como texto", celula("Itens", "T2", "2,0000"), (),
             "\"Itens\"!T2: esperado número 2.0; encontrado texto '2,0000'"),
            ("código como número", celula("Itens", "R3", 5102), (),
             "\"Itens\"!R3: esperado texto '5102'; encontrado número 5102"),
            ("total dos itens", celula("Itens", "AC6", 118), (),
             '"Itens"!AC6: esperado número 100.0 com 2 casas; encontrado número 118'),
            ("item a menos", lambda livro: livro["Itens"].delete_rows(4), (),
             "\"Itens\"!A4: esperado texto 'Denegada'; encontrado vazio"),
            ("registrado", celula("Eventos", "H2", "Não"), (),
             "\"Eventos\"!H2: esperado texto 'Sim'; encontrado texto 'Não'"),
            ("sequência como texto", celula("Eventos", "D3", "1"), (),
             "\"Eventos\"!D3: esperado número 1.0; encontrado texto '1'"),
            ("resultado do cancelamento", celula("Arquivos", "D2", "ignorado"), (),
             "\"Arquivos\"!D2: esperado \"cancelamento registrado\"; encontrado texto "
             "'ignorado'"),
            ("resultado da cópia", celula("Arquivos", "D7", "Notas Canceladas"), (),
             "\"Arquivos\"!D7: esperado \"Notas Autorizadas\" ou \"cópia de nota já lida\"; "
             "encontrado texto 'Notas Canceladas'"),
            ("erro sem mensagem", celula("Arquivos", "E8", None), (),
             '"Arquivos"!E8: esperado a mensagem do erro; encontrado vazio'),
            ("datas sem --datas", datas, (),
             "\"Notas Autorizadas\"!E2: esperado texto '%s'; encontrado data" % DATA),
            ("datas sem o formato", datas, ("--datas",),
             '"Itens"!F2: esperado data 15/01/2024 10:30:00 (dd/mm/yyyy hh:mm:ss); encontrado '
             'data 15/01/2024 10:30:00 (yyyy-mm-dd h:mm:ss)'),
            ("texto com --datas", lambda livro: None, ("--datas",),
             '"Eventos"!E2: esperado data 16/01/2024 08:00:00 (dd/mm/yyyy hh:mm:ss); '
             "encontrado texto '2024-01-16T08:00:00-03:00'"),
        ]
        for nome, alteracao, opcoes, linha in casos:
            with self.subTest(nome):
                PlanilhaComExtras(self.planilha)
                livro = openpyxl.load_workbook(self.planilha)
                alteracao(livro)
                livro.save(self.planilha)
                status, saida = Conferir(self.pasta, self.planilha, *self.OPCOES, *opcoes)
                self.assertEqual(status, 1, saida)
                self.assertIn(linha, saida)


class ItensEmVariasPlanilhas(unittest.TestCase):
    def test_continuacao(self):
        # Three rows a sheet: the header and two items; the third item goes
        # to "Itens (2)", and the blank and "Total" rows, which no longer fit
        # under it, to "Itens (3)".
        with tempfile.TemporaryDirectory() as pasta:
            documentos.Gravar(pasta, documentos.PastaPequena())
            args = conferir.Argumentos(["--xml", pasta, "--planilha", "x", "--denegados",
                                        "--itens"])
            entradas, conjunto = conferir.LerPasta(pasta, conferir.Opcoes(args), [])
            limite = conferir.LINHAS_POR_PLANILHA
            conferir.LINHAS_POR_PLANILHA = 3
            try:
                planilhas = [(p.nome, [(n, c.get(1), c.get(22)) for n, c in p.linhas])
                             for p in conferir.PlanilhasDeItens(conjunto, entradas)]
            finally:
                conferir.LINHAS_POR_PLANILHA = limite
        cabecalho = (1, (conferir.TEXTO, "Situação"), (conferir.TEXTO, "Valor do Produto"))
        produto = ("numero", 11.0, None, Decimal("11.00"))
        self.assertEqual(planilhas, [
            ("Itens", [cabecalho, (2, (conferir.TEXTO, "Autorizada"), produto),
                       (3, (conferir.TEXTO, "Cancelada"), produto)]),
            ("Itens (2)", [cabecalho, (2, (conferir.TEXTO, "Denegada"), produto)]),
            ("Itens (3)", [cabecalho, (3, (conferir.TEXTO, "Total"), ("soma", (33.0,), 2))]),
        ])


class Resumo(unittest.TestCase):
    """One note whose items fall in five groups, two of them alike but for a
    rate written with other decimals, one without a rate."""

    ITENS = [
        documentos.Item(1, documentos.ICMS00, "5102",
                        "<vFrete>1.00</vFrete><vDesc>0.50</vDesc>",
                        "<IPI><IPITrib><CST>50</CST><vIPI>2.00</vIPI></IPITrib></IPI>"),
        documentos.Item(2, "<ICMS00><orig>0</orig><CST>00</CST><vBC>50.00</vBC>"
                        "<pICMS>18.0000</pICMS><vICMS>9.00</vICMS></ICMS00>", "5102"),
        documentos.Item(3, documentos.ICMS60, "5405"),
        documentos.Item(4, documentos.ICMSSN102, "5102"),
        documentos.Item(5, "<ICMS10><orig>0</orig><CST>10</CST><vBC>10.00</vBC>"
                        "<pICMS>12.00</pICMS><vICMS>1.20</vICMS><vBCST>20.00</vBCST>"
                        "<pICMSST>18.00</pICMSST><vICMSST>2.40</vICMSST><vFCPST>0.20</vFCPST>"
                        "</ICMS10>", "5401"),
        documentos.Item(6, "<ICMS00><orig>0</orig><CST>00</CST></ICMS00>", "5102"),
    ]
    # CST, CFOP, rate, Valor da Operação, Base, ICMS, Base ST, ICMS ST, IPI.
    LINHAS = [
        ["000", "5102", None, 11, 0, 0, 0, 0, 0],
        ["000", "5102", 18, 24.5, 150, 27, 0, 0, 2],
        ["010", "5401", 12, 13.6, 10, 1.2, 20, 2.4, 0],
        ["0102", "5102", None, 11, 0, 0, 0, 0, 0],
        ["060", "5405", None, 11, 0, 0, 0, 0, 0],
    ]
    TOTAL = ["Total", None, None, 71.1, 160, 28.2, 20, 2.4, 2]
    CFOPS = [["5102", 46.5], ["5401", 13.6], ["5405", 11]]

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.pasta = os.path.join(self.tmp.name, "xml")
        os.mkdir(self.pasta)
        documentos.Gravar(self.pasta, {"nota.xml": documentos.Nota(
            C1, "1", "Loja", {}, self.ITENS)})
        self.planilha = os.path.join(self.tmp.name, "notas.xlsx")

    def tearDown(self):
        self.tmp.cleanup()

    def Planilha(self, grafico=True, linhas=None):
        livro = openpyxl.Workbook()
        livro.remove(livro.active)
        livro.create_sheet("Notas Autorizadas")
        livro.create_sheet("Notas Canceladas")
        ws = livro.create_sheet("Resumo")
        ws.append(list(conferir.COLUNAS_RESUMO))
        for linha in linhas or self.LINHAS:
            ws.append(linha)
        ws.append([])
        ws.append(self.TOTAL)
        ws["L1"] = "Valor da Operação por CFOP"
        ws["L2"], ws["M2"] = "CFOP", "Valor da Operação"
        for n, (cfop, valor) in enumerate(self.CFOPS, 3):
            ws.cell(n, 12, cfop)
            ws.cell(n, 13, valor)
        if grafico:
            barras = BarChart()
            barras.add_data(Reference(ws, min_col=13, min_row=3, max_row=5))
            ws.add_chart(barras, "O2")
        livro.save(self.planilha)

    def Conferir(self):
        # Only "Resumo" is in question here: the note sheets are left empty.
        status, saida = Conferir(self.pasta, self.planilha, "--resumo", "--reforma", "nunca")
        return [linha for linha in saida.splitlines() if linha.startswith('"Resumo"')]

    def test_resumo_certo_confere(self):
        self.Planilha()
        self.assertEqual(self.Conferir(), [])

    def test_defeitos(self):
        trocadas = [list(linha) for linha in self.LINHAS]
        trocadas[0], trocadas[1] = trocadas[1], trocadas[0]
        aliquota_texto = [list(linha) for linha in self.LINHAS]
        aliquota_texto[1][2] = "18,00"
        for nome, argumentos, linha in [
                ("sem gráfico", {"grafico": False},
                 '"Resumo": esperado um gráfico de barras; encontrado nenhum'),
                ("sem alíquota depois da alíquota", {"linhas": trocadas},
                 '"Resumo"!C2: esperado vazio; encontrado número 18 (General)'),
                ("alíquota como texto", {"linhas": aliquota_texto},
                 "\"Resumo\"!C3: esperado número 18.0; encontrado texto '18,00'")]:
            with self.subTest(nome):
                self.Planilha(**argumentos)
                self.assertIn(linha, self.Conferir())


class EventosDeUmDocumento(unittest.TestCase):
    def test_linhas(self):
        chave = documentos.CHAVE1
        outra = documentos.CHAVE2
        evento = documentos.Evento(chave, "110111", "Cancelamento", "Pedido desfeito")
        retornos = "<retEnvEvento>%s%s</retEnvEvento>" % (
            documentos.Retorno(outra, "110111", "573"), documentos.Retorno(chave, "110110", "135"))
        nota = documentos.Nota(chave, "1", "Loja", {}, []).replace(
            "</nfeProc>", documentos.Retorno(outra, "110112", "135") + retornos + "</nfeProc>")
        lote = ("<envEvento xmlns=\"%s\"><evento><infEvento><chNFe>%s</chNFe><tpEvento>110111"
                "</tpEvento></infEvento></evento></envEvento>" % (documentos.NS, chave))
        so_evento = ("<evento xmlns=\"%s\"><infEvento><chNFe>%s</chNFe><tpEvento>110110"
                     "</tpEvento><nSeqEvento>2</nSeqEvento><detEvento><descEvento>Carta"
                     "</descEvento></detEvento></infEvento></evento>" % (documentos.NS, chave))
        registrado = "135 - Evento registrado e vinculado a NF-e"
        rejeitado = "573 - Rejeicao: Duplicidade"
        data, registro = "2024-01-16T08:00:00-03:00", "2024-01-16T08:00:05-03:00"
        protocolo = "135240000000001"
        for nome, texto, linhas in [
                ("procEventoNFe com o seu retorno", evento, [
                    (chave, "110111", "Cancelamento", "1", data, protocolo, registrado, "Sim",
                     "Pedido desfeito", "")]),
                ("nota com retornos anexados", nota, [
                    (outra, "110112", "Cancelamento registrado", "1", registro, protocolo,
                     registrado, "Sim", "", ""),
                    (outra, "110111", "Cancelamento registrado", "1", registro, protocolo,
                     rejeitado, "Não", "", ""),
                    (chave, "110110", "Cancelamento registrado", "1", registro, protocolo,
                     registrado, "Sim", "", "")]),
                ("lote de eventos", lote, []),
                ("evento sem retorno", so_evento, [
                    (chave, "110110", "Carta", "2", "", "", "", "", "", "")])]:
            with self.subTest(nome):
                raiz = conferir.Analisar(texto.encode("utf-8"))
                self.assertEqual(conferir.EventosDoDocumento(raiz, conferir.Retornos(raiz)),
                                 linhas)


if __name__ == "__main__":
    unittest.main()
