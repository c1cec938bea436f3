#!/usr/bin/python3
"""Checks a Tavolux workbook against the XML documents it was made from.

    conferir.py --xml PASTA --planilha ARQUIVO.xlsx [--modo analitico|sintetico]
        [--sem-formatacao-chave] [--sem-cancelados] [--denegados]
        [--reforma auto|sempre|nunca] [--eventos] [--datas] [--itens]
        [--resumo] [--arquivos] [--subpastas] [--limite N]

The options are those the workbook was made with. The script reads the
documents itself (xml.etree.ElementTree, never the program's reader), works
out what every sheet must hold, reads the workbook with openpyxl and compares
them cell by cell: value and type (text, number, date), the number of
decimals an amount shows, and that dates are date cells. It prints one line
per difference (sheet, cell, expected, found), then a summary; exit status 0
when everything matches, 1 on a difference, 2 on bad arguments or an input it
cannot read. --limite caps the lines printed (default 200; 0 prints all); the
summary always counts every difference.

How the documents are read
  - Listing: `*.xml` entries of the folder (letter case ignored, folders and
    hidden files included), ordered by their names with ASCII letters
    upper-cased, byte by byte, ties by the exact name. With --subpastas the
    folder is walked depth first, each level in that order, sub-folders and
    archives (.zip; .7z and .rar are not read here: a note says so and their
    documents are missing from the comparison) entered at their place.
    In an archive, members whose path is refused (absolute, a drive letter,
    "..") are listed first, and `__MACOSX` at its top is skipped.
  - A document is an error when it cannot be read, is above 100 MiB, is not
    well-formed, has a DOCTYPE, nests deeper than 1,000 elements, declares an
    encoding other than UTF-8, UTF-16, ISO-8859-1 (latin1), US-ASCII or
    windows-1252 (expat reads no UTF-32), lacks the `Id` of its note, or has
    child nodes inside one of the texts a note row is made of. A document
    with an error gives nothing (no note, no cancellation, no event row).
  - The note: `NFe` in the NF-e namespace under the root gives its `infNFe`;
    else `infNFe` under the root, replaced by its own `infNFe` child when it
    has exactly 2 or 3 child nodes. Children are looked up by name in their
    parent's namespace (any namespace when the parent has none), the first
    one in document order; a missing element reads as empty text, and text
    made only of whitespace reads as empty.
  - Key: `Id` without its first "NFe" (any letter case). CST of the first
    item: the first of ICMS70, ICMS00, ICMS40, ICMS41, ICMS60 present, else
    PIS/PISOutr. Denied: `protNFe/infProt/xMotivo` contains "denegado".
  - Registered cancellations: a document without a note whose
    `evento/infEvento` has tpEvento 110111 or 110112 and a non-empty chNFe,
    with `retEvento/infEvento/cStat` 135, 136 or 155 when the document has
    one; and in any document, every `retEvento` that is the root, a child of
    the root or a child of the root's `retEnvEvento` with those types and
    results.
  - One row per key, in the order of the key's first note read without
    error, on the sheet of its final situation (denied, else cancelled, else
    authorised); the row shows the first note of that situation. A note
    without `nNF` gets no row (a note sheet never shows a row without its
    number).

Readings of points the rules leave open (the program or this script will be
aligned with whichever the lead engineer settles on)
  - Note sheets: the cells of columns A to G are typed input (the user's
    locale decides the separators, from LC_ALL, LC_NUMERIC or LANG): "84688"
    and "55" are numbers, "00" and a date stay text. Amounts are numbers
    showing the document's decimals ("0" or "General" for none); an amount
    that is not a plain decimal number (no leading zero, at most 15
    significant digits and 30 decimals) is typed input of its text with a
    comma. Totals are numbers showing 2 decimals; when a sum lies exactly
    halfway, either neighbour is accepted. A total adds the number cells,
    and a text cell only where typed input would make its text, commas made
    points, a number: "1E5", " 10.00 " or "+5.00" add nothing.
  - Extra sheets: every column that is not a quantity, price, rate or amount
    is text, the document's text as it stands (CNPJ, CFOP, "Tipo",
    "Protocolo"...), except "Número", "Série" and "Modelo" of "Itens" and
    "Descrição" and "Sequência" of "Eventos", typed by a Brazilian
    spreadsheet's rules ("84688" a number, "001" text). In a numeric column
    ("Item" too) a plain decimal number of at most 15 significant digits is a
    number, compared by value only; any other text goes in as typed input of
    its comma form by the same rules (a longer number stays text). Texts of items, events and the
    reform totals that hold child elements read as empty (no error).
  - "Itens": a sheet holds the header and 1,048,575 items; when the blank row
    and the "Total" row do not fit under the last item, they go to the next
    sheet, under its header.
  - "Resumo": a rate that is not a plain decimal number counts as no rate; an
    amount that is not one counts as zero. Group values are compared with
    their exact sums or those rounded to 2 decimals.
  - "Eventos": a procEventoNFe (root) gives one row from its `evento` and its
    first `retEvento` (none when it has no `evento` child: a lot and its
    returns wrapped in one, where only the returns give rows); a bare `evento` root one row without a return; every
    other return in the positions above a row of its own, in document order.
    A row takes descEvento, dhEvento and chNFe from the event, each from the
    return when the event lacks it.
  - "Arquivos": Documento is "NF-e" or "NFC-e" by `ide/mod` (55, 65) for a
    note; "Evento" for a document whose root is procEventoNFe, evento,
    envEvento, retEnvEvento or retEvento, or that holds an event or a return
    where they count; "Outro XML" otherwise (not checked for errors). The key
    is written as the key option says, like every key cell. Resultado: the sheet name for the document
    whose note the row shows; the sheet name or "cópia de nota já lida" for
    the key's other notes; a note whose sheet is not in use may also say
    "ignorado..."; "cancelamento registrado" for a document that only
    cancels; "ignorado..." for the rest; "erro" (with a message) for errors.
    A folder loop and a refused archive or member are "erro" rows.
  - Dates (--datas): `AAAA-MM-DDThh:mm:ss` with an optional `Z` or `±hh:mm`
    is a date in that wall-clock time; anything else (fractions of a second,
    a date alone, an impossible date) stays as it would be without --datas.
"""

import argparse
import datetime
import io
import locale
import os
import re
import stat
import sys
import zipfile
import zlib
import xml.etree.ElementTree as ET
from decimal import ROUND_HALF_EVEN, ROUND_HALF_UP, Decimal

NS_NFE = "http://www.portalfiscal.inf.br/nfe"
LIMITE_DOCUMENTO = 100 * 1024 * 1024
LIMITE_ARQUIVO_COMPACTADO = 4 * 1024 * 1024 * 1024
LIMITE_PROFUNDIDADE = 1000
NIVEIS_COMPACTADOS = 3
LINHAS_POR_PLANILHA = 1048576
CANCELAMENTOS = ("110111", "110112")
RESULTADOS_REGISTRADOS = ("135", "136", "155")
CODIFICACOES = {"utf-8", "utf8", "utf-16", "utf-16le", "utf-16be", "iso-8859-1", "iso8859-1",
                "latin1", "latin-1", "us-ascii", "ascii", "windows-1252", "cp1252"}
FORMATO_DATA = "dd/mm/yyyy hh:mm:ss"

AUTORIZADAS = "Notas Autorizadas"
CANCELADAS = "Notas Canceladas"
DENEGADAS = "Notas Denegadas"

# The 29 facts of a note, in the order of a note row in "Analitico": the
# element read (under infNFe; "@chave" is the key), the column's header, the
# totals label of a summed column, and whether "Sintético" shows it.
CAMPOS_NOTA = (
    ("ide/nNF", "Numero da NF-e/NFC-e", None, True),
    ("emit/xNome", "Nome Empresa", None, True),
    ("ide/mod", "Modelo", None, True),
    ("ide/serie", "Serie", None, True),
    ("ide/dhEmi", "Data da Emissão", None, True),
    ("emit/enderEmit/UF", "UF da Emissão", None, True),
    ("@cst", "CST", None, True),
    ("@chave", "Chave de Acesso", None, True),
    ("total/ICMSTot/vBC", "Base de Calculo", None, True),
    ("total/ICMSTot/vICMS", "Valor ICMS", "Total Somado ICMS", True),
    ("total/ICMSTot/vICMSDeson", "Valor do ICMS Desonerado", "Total Somado ICMS Desonerado",
     False),
    ("total/ICMSTot/vICMSUFDest", "Valor do ICMS de Partilha para a UF do Destinatário",
     "Total Somado ICMS de Partilha para a UF do Destinatário", False),
    ("total/ICMSTot/vICMSUFRemet", "Valor do ICMS de Partilha para a UF do Remetente",
     "Total Somado ICMS de Partilha para a UF do Remetente", True),
    ("total/ICMSTot/vFCP", "Valor do Fundo de Combate à Pobreza (FCP)",
     "Total Somado Fundo de Combate à Pobreza (FCP)", True),
    ("total/ICMSTot/vBCST", "Valor da Base de Calculo do ICMS ST",
     "Total Somado Base de Calculo do ICMS ST", False),
    ("total/ICMSTot/vST", "Valor do ICMS ST", "Total Somado ICMS ST", True),
    ("total/ICMSTot/vFCPST", "Valor do FCP ST", "Total Somado FCP ST", True),
    ("total/ICMSTot/vFCPSTRet", "Valor do FCP Retido Por Substituição Tributária",
     "Total Somado FCP Retido Por Substituição Tributária", False),
    ("total/ICMSTot/vProd", "Valor Bruto dos Produtos ou Serviços",
     "Total Somado Bruto dos Produtos ou Serviços", True),
    ("total/ICMSTot/vFrete", "Valor do Frete", "Total Somado do Frete", True),
    ("total/ICMSTot/vSeg", "Valor do Seguro", "Total Somado do Seguro", False),
    ("total/ICMSTot/vDesc", "Valor do Desconto", "Total Somado do Desconto", True),
    ("total/ICMSTot/vII", "Valor do II", "Total Somado do II", False),
    ("total/ICMSTot/vIPI", "Valor do IPI", "Total Somado do IPI", True),
    ("total/ICMSTot/vIPIDevol", "Valor do IPI Devolvido", "Total Somado do IPI Devolvido", True),
    ("total/ICMSTot/vPIS", "Valor do PIS", "Total Somado do PIS", True),
    ("total/ICMSTot/vCOFINS", "Valor do COFINS", "Total Somado do COFINS", True),
    ("total/ICMSTot/vOutro", "Outras Despesas Acessórias",
     "Total Somado de Outras Despesas Acessórias", True),
    ("total/ICMSTot/vNF", "Valor da NF-e/NFC-e", "Total Somado de Totas NFs", True),
)
# Where the note's own columns end: amounts from column I on, A to H as
# typed; column E is the issue date and H the key.
PRIMEIRO_VALOR = 8
CAMPO_DATA = 4
CAMPO_CHAVE = 7

