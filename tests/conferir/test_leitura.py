"""How the checker reads a folder: the order of the listing (folders and ZIP
archives included), each document's outcome, typed input and dates."""

import csv
import datetime
import os
import tempfile
import unittest
import zipfile

import conferir
import documentos

CORPUS = os.environ.get("TAVOLUX_CORPUS", os.path.join(
    os.path.dirname(__file__), "..", "..", "..", "shared", "corpus"))


class _Opcoes:
    resumo = False
    eventos = False


def Resultado(texto, nome="x.xml"):
    """The outcomes of one document as the corpus's manifest writes them."""
    dados = texto.encode("utf-8") if isinstance(texto, str) else texto
    leitura = conferir.LerDocumento(0, conferir.Entrada(nome, lambda: dados), _Opcoes())
    if leitura.erro is not None:
        return "error"
    saida = []
    if leitura.nota is not None:
        saida.append(("D " if leitura.nota.denegada else "A ") + leitura.nota.chave)
    saida += ["C " + c for c in dict.fromkeys(leitura.cancela)]
    return "; ".join(saida) or "ignored"


class LeituraDosDocumentos(unittest.TestCase):
    def test_corpus_publico_como_o_manifesto_diz(self):
        real = os.path.join(CORPUS, "real")
        manifesto = os.path.join(real, "MANIFEST.tsv")
        if not os.path.exists(manifesto):
            self.skipTest("corpus ausente em %s" % real)
        with open(manifesto, encoding="utf-8") as f:
            linhas = list(csv.DictReader(f, delimiter="\t"))
        self.assertGreater(len(linhas), 200)
        for linha in linhas:
            with open(os.path.join(real, linha["file"]), "rb") as f:
                dados = f.read()
            with self.subTest(linha["file"]):
                self.assertEqual(Resultado(dados), linha["expected"])

    def test_regras_de_leitura(self):
        ns = documentos.NS
        chave = documentos.CHAVE1
        icms = "<det><imposto><ICMS>%s</ICMS><PIS><PISOutr><CST>99</CST></PISOutr></PIS>" \
               "</imposto></det>"

        def nota(corpo, raiz="nfeProc", id_="NFe" + chave, protocolo=""):
            atributo = "" if id_ is None else " Id=\"%s\"" % id_
            return ("<%s xmlns=\"%s\"><NFe><infNFe%s><ide><nNF>1</nNF></ide>%s"
                    "</infNFe></NFe>%s</%s>" % (raiz, ns, atributo, corpo, protocolo, raiz))

        def cst(grupos):
            leitura = conferir.LerDocumento(0, conferir.Entrada(
                "x", lambda: nota(icms % grupos).encode()), _Opcoes())
            return leitura.nota.campos[conferir.CAMPOS_NOTA.index(
                next(c for c in conferir.CAMPOS_NOTA if c[0] == "@cst"))]

        casos = [
            ("nota sem protocolo", nota(""), "A " + chave),
            ("Id em minúsculas", nota("", id_="nfe" + chave), "A " + chave),
            ("só o primeiro NFe sai do Id", nota("", id_="xNFeNFe1"), "A xNFe1"),
            ("Id vazio", nota("", id_=""), "A "),
            ("sem Id", nota("", id_=None), "error"),
            ("denegada em qualquer caixa", nota("", protocolo="<protNFe><infProt><xMotivo>USO "
                                                "DENEGADO: x</xMotivo></infProt></protNFe>"),
             "D " + chave),
            ("infNFe sob a raiz com 2 nós é trocado pelo filho", "<NFe xmlns=\"%s\"><infNFe "
             "Id=\"NFe1\"><ide/><emit/></infNFe></NFe>" % ns, "ignored"),
            ("NFe sem namespace não é nota", "<nfeProc><NFe><infNFe Id=\"NFe1\"/></NFe>"
             "</nfeProc>", "ignored"),
            ("texto com elementos dentro", nota("<emit><xNome>a<b/></xNome></emit>"), "error"),
            ("DOCTYPE", "<!DOCTYPE x><x/>", "error"),
            ("codificação desconhecida", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><x/>",
             "error"),
            ("carta de correção", documentos.Evento(chave, "110110", "Carta", "t"), "ignored"),
            ("cancelamento rejeitado", documentos.Evento(chave, "110111", "Canc", "t", "573"),
             "ignored"),
            ("cancelamento por substituição", documentos.Evento(chave, "110112", "C", "t"),
             "C " + chave),
            ("evento sem retorno", "<envEvento xmlns=\"%s\"><evento><infEvento><chNFe>%s"
             "</chNFe><tpEvento>110111</tpEvento></infEvento></evento></envEvento>" % (ns, chave),
             "C " + chave),
            ("evento como raiz", "<evento xmlns=\"%s\"><infEvento><chNFe>%s</chNFe><tpEvento>"
             "110111</tpEvento></infEvento></evento>" % (ns, chave), "ignored"),
            ("retorno anexado à nota", nota("", protocolo=documentos.Retorno(
                documentos.CHAVE2, "110111", "135")), "A %s; C %s" % (chave, documentos.CHAVE2)),
            ("retorno num lote anexado", nota("", protocolo="<retEnvEvento>%s%s</retEnvEvento>"
                                          % (documentos.Retorno(chave, "110111", "573"),
                                             documentos.Retorno(chave, "110111", "136"))),
             "A %s; C %s" % (chave, chave)),
            ("retorno de outra posição não conta", "<x xmlns=\"%s\"><y>%s</y></x>"
             % (ns, documentos.Retorno(chave, "110111", "135")), "ignored"),
        ]
        for nome, texto, esperado in casos:
            with self.subTest(nome):
                self.assertEqual(Resultado(texto), esperado)
        for grupos, esperado in [
                ("<ICMS00><CST>00</CST></ICMS00><ICMS70><CST>70</CST></ICMS70>", "70"),
                ("<ICMS10><CST>10</CST></ICMS10>", "99"),
                ("<ICMS40/>", ""),
                ("<ICMSSN102><CSOSN>102</CSOSN></ICMSSN102>", "99")]:
            with self.subTest(grupos):
                self.assertEqual(cst(grupos), esperado)

    def test_profundidade(self):
        for niveis, esperado in [(1000, "ignored"), (1001, "error")]:
            with self.subTest(niveis):
                self.assertEqual(Resultado("<a>" * niveis + "</a>" * niveis), esperado)


