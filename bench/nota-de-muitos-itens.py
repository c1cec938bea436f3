#!/usr/bin/python3
"""Writes COPIAS notes of ITENS items each into PASTA, for measuring the
memory of a run on documents of very many items: a note made by the
generator (gerar-notas, one item) whose item is repeated ITENS times, each
with its own nItem and the note's totals left as they are. With --minimo each
item holds only its code and amount (about 70 bytes: a note of 1,100,000
items is about 80 MB, under the 100 MB a document may have);
otherwise it is the generator's whole item (about 1 KB).

    bench/nota-de-muitos-itens.py GERAR_NOTAS PASTA ITENS COPIAS [--minimo]
"""
import os
import re
import subprocess
import sys
import tempfile


def main():
    argumentos = [a for a in sys.argv[1:] if a != "--minimo"]
    minimo = "--minimo" in sys.argv[1:]
    if len(argumentos) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    gerar, pasta, itens, copias = argumentos[0], argumentos[1], int(argumentos[2]), int(argumentos[3])
    os.makedirs(pasta, exist_ok=True)
    for copia in range(copias):
        with tempfile.TemporaryDirectory() as temporaria:
            subprocess.run([gerar, temporaria, "1", "--semente", str(copia + 1), "--itens", "1-1"],
                           check=True, stdout=subprocess.DEVNULL)
            (nome,) = os.listdir(temporaria)
            with open(os.path.join(temporaria, nome), encoding="utf-8") as arquivo:
                nota = arquivo.read()
        item = re.search(r'<det nItem="1">.*?</det>', nota, re.S)
        modelo = item.group(0)
        if minimo:
            modelo = '<det nItem="1"><prod><cProd>1</cProd><vProd>1.00</vProd></prod></det>'
        partes = [modelo.replace('nItem="1"', f'nItem="{n}"', 1) for n in range(1, itens + 1)]
        nota = nota[:item.start()] + "".join(partes) + nota[item.end():]
        with open(os.path.join(pasta, nome), "w", encoding="utf-8") as arquivo:
            arquivo.write(nota)
    return 0


if __name__ == "__main__":
    sys.exit(main())