# The reform's totals (under infNFe/total), after the last column of both
# modes: element, header, totals label.
COLUNAS_REFORMA = (
    ("IBSCBSTot/vBCIBSCBS", "Valor da Base de Cálculo do IBS/CBS",
     "Total Somado Base de Cálculo do IBS/CBS"),
    ("IBSCBSTot/gIBS/gIBSUF/vIBSUF", "Valor do IBS da UF", "Total Somado IBS da UF"),
    ("IBSCBSTot/gIBS/gIBSMun/vIBSMun", "Valor do IBS do Município",
     "Total Somado IBS do Município"),
    ("IBSCBSTot/gIBS/vIBS", "Valor do IBS", "Total Somado IBS"),
    ("IBSCBSTot/gCBS/vCBS", "Valor da CBS", "Total Somado CBS"),
    ("IBSCBSTot/gMono/vIBSMono", "Valor do IBS Monofásico", "Total Somado IBS Monofásico"),
    ("IBSCBSTot/gMono/vCBSMono", "Valor da CBS Monofásica", "Total Somado CBS Monofásica"),
    ("ISTot/vIS", "Valor do Imposto Seletivo", "Total Somado Imposto Seletivo"),
    ("vNFTot", "Valor Total da NF com IBS/CBS/IS", "Total Somado das NFs com IBS/CBS/IS"),
)

TEXTO, NUMERO, DATA, CHAVE = "texto", "numero", "data", "chave"
# A text of an extra sheet typed by a Brazilian spreadsheet's rules, whatever
# the locale: "84688" a number, "001" text.
DIGITADO = "digitado"

# The columns of "Itens": header, where the value comes from (a group of the
# note or of the item and a path in it; "A|B" takes the first present), what
# it holds, and whether the "Total" row sums it.
COLUNAS_ITENS = (
    ("Situação", ("situacao", ""), TEXTO, False),
    ("Chave de Acesso", ("chave", ""), CHAVE, False),
    ("Número", ("ide", "nNF"), DIGITADO, False),
    ("Série", ("ide", "serie"), DIGITADO, False),
    ("Modelo", ("ide", "mod"), DIGITADO, False),
    ("Data de Emissão", ("ide", "dhEmi"), DATA, False),
    ("CNPJ/CPF do Emitente", ("emit", "CNPJ|CPF"), TEXTO, False),
    ("Emitente", ("emit", "xNome"), TEXTO, False),
    ("UF do Emitente", ("emit", "enderEmit/UF"), TEXTO, False),
    ("CNPJ/CPF do Destinatário", ("dest", "CNPJ|CPF|idEstrangeiro"), TEXTO, False),
    ("Destinatário", ("dest", "xNome"), TEXTO, False),
    ("UF do Destinatário", ("dest", "enderDest/UF"), TEXTO, False),
    ("Item", ("det", "@nItem"), NUMERO, False),
    ("Código", ("prod", "cProd"), TEXTO, False),
    ("Descrição", ("prod", "xProd"), TEXTO, False),
    ("NCM", ("prod", "NCM"), TEXTO, False),
    ("CEST", ("prod", "CEST"), TEXTO, False),
    ("CFOP", ("prod", "CFOP"), TEXTO, False),
    ("Unidade", ("prod", "uCom"), TEXTO, False),
    ("Quantidade", ("prod", "qCom"), NUMERO, False),
    ("Valor Unitário", ("prod", "vUnCom"), NUMERO, False),
    ("Valor do Produto", ("prod", "vProd"), NUMERO, True),
    ("Frete", ("prod", "vFrete"), NUMERO, True),
    ("Seguro", ("prod", "vSeg"), NUMERO, True),
    ("Desconto", ("prod", "vDesc"), NUMERO, True),
    ("Outras Despesas", ("prod", "vOutro"), NUMERO, True),
    ("Origem", ("icms", "orig"), TEXTO, False),
    ("CST/CSOSN do ICMS", ("icms", "CST|CSOSN"), TEXTO, False),
    ("Base de Cálculo do ICMS", ("icms", "vBC"), NUMERO, True),
    ("Alíquota do ICMS", ("icms", "pICMS"), NUMERO, False),
    ("Valor do ICMS", ("icms", "vICMS"), NUMERO, True),
    ("Base de Cálculo do ICMS ST", ("icms", "vBCST"), NUMERO, True),
    ("Alíquota do ICMS ST", ("icms", "pICMSST"), NUMERO, False),
    ("Valor do ICMS ST", ("icms", "vICMSST"), NUMERO, True),
    ("Valor do FCP", ("icms", "vFCP"), NUMERO, True),
    ("Valor do FCP ST", ("icms", "vFCPST"), NUMERO, True),
    ("CST do IPI", ("ipi", "CST"), TEXTO, False),
    ("Valor do IPI", ("ipi", "vIPI"), NUMERO, True),
    ("CST do PIS", ("pis", "CST"), TEXTO, False),
    ("Valor do PIS", ("pis", "vPIS"), NUMERO, True),
    ("CST da COFINS", ("cofins", "CST"), TEXTO, False),
    ("Valor da COFINS", ("cofins", "vCOFINS"), NUMERO, True),
    ("CST do IBS/CBS", ("ibscbs", "CST"), TEXTO, False),
    ("Classificação Tributária", ("ibscbs", "cClassTrib"), TEXTO, False),
    ("Base de Cálculo do IBS/CBS", ("ibscbs", "gIBSCBS/vBC"), NUMERO, True),
    ("Alíquota do IBS da UF", ("ibscbs", "gIBSCBS/gIBSUF/pIBSUF"), NUMERO, False),
    ("Valor do IBS da UF", ("ibscbs", "gIBSCBS/gIBSUF/vIBSUF"), NUMERO, True),
    ("Alíquota do IBS do Município", ("ibscbs", "gIBSCBS/gIBSMun/pIBSMun"), NUMERO, False),
    ("Valor do IBS do Município", ("ibscbs", "gIBSCBS/gIBSMun/vIBSMun"), NUMERO, True),
    ("Alíquota da CBS", ("ibscbs", "gIBSCBS/gCBS/pCBS"), NUMERO, False),
    ("Valor da CBS", ("ibscbs", "gIBSCBS/gCBS/vCBS"), NUMERO, True),
)

# "Resumo": the item values a group adds up, in columns D to I. Valor da
# Operação adds each part with its sign.
PARTES_OPERACAO = (("vProd", 1), ("vFrete", 1), ("vSeg", 1), ("vOutro", 1), ("vDesc", -1),
                   ("vICMSST", 1), ("vFCPST", 1), ("vIPI", 1))
COLUNAS_RESUMO = ("CST do ICMS", "CFOP", "Alíquota do ICMS", "Valor da Operação",
                  "Base de Cálculo do ICMS", "Valor do ICMS", "Base de Cálculo do ICMS ST",
                  "Valor do ICMS ST", "Valor do IPI")
SOMAS_RESUMO = ("operacao", "vBC", "vICMS", "vBCST", "vICMSST", "vIPI")
TITULO_CFOP = "Valor da Operação por CFOP"
COLUNA_CFOP = 12  # L

# "Eventos": header and what each column holds.
COLUNAS_EVENTOS = (("Chave de Acesso", CHAVE), ("Tipo", TEXTO), ("Descrição", DIGITADO),
                   ("Sequência", DIGITADO), ("Data do Evento", DATA), ("Protocolo", TEXTO),
                   ("Situação", TEXTO), ("Registrado", TEXTO), ("Texto", TEXTO),
                   ("Chave Substituta", CHAVE))

COLUNAS_ARQUIVOS = ("Arquivo", "Documento", "Chave de Acesso", "Resultado", "Mensagem")
RAIZES_EVENTO = ("procEventoNFe", "evento", "envEvento", "retEnvEvento", "retEvento")
EXTENSOES_COMPACTADAS = (".zip", ".7z", ".rar")


class ErroDocumento(Exception):
    """A document that cannot be read as the program reads it."""