class Listagem(unittest.TestCase):
    def test_ordem_e_subpastas(self):
        with tempfile.TemporaryDirectory() as tmp:
            for nome in ("b.xml", "a.xml", "A.XML", "_x.xml", "notas.xml", "notas/z.xml",
                         "notas/leia.txt", "pasta.xml/dentro.xml"):
                caminho = os.path.join(tmp, nome)
                os.makedirs(os.path.dirname(caminho), exist_ok=True)
                open(caminho, "w").close()
            interno = os.path.join(tmp, "interno.zip")
            with zipfile.ZipFile(interno, "w") as z:
                z.writestr("i.xml", "")
            with zipfile.ZipFile(os.path.join(tmp, "m.zip"), "w") as z:
                z.writestr("b/2.xml", "")
                z.writestr("a.xml", "")
                z.writestr("__MACOSX/._a.xml", "")
                z.writestr("./b\\1.xml", "")
                z.writestr("../fora.xml", "")
                z.write(interno, "c.zip")
                z.writestr("aXYo.xml", "")
            # A name without the UTF-8 flag is CP850: "ação" written in its bytes.
            with open(os.path.join(tmp, "m.zip"), "rb") as f:
                dados = f.read().replace(b"aXYo.xml", b"a\x87\xc6o.xml")
            with open(os.path.join(tmp, "m.zip"), "wb") as f:
                f.write(dados)
            os.remove(interno)
            os.symlink(tmp, os.path.join(tmp, "notas", "volta"))

            def nomes(subpastas):
                return [(e.nome, e.erro is not None)
                        for e in conferir.Listar(tmp, subpastas, [])]

            self.assertEqual(nomes(False), [
                ("A.XML", False), ("a.xml", False), ("b.xml", False), ("notas.xml", False),
                ("pasta.xml", False), ("_x.xml", False)])
            self.assertEqual(nomes(True), [
                ("A.XML", False), ("a.xml", False), ("b.xml", False),
                ("m.zip/../fora.xml", True),
                ("m.zip/a.xml", False), ("m.zip/ação.xml", False), ("m.zip/b/1.xml", False),
                ("m.zip/b/2.xml", False), ("m.zip/c.zip/i.xml", False),
                ("notas/volta", True), ("notas/z.xml", False), ("notas.xml", False),
                ("pasta.xml/dentro.xml", False), ("_x.xml", False)])
            # --xml naming an archive reads its members as the folder.
            self.assertEqual([e.nome for e in conferir.Listar(os.path.join(tmp, "m.zip"),
                                                               False, [])],
                             ["../fora.xml", "a.xml", "ação.xml", "b/1.xml", "b/2.xml",
                              "c.zip/i.xml"])

    def test_pasta_como_documento_e_um_erro(self):
        with tempfile.TemporaryDirectory() as tmp:
            os.mkdir(os.path.join(tmp, "x.xml"))
            (entrada,) = conferir.Listar(tmp, False, [])
            self.assertEqual(conferir.LerDocumento(0, entrada, _Opcoes()).erro,
                             "não é um arquivo comum")


