# Dumps a saved workbook as a real reader (openpyxl) sees it, one line per
# sheet ("F<TAB>name") and per non-empty cell
# ("C<TAB>sheet<TAB>A1<TAB>n|d|s<TAB>value<TAB>number format<TAB>alignment"): a
# number, a date (its ISO text) or a text.
import datetime
import sys

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1])
for ws in wb.worksheets:
    print("F\t" + ws.title)
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            v = c.value
            if isinstance(v, datetime.datetime):
                tipo, v = "d", v.isoformat(sep=" ")
            else:
                tipo = "n" if isinstance(v, (int, float)) else "s"
            if isinstance(v, float) and v.is_integer():
                v = int(v)
            texto = str(v).replace("\t", " ").replace("\n", " ")
            print("C\t%s\t%s\t%s\t%s\t%s\t%s" % (ws.title, c.coordinate, tipo, texto,
                                                 c.number_format, c.alignment.horizontal))