class ErroEntrada(Exception):
    """Bad input of the check itself (folder, workbook, options)."""


# ---------------------------------------------------------------- texts

_MAIUSCULAS = bytes.maketrans(b"abcdefghijklmnopqrstuvwxyz", b"ABCDEFGHIJKLMNOPQRSTUVWXYZ")


def ChaveOrdem(nome):
    """Sort key of a name as the listing orders it: ASCII letters upper-cased,
    byte by byte, ties by the exact bytes."""
    b = os.fsencode(nome) if isinstance(nome, str) else nome
    return (b.translate(_MAIUSCULAS), b)


# A number as typed input makes one of a text with the point and no
# grouping: an optional minus, no leading zero but for 0 itself, at most 30
# decimals (and, see _NumeroComPonto, 15 significant digits). The amounts'
# cells, the sums' reading of a text cell and "Resumo" all use it.
_NUMERO_COM_PONTO = re.compile(r"-?(?:0|[1-9][0-9]*)(?:\.([0-9]{1,30}))?\Z")
_DATA_HORA = re.compile(
    r"([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})"
    r"(?:Z|[+-][0-9]{2}:[0-9]{2})?\Z")


def SeparadoresDoLocale():
    """Decimal and grouping separators of the user's locale, as the program
    takes them from the environment (the C locale groups with ",")."""
    try:
        locale.setlocale(locale.LC_NUMERIC, "")
        conv = locale.localeconv()
        decimal, grupo = conv["decimal_point"] or ".", conv["thousands_sep"]
    except locale.Error:
        decimal, grupo = ".", ""
    finally:
        locale.setlocale(locale.LC_NUMERIC, "C")
    if not grupo or grupo == decimal:
        grupo = "," if decimal == "." else "."
    return decimal, grupo


def _PadraoDigitado(decimal, grupo):
    d, g = re.escape(decimal), re.escape(grupo)
    return re.compile(r"-?(0|[1-9][0-9]*|[1-9][0-9]{0,2}(?:" + g + r"[0-9]{3})+)(?:" + d +
                      r"([0-9]+))?\Z")


class Digitacao:
    """Typed input of a cell text in the user's locale: a leading apostrophe
    keeps the rest as text, an empty text leaves the cell empty, a number in
    the locale's form (no leading zero, optional grouping by threes, at most
    15 significant digits) becomes a number; anything else stays text."""

    def __init__(self, decimal, grupo):
        self.decimal, self.grupo = decimal, grupo
        self.padrao = _PadraoDigitado(decimal, grupo)

    def Celula(self, texto):
        if texto == "":
            return None
        if texto[0] == "'":
            return (TEXTO, texto[1:]) if len(texto) > 1 else None
        m = self.padrao.match(texto)
        if m:
            digitos = (m.group(1).replace(self.grupo, "") + (m.group(2) or "")).lstrip("0")
            if len(digitos) <= 15:
                numero = texto.replace(self.grupo, "").replace(self.decimal, ".")
                return (NUMERO, float(numero), None, Decimal(numero))
        return (TEXTO, texto)


def _NumeroComPonto(texto):
    """The match of `texto` when typed input with the point makes it a
    number (_NUMERO_COM_PONTO, at most 15 significant digits); None
    otherwise: "1E5", " 10.00 ", "+5.00", ".5", "5.", "0000012.50"."""
    m = _NUMERO_COM_PONTO.match(texto)
    return m if m and _Significativos(texto) <= 15 else None


def CelulaValor(texto, digitacao):
    """An amount cell: the document's amount as a number showing its
    decimals; a text that is not a plain decimal number goes in as typed
    input of its comma form."""
    if texto == "":
        return None
    m = _NumeroComPonto(texto)
    if m:
        return (NUMERO, float(texto), len(m.group(1) or ""), Decimal(texto))
    return digitacao.Celula(texto.replace(".", ","))


def _Significativos(texto):
    """How many significant digits a plain decimal number has."""
    return len(texto.lstrip("-").replace(".", "").strip("0"))


DIGITACAO_BR = Digitacao(",", ".")


def CelulaNumero(texto):
    """A number of an extra sheet, compared by value only: a plain decimal
    number of at most 15 significant digits is one; anything else goes in as
    typed input of its comma form by a Brazilian spreadsheet's rules (so a
    longer number stays text rather than losing digits)."""
    if texto == "":
        return None
    if _NumeroComPonto(texto):
        return (NUMERO, float(texto), None, Decimal(texto))
    return DIGITACAO_BR.Celula(texto.replace(".", ","))


def CelulaTexto(texto):
    return (TEXTO, texto) if texto != "" else None


def DataHora(texto):
    """The wall-clock date and time of an ISO date-time (offset dropped), or
    None when the text is not one or names an impossible date."""
    m = _DATA_HORA.match(texto)
    if not m:
        return None
    try:
        return datetime.datetime(*(int(g) for g in m.groups()))
    except ValueError:
        return None


def ChaveFormatada(chave):
    """The key cut at fixed positions and joined by hyphens."""
    pedacos = ((0, 2), (2, 6), (6, 19), (19, 21), (21, 24), (24, 33), (33, 43), (43, 44))
    return "-".join(chave[a:b] for a, b in pedacos)


class Opcoes:
    """What the workbook was made with."""

    def __init__(self, args):
        self.sintetico = args.modo.startswith("s")
        self.formatar_chave = not args.sem_formatacao_chave
        self.cancelados = not args.sem_cancelados
        self.denegados = args.denegados
        self.reforma = args.reforma
        self.eventos = args.eventos
        self.datas = args.datas
        self.itens = args.itens
        self.resumo = args.resumo
        self.arquivos = args.arquivos
        self.subpastas = args.subpastas
        self.digitacao = Digitacao(*SeparadoresDoLocale())

    def Chave(self, chave):
        """The key cell of every sheet but the note sheets' typed column."""
        if chave == "":
            return None
        return (TEXTO, ChaveFormatada(chave) if self.formatar_chave else chave)

    def Data(self, texto, sem_data):
        """A date cell under --datas, else what `sem_data` makes of the text."""
        if self.datas:
            d = DataHora(texto)
            if d is not None:
                return (DATA, d)
        return sem_data(texto)


# ---------------------------------------------------------------- listing

class Entrada:
    """One listed document: its name under the chosen folder and how to read
    its bytes (valid while the listing stands at it). A refused entry has
    `erro` set and nothing to read."""

    __slots__ = ("nome", "ler", "erro")

    def __init__(self, nome, ler=None, erro=None):
        self.nome, self.ler, self.erro = nome, ler, erro


def _LerArquivo(caminho):
    try:
        st = os.stat(caminho)
        if not stat.S_ISREG(st.st_mode):
            raise ErroDocumento("não é um arquivo comum")
        if st.st_size > LIMITE_DOCUMENTO:
            raise ErroDocumento("maior que 100 MiB")
        with open(caminho, "rb") as f:
            # Sized by the file: a read of the whole limit would allocate it.
            dados = f.read(st.st_size + 1)
            if len(dados) > st.st_size:
                dados += f.read(LIMITE_DOCUMENTO + 1 - len(dados))
    except OSError as e:
        raise ErroDocumento("não foi possível ler o arquivo: %s" % e.strerror)
    if len(dados) > LIMITE_DOCUMENTO:
        raise ErroDocumento("maior que 100 MiB")
    return dados


def _EhXml(nome):
    return nome[-4:].lower() == ".xml"


def _EhCompactado(nome):
    return nome.lower().endswith(EXTENSOES_COMPACTADAS)


def Listar(raiz, subpastas, avisos):
    """The documents in the order the program reads them (a generator)."""
    if subpastas or (os.path.isfile(raiz) and _EhCompactado(raiz)):
        if os.path.isfile(raiz):
            yield from _PercorrerCompactado(lambda: raiz, "", os.path.basename(raiz),
                                            1, avisos, [0])
        else:
            yield from _PercorrerPasta(raiz, "", {os.path.realpath(raiz)}, avisos)
        return
    nomes = sorted(os.listdir(raiz), key=ChaveOrdem)
    for nome in nomes:
        if _EhXml(nome):
            caminho = os.path.join(raiz, nome)
            yield Entrada(nome, lambda c=caminho: _LerArquivo(c))


def _PercorrerPasta(pasta, prefixo, ancestrais, avisos):
    for nome in sorted(os.listdir(pasta), key=ChaveOrdem):
        caminho = os.path.join(pasta, nome)
        relativo = prefixo + nome
        if os.path.isdir(caminho):
            real = os.path.realpath(caminho)
            if real in ancestrais:
                yield Entrada(relativo, erro="pasta que contém a si mesma (laço)")
                continue
            yield from _PercorrerPasta(caminho, relativo + "/", ancestrais | {real}, avisos)
        elif _EhCompactado(nome) and os.path.isfile(caminho):
            yield from _PercorrerCompactado(lambda c=caminho: c, relativo + "/",
                                            relativo, 1, avisos, [0])
        elif _EhXml(nome):
            yield Entrada(relativo, lambda c=caminho: _LerArquivo(c))


def _NomeMembro(info):
    if info.flag_bits & 0x800:
        return info.filename
    # zipfile decodes names without the UTF-8 flag as CP437; the program
    # reads them as CP850, the code page of archives made in Brazil.
    return info.filename.encode("cp437").decode("cp850")