class TextoDasCelulas(unittest.TestCase):
    def test_digitacao(self):
        brasil = conferir.Digitacao(",", ".")
        c = conferir.Digitacao(".", ",")
        numero, texto = conferir.NUMERO, conferir.TEXTO
        for digitacao, entrada, esperado in [
                (brasil, "84688", (numero, 84688.0)),
                (brasil, "0", (numero, 0.0)),
                (brasil, "-10,5", (numero, -10.5)),
                (brasil, "1.234,57", (numero, 1234.57)),
                (c, "1,234.57", (numero, 1234.57)),
                (brasil, "1.234.56", (texto, "1.234.56")),
                (brasil, "00", (texto, "00")),
                (brasil, "040", (texto, "040")),
                (brasil, "12,", (texto, "12,")),
                (brasil, "123456789012345", (numero, 123456789012345.0)),
                (brasil, "1234567890123456", (texto, "1234567890123456")),
                (brasil, "'0123", (texto, "0123")),
                (brasil, "'", None),
                (brasil, "", None),
                (c, "1.5", (numero, 1.5)),
                (c, "1,5", (texto, "1,5"))]:
            with self.subTest(entrada):
                celula = digitacao.Celula(entrada)
                self.assertEqual(celula[:2] if celula else None, esperado)

    def test_valor(self):
        brasil = conferir.Digitacao(",", ".")
        for entrada, esperado in [("1234.56", (conferir.NUMERO, 1234.56, 2)),
                                  ("10", (conferir.NUMERO, 10.0, 0)),
                                  ("0.1000", (conferir.NUMERO, 0.1, 4)),
                                  ("", None),
                                  ("string", (conferir.TEXTO, "string")),
                                  ("1.2.3", (conferir.TEXTO, "1,2,3"))]:
            with self.subTest(entrada):
                celula = conferir.CelulaValor(entrada, brasil)
                self.assertEqual(celula[:len(esperado)] if celula else None, esperado)

    def test_datas(self):
        for texto, esperado in [
                ("2024-01-15T10:30:00-03:00", datetime.datetime(2024, 1, 15, 10, 30)),
                ("2024-01-15T23:59:59+05:30", datetime.datetime(2024, 1, 15, 23, 59, 59)),
                ("2024-01-15T10:30:00Z", datetime.datetime(2024, 1, 15, 10, 30)),
                ("2024-02-29T00:00:00", datetime.datetime(2024, 2, 29)),
                ("2023-02-29T00:00:00-03:00", None),
                ("2024-01-15T24:00:00-03:00", None),
                ("2024-01-15", None),
                ("15/01/2024 10:30:00", None)]:
            with self.subTest(texto):
                self.assertEqual(conferir.DataHora(texto), esperado)

    def test_chave_formatada(self):
        self.assertEqual(conferir.ChaveFormatada(documentos.CHAVE1),
                         "35-2401-1234567800019-05-500-100000010-1100000101-5")
        self.assertEqual(conferir.ChaveFormatada("1234567"), "12-3456-7-----")


if __name__ == "__main__":
    unittest.main()
