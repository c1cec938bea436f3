#!/usr/bin/python3
"""The sheet "Arquivos" of a run over the whole public corpus (--subpastas
--arquivos --sem-formatacao-chave) against the corpus's MANIFEST.tsv, read by
the names in its header: one row per manifest file, in any order, each with
the outcome the manifest expects of it.

    arquivos_do_corpus.py PLANILHA.xlsx MANIFEST.tsv

Prints each disagreement; exit status 1 when there is one."""

import csv
import sys

import openpyxl

FOLHAS_DE_NOTA = ("Notas Autorizadas", "Notas Canceladas", "Notas Denegadas")


def Esperados(manifesto):
    with open(manifesto, encoding="utf-8", newline="") as f:
        for linha in csv.DictReader(f, delimiter="\t"):
            desfechos = [d.split() for d in linha["expected"].split(";") if d.strip()]
            yield linha["file"], desfechos


def Confere(desfechos, chave, resultado):
    """None when the row agrees with the manifest's outcomes, else why not."""
    tipos = {d[0] for d in desfechos}
    if tipos == {"error"}:
        return None if resultado == "erro" else "esperado erro"
    if tipos == {"ignored"}:
        return None if resultado.startswith("ignorado") else "esperado ignorado"
    notas = [d[1] for d in desfechos if d[0] in ("A", "D")]
    if notas:
        if chave != notas[0]:
            return "esperada a chave %s" % notas[0]
        aceitos = FOLHAS_DE_NOTA + ("cópia de nota já lida",)
        if resultado in aceitos or resultado.startswith("ignorado: a planilha"):
            return None
        return "esperada uma folha de notas ou cópia"
    canceladas = [d[1] for d in desfechos if d[0] == "C"]
    if chave != canceladas[0]:
        return "esperada a chave %s" % canceladas[0]
    return None if resultado == "cancelamento registrado" else "esperado cancelamento registrado"


def main(planilha, manifesto):
    folha = openpyxl.load_workbook(planilha, read_only=True)["Arquivos"]
    linhas = {}
    for arquivo, _, chave, resultado, _ in list(folha.iter_rows(values_only=True))[1:]:
        linhas[arquivo.replace("\\", "/")] = (chave or "", resultado or "")
    problemas = 0
    esperados = dict(Esperados(manifesto))
    for arquivo, desfechos in esperados.items():
        if arquivo not in linhas:
            print("sem linha: %s" % arquivo)
            problemas += 1
            continue
        chave, resultado = linhas[arquivo]
        motivo = Confere(desfechos, chave, resultado)
        if motivo:
            print("%s: %s; encontrado %r, %r" % (arquivo, motivo, chave, resultado))
            problemas += 1
    for arquivo in sorted(set(linhas) - set(esperados)):
        print("linha sem arquivo no manifesto: %s" % arquivo)
        problemas += 1
    print("%d linhas, %d arquivos no manifesto, %d diferenças" %
          (len(linhas), len(esperados), problemas))
    return 1 if problemas else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