def _LerMembro(zf, info, contagem):
    if info.flag_bits & 0x1:
        raise ErroDocumento("protegido por senha")
    try:
        with zf.open(info) as f:
            dados = f.read(LIMITE_DOCUMENTO + 1)
    except (zipfile.BadZipFile, zlib.error, EOFError, OSError, NotImplementedError) as e:
        raise ErroDocumento("membro ilegível: %s" % e)
    if len(dados) > LIMITE_DOCUMENTO:
        raise ErroDocumento("maior que 100 MiB")
    contagem[0] += len(dados)
    if contagem[0] > LIMITE_ARQUIVO_COMPACTADO:
        raise ErroDocumento("mais de 4 GiB descompactados")
    return dados


def _PercorrerCompactado(abrir, prefixo, nome, nivel, avisos, contagem):
    """Walks an archive (`abrir` gives its path or its bytes as a file) as a
    folder: members grouped by path, each level in the listing's order,
    duplicates in the archive's order; refused members first."""
    if nivel > NIVEIS_COMPACTADOS:
        yield Entrada(nome, erro="arquivo compactado no quarto nível")
        return
    if not nome.lower().endswith(".zip"):
        avisos.append("aviso: %s não foi conferido (só ZIP é lido aqui); seus documentos "
                      "ficam fora da conferência" % nome)
        return
    try:
        fonte = abrir()
        zf = zipfile.ZipFile(fonte)
        membros = zf.infolist()
    except (OSError, zipfile.BadZipFile, RuntimeError, ValueError) as e:
        yield Entrada(nome, erro="arquivo compactado ilegível: %s" % e)
        return
    arvore = ({}, [])  # sub-folders by name, files (name, path, info)
    recusados = []
    for info in membros:
        caminho = _NomeMembro(info)
        partes = [p for p in re.split(r"[/\\]", caminho) if p not in ("", ".")]
        if (caminho[:1] in ("/", "\\") or re.match(r"[A-Za-z]:", caminho) or ".." in partes):
            recusados.append(Entrada(prefixo + caminho, erro="caminho inseguro no arquivo"))
            continue
        if not partes or partes[0] == "__MACOSX":
            continue
        pasta = arvore
        eh_pasta = caminho[-1:] in ("/", "\\")
        for parte in (partes if eh_pasta else partes[:-1]):
            pasta = pasta[0].setdefault(parte, ({}, []))
        if not eh_pasta:
            pasta[1].append((partes[-1], "/".join(partes), info))
    yield from recusados
    # The archive stays open: its members are read again for the items.
    yield from _PercorrerArvore(zf, arvore, prefixo, nivel, avisos, contagem)


def _PercorrerArvore(zf, pasta, prefixo, nivel, avisos, contagem):
    itens = [(nome, sub, None) for nome, sub in pasta[0].items()]
    itens += [(nome, None, (caminho, info)) for nome, caminho, info in pasta[1]]
    itens.sort(key=lambda i: ChaveOrdem(i[0]))  # stable: duplicates keep the archive's order
    for nome, sub, membro in itens:
        if sub is not None:
            yield from _PercorrerArvore(zf, sub, prefixo, nivel, avisos, contagem)
            continue
        caminho, info = membro
        relativo = prefixo + caminho
        if _EhCompactado(nome):
            try:
                dados = _LerMembro(zf, info, contagem)
            except (ErroDocumento, zipfile.BadZipFile, RuntimeError, OSError) as e:
                yield Entrada(relativo, erro=str(e))
                continue
            yield from _PercorrerCompactado(lambda d=dados: io.BytesIO(d), relativo + "/",
                                            relativo, nivel + 1, avisos, contagem)
        elif _EhXml(nome):
            yield Entrada(relativo, lambda i=info: _LerMembro(zf, i, contagem))


# ---------------------------------------------------------------- XML

_PARTES_TAG = {}


def _Partes(tag):
    """(namespace, local name) of an element's tag."""
    p = _PARTES_TAG.get(tag)
    if p is None:
        if tag[:1] == "{":
            fim = tag.index("}")
            p = (tag[1:fim], tag[fim + 1:])
        else:
            p = ("", tag)
        _PARTES_TAG[tag] = p
    return p


def Local(e):
    return _Partes(e.tag)[1]


def Filho(pai, nome):
    """The first child called `nome` in the parent's namespace (any namespace
    when the parent has none), or None."""
    if pai is None:
        return None
    ns = _Partes(pai.tag)[0]
    if ns:
        return pai.find("{%s}%s" % (ns, nome))
    for c in pai:
        if isinstance(c.tag, str) and _Partes(c.tag)[1] == nome:
            return c
    return None


def Filhos(pai, nome):
    """Every child called `nome` in the parent's namespace, in order."""
    if pai is None:
        return []
    ns = _Partes(pai.tag)[0]
    return [c for c in pai
            if isinstance(c.tag, str) and _Partes(c.tag)[1] == nome and
            (not ns or _Partes(c.tag)[0] == ns)]


def Caminho(e, caminho):
    """Follows a path of names ("a/b/c"; "x|y" takes the first present)."""
    for nome in caminho.split("/"):
        if "|" in nome:
            achado = None
            for alternativa in nome.split("|"):
                achado = Filho(e, alternativa)
                if achado is not None:
                    break
            e = achado
        else:
            e = Filho(e, nome)
        if e is None:
            return None
    return e


def _FilhoNoNamespaceNFe(pai, nome):
    for c in pai:
        if isinstance(c.tag, str):
            ns, local = _Partes(c.tag)
            if local == nome and ns.lower() == NS_NFE:
                return c
    return None


def _SemTexto(t):
    return not t or not t.strip(" \t\r\n")


def Texto(e):
    """The text of an element as a note row takes it: empty when missing or
    only whitespace; an error when it holds other nodes."""
    if e is None:
        return ""
    if len(e):
        raise ErroDocumento("o elemento %s não contém só texto" % Local(e))
    t = e.text
    return "" if _SemTexto(t) else t


def TextoLivre(e):
    """The text of an element for the extra sheets: empty when it holds other
    nodes."""
    if e is None or len(e):
        return ""
    t = e.text
    return "" if _SemTexto(t) else t


def Valor(e, caminho):
    """The free text at a path under `e`; "@nome" names an attribute."""
    if caminho.startswith("@"):
        return (e.get(caminho[1:]) or "") if e is not None else ""
    return TextoLivre(Caminho(e, caminho))


def _NosFilhos(e):
    """Child nodes as the program counts them: elements, comments and
    processing instructions, and text that is not only whitespace."""
    n = len(e) + (0 if _SemTexto(e.text) else 1)
    for c in e:
        if not _SemTexto(c.tail):
            n += 1
    return n


_DECLARACAO = re.compile(rb"<\?xml[^>]*?encoding\s*=\s*[\"']([A-Za-z0-9._-]+)[\"']")


def Analisar(dados):
    """The root of a document, or ErroDocumento as the program refuses it."""
    if dados[:2] in (b"\xff\xfe", b"\xfe\xff"):
        cabeca = dados[:4096].decode("utf-16", "replace").encode("utf-8", "replace")
    else:
        cabeca = dados[:4096]
    m = _DECLARACAO.match(cabeca.lstrip(b"\xef\xbb\xbf"))
    if m and m.group(1).decode().lower() not in CODIFICACOES:
        raise ErroDocumento("codificação desconhecida %s" % m.group(1).decode())
    inicio = re.search(rb"<[A-Za-z_:\x80-\xff]", cabeca)
    if b"<!DOCTYPE" in (cabeca[:inicio.start()] if inicio else cabeca):
        raise ErroDocumento("DOCTYPE recusado")
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_comments=True, insert_pis=True))
    try:
        parser.feed(dados)
        raiz = parser.close()
    except (ET.ParseError, ValueError, LookupError) as e:
        raise ErroDocumento("XML inválido: %s" % e)
    # Nesting deeper than the limit needs more start tags than that.
    pilha = [(raiz, 1)] if dados.count(b"<") > LIMITE_PROFUNDIDADE else []
    while pilha:
        e, nivel = pilha.pop()
        if len(e):
            if nivel >= LIMITE_PROFUNDIDADE:
                raise ErroDocumento("mais de 1.000 níveis")
            pilha.extend((c, nivel + 1) for c in e)
    return raiz


def InformacoesDaNota(raiz):
    """The note's info element, or None when the document holds no note."""
    nfe = _FilhoNoNamespaceNFe(raiz, "NFe")
    if nfe is not None:
        return _FilhoNoNamespaceNFe(nfe, "infNFe")
    inf = Filho(raiz, "infNFe")
    if inf is not None and _NosFilhos(inf) in (2, 3):
        return _FilhoNoNamespaceNFe(inf, "infNFe")
    return inf


def Retornos(raiz):
    """The authority's returns where they count: the root, its children and
    the children of its retEnvEvento, in document order."""
    if Local(raiz) == "retEvento":
        return [raiz]
    lote = Filho(raiz, "retEnvEvento")
    ns = _Partes(raiz.tag)[0]
    achados = []
    for c in raiz:
        if not isinstance(c.tag, str):
            continue
        if c is lote:
            achados.extend(Filhos(lote, "retEvento"))
        else:
            cns, local = _Partes(c.tag)
            if local == "retEvento" and (not ns or cns == ns):
                achados.append(c)
    return achados


def _Cancela(tipo, chave, resultado):
    return tipo in CANCELAMENTOS and chave != "" and resultado in RESULTADOS_REGISTRADOS


