# Compares two workbooks of the same folder as a reader sees them (openpyxl):
# the sheets and their order, the column widths, and every cell with its
# value, type, number format and alignment.
#
# Rows follow the order of the listing, which is the file system's on Windows
# and NTFS's emulated on Linux; the same folder may therefore give the same
# rows in another order. So each sheet is either identical cell for cell, or
# has the same header, the same totals block and the same rows of notes in
# another order; anything else is a difference. Prints one line per sheet
# saying which; exits 1 on a difference.
#
#   comparar_planilhas.py LINUX.xlsx WINDOWS.xlsx
import sys

import openpyxl


def celula(c):
    v = c.value
    if isinstance(v, float) and v.is_integer():
        v = int(v)
    return (type(v).__name__, v, c.number_format, c.alignment.horizontal)


def linhas(ws):
    largura = ws.max_column
    return [tuple(celula(c) for c in linha[:largura]) for linha in ws.iter_rows()]


def larguras(ws):
    return {letra: d.width for letra, d in ws.column_dimensions.items()}


def main():
    a = openpyxl.load_workbook(sys.argv[1])
    b = openpyxl.load_workbook(sys.argv[2])
    if a.sheetnames != b.sheetnames:
        print("planilhas diferentes: %s / %s" % (a.sheetnames, b.sheetnames))
        return 1
    falhou = False
    for nome in a.sheetnames:
        wa, wb = a[nome], b[nome]
        la, lb = linhas(wa), linhas(wb)
        if larguras(wa) != larguras(wb):
            print("%s: larguras de coluna diferentes" % nome)
            falhou = True
        if la == lb:
            print("%s: %d linhas, idênticas célula a célula" % (nome, len(la)))
            continue
        # Header in row 1, then the notes, then two blank rows, the label row
        # and the totals row.
        notas_a, notas_b = la[1:-4], lb[1:-4]
        if (len(la) == len(lb) and la[:1] == lb[:1] and la[-4:] == lb[-4:]
                and sorted(notas_a, key=repr) == sorted(notas_b, key=repr)):
            fora = sum(1 for x, y in zip(notas_a, notas_b) if x != y)
            print("%s: %d linhas de notas, as mesmas em outra ordem (%d fora da posição); "
                  "cabeçalho e totais idênticos" % (nome, len(notas_a), fora))
            continue
        falhou = True
        print("%s: conteúdo diferente (%d linhas / %d linhas)" % (nome, len(la), len(lb)))
        so_a = set(la) - set(lb)
        so_b = set(lb) - set(la)
        for linha in sorted(so_a, key=repr)[:3]:
            print("  só no primeiro: %s" % (linha,))
        for linha in sorted(so_b, key=repr)[:3]:
            print("  só no segundo:  %s" % (linha,))
    return 1 if falhou else 0


if __name__ == "__main__":
    sys.exit(main())