class Nota:
    """What a note row and the extra sheets need of one note document."""

    __slots__ = ("indice", "campos", "chave", "denegada", "reforma", "grupos")

    def __init__(self, indice, campos, denegada, reforma, grupos):
        self.indice, self.campos, self.denegada = indice, campos, denegada
        self.chave = campos[CAMPO_CHAVE]
        self.reforma, self.grupos = reforma, grupos


class Leitura:
    """What one listed entry gave."""

    __slots__ = ("nome", "erro", "documento", "chave", "nota", "cancela", "eventos")

    def __init__(self, nome):
        self.nome, self.erro, self.documento, self.chave = nome, None, "", ""
        self.nota, self.cancela, self.eventos = None, [], []


def LerNota(indice, info, raiz, resumo):
    """The note of a document, or ErroDocumento."""
    id_ = info.get("Id")
    if id_ is None:
        raise ErroDocumento("infNFe sem o atributo Id")
    chave = re.sub("(?ia)nfe", "", id_, count=1)
    imposto = Caminho(info, "det/imposto")
    grupo_icms = Filho(imposto, "ICMS")
    cst = Caminho(imposto, "PIS/PISOutr/CST")
    for nome in ("ICMS70", "ICMS00", "ICMS40", "ICMS41", "ICMS60"):
        g = Filho(grupo_icms, nome)
        if g is not None:
            cst = Filho(g, "CST")
            break
    campos = []
    pais = {"": info}
    for caminho, _, _, _ in CAMPOS_NOTA:
        if caminho == "@chave":
            campos.append(chave)
        elif caminho == "@cst":
            campos.append(Texto(cst))
        else:
            pai, _, nome = caminho.rpartition("/")
            if pai not in pais:
                pais[pai] = Caminho(info, pai)
            campos.append(Texto(Filho(pais[pai], nome)))
    motivo = Texto(Caminho(raiz, "protNFe/infProt/xMotivo"))
    total = Filho(info, "total")
    reforma = None
    if Filho(total, "IBSCBSTot") is not None or Filho(total, "ISTot") is not None:
        reforma = tuple(Valor(total, c) for c, _, _ in COLUNAS_REFORMA)
    grupos = GruposResumo(info) if resumo else None
    # Most texts repeat across a folder ("0.00", issuers): one copy of each
    # keeps a large folder's notes small.
    campos = tuple(sys.intern(t) for t in campos)
    return Nota(indice, campos, "denegado" in motivo.lower(), reforma, grupos)


def LerDocumento(indice, entrada, opcoes):
    """Reads one listed entry as the program does."""
    leitura = Leitura(entrada.nome)
    if entrada.erro is not None:
        leitura.erro = entrada.erro
        return leitura
    try:
        raiz = Analisar(entrada.ler())
        info = InformacoesDaNota(raiz)
        cancela = []
        if info is not None:
            leitura.nota = LerNota(indice, info, raiz, opcoes.resumo)
        else:
            inf = Caminho(raiz, "evento/infEvento")
            tipo, chave = Texto(Filho(inf, "tpEvento")), Texto(Filho(inf, "chNFe"))
            resultado = Caminho(raiz, "retEvento/infEvento/cStat")
            if tipo in CANCELAMENTOS and chave != "" and (
                    resultado is None or Texto(resultado) in RESULTADOS_REGISTRADOS):
                cancela.append(chave)
        retornos = Retornos(raiz)
        for r in retornos:
            inf = Filho(r, "infEvento")
            chave = Texto(Filho(inf, "chNFe"))
            if _Cancela(Texto(Filho(inf, "tpEvento")), chave, Texto(Filho(inf, "cStat"))):
                cancela.append(chave)
        leitura.cancela = cancela
        if opcoes.eventos:
            leitura.eventos = EventosDoDocumento(raiz, retornos)
        ClassificarDocumento(leitura, raiz, info, retornos)
    except ErroDocumento as e:
        leitura.erro = str(e)
        leitura.nota, leitura.cancela, leitura.eventos = None, [], []
    return leitura


def ClassificarDocumento(leitura, raiz, info, retornos):
    """Documento and Chave de Acesso of the "Arquivos" sheet."""
    if leitura.nota is not None:
        modelo = leitura.nota.campos[2]
        leitura.documento = {"55": "NF-e", "65": "NFC-e"}.get(modelo)
        leitura.chave = leitura.nota.chave
        return
    evento = Caminho(raiz, "evento/infEvento")
    if Local(raiz) in RAIZES_EVENTO or evento is not None or retornos:
        leitura.documento = "Evento"
        for inf in [evento, Filho(raiz, "infEvento")] + [Filho(r, "infEvento") for r in retornos]:
            chave = TextoLivre(Filho(inf, "chNFe"))
            if chave:
                leitura.chave = chave
                break
    else:
        leitura.documento = "Outro XML"


def _LinhaEvento(inf, retorno):
    det = Filho(inf, "detEvento")
    inf_ret = Filho(retorno, "infEvento")

    def de(caminho_evento, caminho_retorno):
        v = Valor(inf, caminho_evento) if caminho_evento else ""
        return v if v != "" or not caminho_retorno else Valor(inf_ret, caminho_retorno)

    texto = Valor(det, "xCorrecao") or Valor(det, "xJust")
    return (de("chNFe", "chNFe"), de("tpEvento", "tpEvento"), Valor(det, "descEvento") or
            Valor(inf_ret, "xEvento"), de("nSeqEvento", "nSeqEvento"),
            de("dhEvento", "dhRegEvento"), *_DadosRetorno(inf_ret), texto,
            Valor(det, "chNFeRef"))


def _DadosRetorno(inf_ret):
    """Protocolo, Situação and Registrado of a return (empty without one)."""
    if inf_ret is None:
        return ("", "", "")
    cstat = Valor(inf_ret, "cStat")
    situacao = "%s - %s" % (cstat, Valor(inf_ret, "xMotivo"))
    return (Valor(inf_ret, "nProt"), situacao,
            "Sim" if cstat in RESULTADOS_REGISTRADOS else "Não")


def EventosDoDocumento(raiz, retornos):
    """The rows of "Eventos" a document gives, in document order."""
    linhas = []
    proprio = None
    if Local(raiz) == "procEventoNFe" and Filho(raiz, "evento") is not None:
        proprio = Filho(raiz, "retEvento")
        linhas.append(_LinhaEvento(Caminho(raiz, "evento/infEvento"), proprio))
    elif Local(raiz) == "evento":
        linhas.append(_LinhaEvento(Filho(raiz, "infEvento"), None))
    for r in retornos:
        if r is not proprio:
            inf = Filho(r, "infEvento")
            linhas.append((Valor(inf, "chNFe"), Valor(inf, "tpEvento"), Valor(inf, "xEvento"),
                           Valor(inf, "nSeqEvento"), Valor(inf, "dhRegEvento"),
                           *_DadosRetorno(inf), "", ""))
    return linhas


# Items

def _PrimeiroElemento(e):
    if e is None:
        return None
    for c in e:
        if isinstance(c.tag, str):
            return c
    return None


def GruposDoItem(det):
    """The groups an item's columns are read from."""
    imposto = Filho(det, "imposto")
    return {
        "det": det,
        "prod": Filho(det, "prod"),
        "icms": _PrimeiroElemento(Filho(imposto, "ICMS")),
        "ipi": Caminho(imposto, "IPI/IPITrib|IPINT"),
        "pis": _PrimeiroElemento(Filho(imposto, "PIS")),
        "cofins": _PrimeiroElemento(Filho(imposto, "COFINS")),
        "ibscbs": Filho(imposto, "IBSCBS"),
    }


def _Decimal(texto):
    return Decimal(texto) if _NumeroComPonto(texto) else None


def GruposResumo(info):
    """The note's items added up by CST do ICMS, CFOP and rate:
    {(cst, cfop, rate or None): [Valor da Operação, vBC, vICMS, vBCST,
    vICMSST, vIPI]} (Decimals)."""
    grupos = {}
    for det in Filhos(info, "det"):
        g = GruposDoItem(det)
        icms, prod = g["icms"], g["prod"]
        cst = Valor(icms, "orig") + Valor(icms, "CST|CSOSN")
        aliquota = _Decimal(Valor(icms, "pICMS"))
        valores = {n: _Decimal(Valor(prod, n)) or Decimal(0)
                   for n in ("vProd", "vFrete", "vSeg", "vOutro", "vDesc")}
        for n in ("vBC", "vICMS", "vBCST", "vICMSST", "vFCPST"):
            valores[n] = _Decimal(Valor(icms, n)) or Decimal(0)
        valores["vIPI"] = _Decimal(Valor(g["ipi"], "vIPI")) or Decimal(0)
        valores["operacao"] = sum(valores[n] * s for n, s in PARTES_OPERACAO)
        chave = (cst, Valor(prod, "CFOP"), None if aliquota is None else aliquota.normalize())
        soma = grupos.setdefault(chave, [Decimal(0)] * len(SOMAS_RESUMO))
        for i, n in enumerate(SOMAS_RESUMO):
            soma[i] += valores[n]
    return grupos


# ---------------------------------------------------------------- reconciliation

class Conjunto:
    """Every entry read and the rows the note sheets must show."""

    def __init__(self, leituras, opcoes):
        self.leituras = leituras
        self.opcoes = opcoes
        primeiras, denegadas = {}, {}
        canceladas = set()
        for leitura in leituras:
            canceladas.update(leitura.cancela)
            nota = leitura.nota
            if nota is None:
                continue
            primeiras.setdefault(nota.chave, nota)
            if nota.denegada:
                denegadas.setdefault(nota.chave, nota)
        self.notas_lidas = bool(primeiras)
        self.planilhas = [AUTORIZADAS]
        if opcoes.cancelados:
            self.planilhas.append(CANCELADAS)
        if opcoes.denegados:
            self.planilhas.append(DENEGADAS)
        self.linhas = {nome: [] for nome in (AUTORIZADAS, CANCELADAS, DENEGADAS)}
        self.destino = {}  # key -> (sheet, shown note)
        for chave, primeira in primeiras.items():
            if chave in denegadas:
                planilha, nota = DENEGADAS, denegadas[chave]
            elif chave in canceladas:
                planilha, nota = CANCELADAS, primeira
            else:
                planilha, nota = AUTORIZADAS, primeira
            self.destino[chave] = (planilha, nota)
            if planilha in self.planilhas and nota.campos[0] != "":
                self.linhas[planilha].append(nota)
        escritas = [n for p in self.planilhas for n in self.linhas[p]]
        self.reforma = opcoes.reforma == "sempre" or (
            opcoes.reforma == "auto" and any(n.reforma is not None for n in escritas))

    def NotasEscritas(self):
        """(sheet, note) of every row, authorised sheet first."""
        for planilha in self.planilhas:
            for nota in self.linhas[planilha]:
                yield planilha, nota


# ---------------------------------------------------------------- expected sheets

_QUATRO_CASAS = Decimal("0.0001")


def _Parcela(celula):
    """What a cell adds to its column's sum, at four decimals: a number, or a
    text that typed input would make a number with either separator (its
    commas made points); nothing otherwise."""
    if celula is None:
        return 0
    if celula[0] == NUMERO:
        return celula[3].quantize(_QUATRO_CASAS, ROUND_HALF_EVEN)
    if celula[0] == TEXTO:
        t = celula[1].replace(",", ".")
        if _NumeroComPonto(t):
            return Decimal(t).quantize(_QUATRO_CASAS, ROUND_HALF_EVEN)
    return 0


def _CelulaSoma(total):
    """The totals cell of a sum: rounded to two decimals, either neighbour
    when it lies halfway."""
    candidatos = {float(total.quantize(Decimal("0.01"), r)) for r in (ROUND_HALF_EVEN,
                                                                       ROUND_HALF_UP)}
    return ("soma", tuple(sorted(candidatos)), 2)


class Esperada:
    """The expected content of one sheet: its name and its rows, as a
    generator of (row number, {column: cell}) in increasing row order."""

    def __init__(self, nome, linhas, extras=None):
        self.nome, self.linhas, self.extras = nome, linhas, extras or []


def PlanilhaDeNotas(conjunto, planilha):
    opcoes = conjunto.opcoes
    colunas = [i for i, c in enumerate(CAMPOS_NOTA) if not opcoes.sintetico or c[3]]
    reforma = COLUNAS_REFORMA if conjunto.reforma else ()

    def linhas():
        cabecalho = {n: (TEXTO, CAMPOS_NOTA[i][1]) for n, i in enumerate(colunas, 1)}
        for n, (_, titulo, _) in enumerate(reforma, len(colunas) + 1):
            cabecalho[n] = (TEXTO, titulo)
        yield 1, cabecalho
        digitacao = opcoes.digitacao
        somadas = {n: Decimal(0) for n, i in enumerate(colunas, 1) if CAMPOS_NOTA[i][2]}
        somadas.update({n: Decimal(0)
                        for n in range(len(colunas) + 1, len(colunas) + 1 + len(reforma))})
        linha = 1
        for nota in conjunto.linhas[planilha]:
            linha += 1
            celulas = {}
            for n, i in enumerate(colunas, 1):
                texto = nota.campos[i]
                if i == CAMPO_CHAVE:
                    if opcoes.formatar_chave:
                        c = (TEXTO, ChaveFormatada(texto)) if texto else None
                    else:
                        c = digitacao.Celula("'" + texto)
                elif i == CAMPO_DATA:
                    c = opcoes.Data(texto, digitacao.Celula)
                elif i >= PRIMEIRO_VALOR:
                    c = CelulaValor(texto, digitacao)
                else:
                    c = digitacao.Celula(texto)
                if c is not None:
                    celulas[n] = c
                if n in somadas:
                    somadas[n] += _Parcela(c)
            for n in range(len(reforma)):
                texto = nota.reforma[n] if nota.reforma is not None else ""
                c = CelulaValor(texto, digitacao)
                coluna = len(colunas) + 1 + n
                if c is not None:
                    celulas[coluna] = c
                somadas[coluna] += _Parcela(c)
            yield linha, celulas
        rotulos = {n: (TEXTO, CAMPOS_NOTA[i][2]) for n, i in enumerate(colunas, 1)
                   if CAMPOS_NOTA[i][2]}
        for n, (_, _, rotulo) in enumerate(reforma, len(colunas) + 1):
            rotulos[n] = (TEXTO, rotulo)
        yield linha + 3, rotulos
        yield linha + 4, {n: _CelulaSoma(total) for n, total in somadas.items()}

    return Esperada(planilha, linhas())


SITUACOES = {AUTORIZADAS: "Autorizada", CANCELADAS: "Cancelada", DENEGADAS: "Denegada"}


def _CelulasDoItem(opcoes, grupos_nota, grupos_item):
    """The cells of one item from column C on."""
    celulas = []
    for _, (grupo, caminho), tipo, _ in COLUNAS_ITENS[2:]:
        e = grupos_nota[grupo] if grupo in grupos_nota else grupos_item[grupo]
        texto = Valor(e, caminho)
        if tipo == NUMERO:
            celulas.append(CelulaNumero(texto))
        elif tipo == DIGITADO:
            celulas.append(DIGITACAO_BR.Celula(texto))
        elif tipo == DATA:
            celulas.append(opcoes.Data(texto, CelulaTexto))
        else:
            celulas.append(CelulaTexto(texto))
    return celulas


def ItensDasNotas(conjunto, entradas):
    """The cells of every item of every written note, in the order of the
    rows. Each note's document is read again when its turn comes, so a
    folder's items are never all in memory."""
    opcoes = conjunto.opcoes
    for planilha, nota in conjunto.NotasEscritas():
        inicio = [(TEXTO, SITUACOES[planilha]), opcoes.Chave(nota.chave)]
        info = InformacoesDaNota(Analisar(entradas[nota.indice].ler()))
        grupos_nota = {g: Filho(info, g) for g in ("ide", "emit", "dest")}
        for det in Filhos(info, "det"):
            yield inicio + _CelulasDoItem(opcoes, grupos_nota, GruposDoItem(det))


def _LinhasDeItens(itens, somas, estado):
    """One sheet of items: the header, items up to the last row, and the
    blank and "Total" rows when the items end with room for them."""
    cabecalho = {n: (TEXTO, c[0]) for n, c in enumerate(COLUNAS_ITENS, 1)}
    yield 1, cabecalho
    linha = 1
    acabou = False
    while linha < LINHAS_POR_PLANILHA:
        celulas = next(itens, None)
        if celulas is None:
            acabou = True
            break
        linha += 1
        for n in somas:
            somas[n] += _Parcela(celulas[n - 1])
        yield linha, {n: c for n, c in enumerate(celulas, 1) if c is not None}
    if acabou and linha + 2 <= LINHAS_POR_PLANILHA:
        total = {1: (TEXTO, "Total")}
        total.update({n: _CelulaSoma(s) for n, s in somas.items()})
        yield linha + 2, total
        estado["continua"] = False
    else:
        estado["continua"] = True


def PlanilhasDeItens(conjunto, entradas):
    """"Itens", "Itens (2)"...: each sheet is compared before the next one is
    worked out."""
    itens = ItensDasNotas(conjunto, entradas)
    somas = {n: Decimal(0) for n, c in enumerate(COLUNAS_ITENS, 1) if c[3]}
    numero = 1
    while True:
        estado = {}
        yield Esperada("Itens" if numero == 1 else "Itens (%d)" % numero,
                       _LinhasDeItens(itens, somas, estado))
        if not estado.get("continua"):
            return
        numero += 1


def PlanilhaResumo(conjunto):
    grupos = {}
    for nota in conjunto.linhas[AUTORIZADAS]:
        for chave, valores in nota.grupos.items():
            soma = grupos.setdefault(chave, [Decimal(0)] * len(SOMAS_RESUMO))
            for i, v in enumerate(valores):
                soma[i] += v
    ordem = sorted(grupos, key=lambda g: (g[0], g[1], g[2] is not None, g[2] or 0))
    por_cfop = {}
    for g in ordem:
        por_cfop[g[1]] = por_cfop.get(g[1], Decimal(0)) + grupos[g][0]
    cfops = sorted(por_cfop)

    def valor(d):
        exato = float(d)
        candidatos = {exato} | {float(d.quantize(Decimal("0.01"), r))
                                for r in (ROUND_HALF_EVEN, ROUND_HALF_UP)}
        return ("soma", tuple(sorted(candidatos)), None)

    def linhas():
        tabela = {}
        tabela[1] = {n: (TEXTO, t) for n, t in enumerate(COLUNAS_RESUMO, 1)}
        tabela[1][COLUNA_CFOP] = (TEXTO, TITULO_CFOP)
        tabela.setdefault(2, {})
        for n, g in enumerate(ordem, 2):
            cst, cfop, aliquota = g
            celulas = tabela.setdefault(n, {})
            if cst:
                celulas[1] = (TEXTO, cst)
            if cfop:
                celulas[2] = (TEXTO, cfop)
            if aliquota is not None:
                celulas[3] = (NUMERO, float(aliquota), None, aliquota)
            for i, v in enumerate(grupos[g]):
                celulas[4 + i] = valor(v)
        total = tabela.setdefault(len(ordem) + 3, {})
        total[1] = (TEXTO, "Total")
        for i in range(len(SOMAS_RESUMO)):
            total[4 + i] = valor(sum((grupos[g][i] for g in ordem), Decimal(0)))
        tabela[2][COLUNA_CFOP] = (TEXTO, "CFOP")
        tabela[2][COLUNA_CFOP + 1] = (TEXTO, "Valor da Operação")
        for n, cfop in enumerate(cfops, 3):
            celulas = tabela.setdefault(n, {})
            if cfop:
                celulas[COLUNA_CFOP] = (TEXTO, cfop)
            celulas[COLUNA_CFOP + 1] = valor(por_cfop[cfop])
        for n in sorted(tabela):
            yield n, tabela[n]

    return Esperada("Resumo", linhas(), extras=[("grafico", len(cfops))])


def PlanilhaEventos(conjunto):
    opcoes = conjunto.opcoes

    def linhas():
        yield 1, {n: (TEXTO, c[0]) for n, c in enumerate(COLUNAS_EVENTOS, 1)}
        linha = 1
        for leitura in conjunto.leituras:
            for evento in leitura.eventos:
                linha += 1
                celulas = {}
                for n, ((_, tipo), texto) in enumerate(zip(COLUNAS_EVENTOS, evento), 1):
                    if tipo == CHAVE:
                        c = opcoes.Chave(texto)
                    elif tipo == NUMERO:
                        c = CelulaNumero(texto)
                    elif tipo == DIGITADO:
                        c = DIGITACAO_BR.Celula(texto)
                    elif tipo == DATA:
                        c = opcoes.Data(texto, CelulaTexto)
                    else:
                        c = CelulaTexto(texto)
                    if c is not None:
                        celulas[n] = c
                yield linha, celulas

    return Esperada("Eventos", linhas())


def _Resultado(conjunto, leitura):
    """The rule for the Resultado cell of one entry."""
    if leitura.erro is not None:
        return ("regra", lambda v: isinstance(v, str) and v.startswith("erro"), '"erro"')
    nota = leitura.nota
    if nota is not None:
        planilha, mostrada = conjunto.destino[nota.chave]
        aceitos = [planilha]
        if mostrada is not nota:
            aceitos.append("cópia de nota já lida")
        if planilha not in conjunto.planilhas:
            aceitos.append("ignorado")
        descricao = " ou ".join('"%s"' % a for a in aceitos)
        return ("regra", lambda v: isinstance(v, str) and any(a in v for a in aceitos),
                descricao)
    if leitura.cancela:
        return ("regra", lambda v: v == "cancelamento registrado", '"cancelamento registrado"')
    return ("regra", lambda v: isinstance(v, str) and v.startswith("ignorado"),
            '"ignorado..."')


def PlanilhaArquivos(conjunto):
    def linhas():
        yield 1, {n: (TEXTO, t) for n, t in enumerate(COLUNAS_ARQUIVOS, 1)}
        for linha, leitura in enumerate(conjunto.leituras, 2):
            # What a document with an error is and its key are not checked.
            celulas = {1: (TEXTO, leitura.nome), 2: ("qualquer",), 3: ("qualquer",),
                       4: _Resultado(conjunto, leitura), 5: ("qualquer",)}
            if leitura.erro is not None:
                celulas[5] = ("regra", lambda v: isinstance(v, str) and v != "",
                              "a mensagem do erro")
            else:
                if leitura.documento:
                    celulas[2] = (TEXTO, leitura.documento)
                c = conjunto.opcoes.Chave(leitura.chave)
                celulas[3] = c if c is not None else ("qualquer",)
            yield linha, celulas

    return Esperada("Arquivos", linhas())


def PlanilhasEsperadas(conjunto, entradas):
    opcoes = conjunto.opcoes
    for planilha in conjunto.planilhas:
        yield PlanilhaDeNotas(conjunto, planilha)
    if opcoes.itens:
        yield from PlanilhasDeItens(conjunto, entradas)
    if opcoes.resumo:
        yield PlanilhaResumo(conjunto)
    if opcoes.eventos:
        yield PlanilhaEventos(conjunto)
    if opcoes.arquivos:
        yield PlanilhaArquivos(conjunto)


# ---------------------------------------------------------------- comparison

_DECIMAIS = {}


def _Decimais(formato):
    """Decimals a number format shows, or None for "General"."""
    if formato in _DECIMAIS:
        return _DECIMAIS[formato]
    casas = None
    if formato and formato != "General":
        secao = re.sub(r'"[^"]*"|\\.', "", formato.split(";")[0])
        casas = len(re.match(r"[0#?]*", secao.split(".", 1)[1]).group(0)) if "." in secao else 0
    _DECIMAIS[formato] = casas
    return casas


def _Descrever(c):
    if c is None:
        return "vazio"
    tipo = c[0]
    if tipo == TEXTO:
        return "texto %r" % c[1]
    if tipo == NUMERO:
        casas = "" if c[2] is None else " com %d casas" % c[2]
        return "número %s%s" % (repr(c[1]), casas)
    if tipo == "soma":
        return "número %s%s" % (" ou ".join(repr(v) for v in c[1]),
                                "" if c[2] is None else " com %d casas" % c[2])
    if tipo == DATA:
        return "data %s (%s)" % (c[1].strftime("%d/%m/%Y %H:%M:%S"), FORMATO_DATA)
    if tipo == "chave":
        return "chave %r" % c[1] if c[1] else "vazio"
    if tipo == "regra":
        return c[2]
    return "qualquer valor"


def _DescreverEncontrada(cell):
    v = cell.value
    if v is None or v == "":
        return "vazio"
    if isinstance(v, str):
        return "texto %r" % v
    if isinstance(v, datetime.datetime):
        return "data %s (%s)" % (v.strftime("%d/%m/%Y %H:%M:%S"), cell.number_format)
    if isinstance(v, (int, float)) and not isinstance(v, bool):
        return "número %r (%s)" % (v, cell.number_format)
    return "%s %r" % (type(v).__name__, v)


def _Confere(esperada, cell):
    v = cell.value if cell is not None else None
    if v == "":
        v = None
    if esperada is None:
        return v is None
    tipo = esperada[0]
    if tipo == TEXTO:
        return v == esperada[1] and isinstance(v, str)
    if tipo == "qualquer":
        return True
    if tipo == "regra":
        return esperada[1](v)
    if tipo == "chave":
        return (v or "").replace("-", "") == esperada[1] if isinstance(v, (str, type(None))) \
            else False
    if tipo == DATA:
        if not isinstance(v, datetime.datetime):
            return False
        if (cell.number_format or "").lower() != FORMATO_DATA:
            return False
        return abs((v - esperada[1]).total_seconds()) < 0.5
    numero = isinstance(v, (int, float)) and not isinstance(v, bool)
    if not numero:
        return False
    if tipo == NUMERO:
        if float(v) != esperada[1]:
            return False
    else:
        if not any(abs(float(v) - c) <= 1e-9 * max(1.0, abs(c)) for c in esperada[1]):
            return False
    casas = esperada[2]
    if casas is not None:
        mostradas = _Decimais(cell.number_format)
        if casas == 0:
            return mostradas in (None, 0)
        return mostradas == casas
    return True


def _Coluna(n):
    letras = ""
    while n:
        n, r = divmod(n - 1, 26)
        letras = chr(65 + r) + letras
    return letras


class Relatorio:
    def __init__(self, limite):
        self.limite = limite
        self.diferencas = 0
        self.celulas = 0
        self.por_planilha = []

    def Diferenca(self, texto):
        self.diferencas += 1
        if self.limite == 0 or self.diferencas <= self.limite:
            print(texto)


class _Vazia:
    value = None
    number_format = "General"


_VAZIA = _Vazia()


def ConferirPlanilha(ws, esperada, relatorio):
    nome = esperada.nome
    antes = relatorio.diferencas
    linhas = iter(esperada.linhas)
    proxima = next(linhas, None)
    conferidas = 0

    def diferenca(linha, coluna, esp, cell):
        relatorio.Diferenca('"%s"!%s%d: esperado %s; encontrado %s' % (
            nome, _Coluna(coluna), linha, _Descrever(esp), _DescreverEncontrada(cell)))

    numero = 0
    for numero, row in enumerate(ws.iter_rows(), 1):
        if proxima is not None and proxima[0] == numero:
            esperadas = dict(proxima[1])
            proxima = next(linhas, None)
        else:
            esperadas = {}
        for coluna, cell in enumerate(row, 1):
            esp = esperadas.pop(coluna, None)
            v = cell.value
            if esp is None and (v is None or v == ""):
                continue
            conferidas += 1
            if not _Confere(esp, cell):
                diferenca(numero, coluna, esp, cell)
        for coluna, esp in esperadas.items():
            conferidas += 1
            if not _Confere(esp, _VAZIA):
                diferenca(numero, coluna, esp, _VAZIA)
    while proxima is not None:
        for coluna, esp in proxima[1].items():
            conferidas += 1
            if not _Confere(esp, _VAZIA):
                diferenca(proxima[0], coluna, esp, _VAZIA)
        proxima = next(linhas, None)
    relatorio.celulas += conferidas
    relatorio.por_planilha.append((nome, numero, conferidas, relatorio.diferencas - antes))


def ConferirGrafico(caminho, nome_planilha, cfops, relatorio):
    """The chart of "Resumo": a bar chart in the sheet's drawing whose values
    are the table of column M from row 3."""
    try:
        with zipfile.ZipFile(caminho) as z:
            parte = _PartePlanilha(z, nome_planilha)
            desenhos = [_Alvo(parte, r) for r in _Relacoes(z, parte) if r[0].endswith("/drawing")]
            graficos = [_Alvo(d, r) for d in desenhos for r in _Relacoes(z, d)
                        if r[0].endswith("/chart")]
            if not graficos:
                relatorio.Diferenca('"%s": esperado um gráfico de barras; encontrado nenhum'
                                    % nome_planilha)
                return
            texto = z.read(graficos[0]).decode("utf-8")
    except (KeyError, zipfile.BadZipFile) as e:
        relatorio.Diferenca('"%s": o gráfico não pôde ser lido (%s)' % (nome_planilha, e))
        return
    referencia = "$M$3:$M$%d" % (cfops + 2)
    if "barChart" not in texto or referencia not in texto:
        relatorio.Diferenca('"%s": esperado um gráfico de barras de %s!%s; encontrado outro'
                            % (nome_planilha, nome_planilha, referencia))


_NS_REL = "{http://schemas.openxmlformats.org/package/2006/relationships}"
_NS_DOC = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def _Relacoes(z, parte):
    pasta, nome = parte.rsplit("/", 1)
    rels = "%s/_rels/%s.rels" % (pasta, nome)
    if rels not in z.namelist():
        return []
    raiz = ET.fromstring(z.read(rels))
    return [(r.get("Type"), r.get("Target"), r.get("Id")) for r in raiz.iter(_NS_REL +
                                                                               "Relationship")]


def _Alvo(parte, relacao):
    alvo = relacao[1]
    if alvo.startswith("/"):
        return alvo[1:]
    partes = parte.split("/")[:-1]
    for p in alvo.split("/"):
        if p == "..":
            partes.pop()
        elif p != ".":
            partes.append(p)
    return "/".join(partes)


def _PartePlanilha(z, nome):
    livro = ET.fromstring(z.read("xl/workbook.xml"))
    ns = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"
    for sheet in livro.iter(ns + "sheet"):
        if sheet.get("name") == nome:
            rid = sheet.get("{%s}id" % _NS_DOC)
            for r in _Relacoes(z, "xl/workbook.xml"):
                if r[2] == rid:
                    return _Alvo("xl/workbook.xml", r)
    raise KeyError(nome)


# ---------------------------------------------------------------- run

def LerPasta(pasta, opcoes, avisos):
    """Reads every listed entry; returns the entries and the reconciled set."""
    if not os.path.isdir(pasta) and not _EhCompactado(pasta):
        raise ErroEntrada("%s não é uma pasta nem um arquivo compactado" % pasta)
    try:
        entradas = list(Listar(pasta, opcoes.subpastas, avisos))
    except OSError as e:
        raise ErroEntrada("não foi possível listar %s: %s" % (pasta, e.strerror))
    leituras = [LerDocumento(i, entrada, opcoes) for i, entrada in enumerate(entradas)]
    return entradas, Conjunto(leituras, opcoes)


def Conferir(pasta, planilha, opcoes, relatorio):
    """Compares the workbook with the folder; returns the reconciled set."""
    import openpyxl

    avisos = []
    entradas, conjunto = LerPasta(pasta, opcoes, avisos)
    for aviso in avisos:
        print(aviso)
    if not conjunto.notas_lidas:
        if os.path.exists(planilha):
            relatorio.Diferenca("esperado nenhuma planilha (nenhuma nota lida); encontrado %s"
                                % planilha)
        return conjunto
    if not os.path.isfile(planilha):
        relatorio.Diferenca("esperado a planilha %s; encontrado nenhum arquivo" % planilha)
        return conjunto
    try:
        livro = openpyxl.load_workbook(planilha, read_only=True)
    except Exception as e:  # openpyxl raises many kinds for a damaged file
        raise ErroEntrada("não foi possível ler a planilha %s: %s" % (planilha, e))
    try:
        nomes = []
        for esperada in PlanilhasEsperadas(conjunto, entradas):
            nomes.append(esperada.nome)
            if esperada.nome not in livro.sheetnames:
                relatorio.Diferenca('"%s": esperada a planilha; encontrado nenhuma'
                                    % esperada.nome)
                for _ in esperada.linhas:
                    pass
                continue
            ConferirPlanilha(livro[esperada.nome], esperada, relatorio)
            for extra in esperada.extras:
                if extra[0] == "grafico":
                    ConferirGrafico(planilha, esperada.nome, extra[1], relatorio)
        if livro.sheetnames != nomes:
            relatorio.Diferenca("planilhas: esperado %s; encontrado %s" % (nomes,
                                                                          livro.sheetnames))
    finally:
        livro.close()
    return conjunto


class _Ajuda(argparse.HelpFormatter):
    def add_usage(self, usage, actions, groups, prefix=None):
        super().add_usage(usage, actions, groups, "Uso: ")


class _Argumentos(argparse.ArgumentParser):
    """Says what is wrong with the command line in Portuguese (status 2)."""

    TRADUCOES = ((r"the following arguments are required: (.*)", r"faltam os argumentos: \1"),
                 (r"argument (\S+): invalid choice: (\S+) \(choose from (.*)\)",
                  r"\1: valor inválido \2 (use \3)"),
                 (r"argument (\S+): invalid int value: (\S+)", r"\1: número inválido \2"),
                 (r"argument (\S+): expected one argument", r"\1 precisa de um valor"),
                 (r"unrecognized arguments: (.*)", r"argumentos desconhecidos: \1"))

    def error(self, message):
        for padrao, traducao in self.TRADUCOES:
            if re.fullmatch(padrao, message):
                message = re.sub(padrao, traducao, message)
                break
        self.exit(2, "Erro: %s\nUso: %s; --help lista as opções.\n" % (message, self.usage))


def Argumentos(argv):
    p = _Argumentos(
        prog="conferir.py", add_help=False, formatter_class=_Ajuda,
        usage="conferir.py --xml PASTA --planilha ARQUIVO.xlsx [opções]",
        description="Confere uma planilha do Tavolux com os XML de que ela foi feita, com as "
        "opções com que ela foi feita. Saída 0: tudo confere; 1: há diferenças; 2: erro.")
    p._optionals.title = "opções"
    p.add_argument("-h", "--help", action="help", help="mostra esta ajuda e sai")
    p.add_argument("--xml", required=True, help="pasta (ou arquivo compactado) dos XML")
    p.add_argument("--planilha", required=True, help="a planilha .xlsx a conferir")
    p.add_argument("--modo", default="analitico",
                   choices=["analitico", "analítico", "sintetico", "sintético"],
                   help="modo da planilha (padrão: analitico)")
    for nome, ajuda in (("sem-formatacao-chave", "chave de acesso sem hífens"),
                        ("sem-cancelados", "sem a planilha Notas Canceladas"),
                        ("denegados", "com a planilha Notas Denegadas")):
        p.add_argument("--" + nome, action="store_true", help=ajuda)
    p.add_argument("--reforma", default="auto", choices=["auto", "sempre", "nunca"],
                   help="colunas da reforma tributária (padrão: auto)")
    for nome, ajuda in (("eventos", "com a planilha Eventos"),
                        ("datas", "datas como data do Excel"),
                        ("itens", "com as planilhas Itens"),
                        ("resumo", "com a planilha Resumo"),
                        ("arquivos", "com a planilha Arquivos"),
                        ("subpastas", "lendo subpastas e arquivos ZIP")):
        p.add_argument("--" + nome, action="store_true", help=ajuda)
    p.add_argument("--limite", type=int, default=200,
                   help="diferenças impressas (padrão 200; 0: todas); o resumo conta todas")
    return p.parse_args(argv)


def main(argv=None):
    args = Argumentos(argv)
    if not os.path.exists(args.xml):
        print("Erro: a pasta %s não existe." % args.xml, file=sys.stderr)
        return 2
    opcoes = Opcoes(args)
    relatorio = Relatorio(args.limite)
    try:
        conjunto = Conferir(args.xml, args.planilha, opcoes, relatorio)
    except ErroEntrada as e:
        print("Erro: %s" % e, file=sys.stderr)
        return 2
    for nome, linhas, celulas, diferencas in relatorio.por_planilha:
        print("%s: %d linhas, %d células conferidas, %d diferenças" % (nome, linhas, celulas,
                                                                      diferencas))
    lidos = len(conjunto.leituras)
    erros = sum(1 for le in conjunto.leituras if le.erro is not None)
    contagem = ", ".join("%s %d" % (p, len(conjunto.linhas[p])) for p in conjunto.planilhas)
    if relatorio.limite and relatorio.diferencas > relatorio.limite:
        print("(%d diferenças não mostradas; use --limite 0 para ver todas)"
              % (relatorio.diferencas - relatorio.limite))
    print("Documentos: %d (com erro: %d); linhas: %s; células conferidas: %d; diferenças: %d."
          % (lidos, erros, contagem, relatorio.celulas, relatorio.diferencas))
    return 0 if relatorio.diferencas == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
