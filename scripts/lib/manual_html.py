#!/usr/bin/env python3
"""Renders the user manual (docs/manual.md) as one HTML page for the Windows
installer, with the pictures it shows copied beside it.

    manual_html.py docs/manual.md SAIDA/manual.html

Markdown with tables and a table of contents ([TOC] where the manual has it),
by python3-markdown. Fails when a picture the manual names is missing."""
import html
import pathlib
import re
import shutil
import sys

import markdown

ESTILO = """
body { font-family: "Segoe UI", Tahoma, sans-serif; max-width: 52em; margin: 2em auto;
       padding: 0 1em; line-height: 1.5; color: #222; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #bbb; padding: 0.3em 0.6em; vertical-align: top; text-align: left; }
th { background: #eee; }
code, pre { font-family: Consolas, "DejaVu Sans Mono", monospace; background: #f4f4f4; }
pre { padding: 0.6em; overflow-x: auto; }
img { max-width: 100%; border: 1px solid #ccc; }
.toc { background: #f8f8f8; border: 1px solid #ddd; padding: 0.5em 1.5em; }
"""


def main():
    origem = pathlib.Path(sys.argv[1])
    destino = pathlib.Path(sys.argv[2])
    texto = origem.read_text(encoding="utf-8")
    titulo = re.search(r"^# (.+)$", texto, re.M)
    corpo = markdown.markdown(texto, extensions=["tables", "toc", "fenced_code"],
                              extension_configs={"toc": {"title": "Sumário"}})
    destino.parent.mkdir(parents=True, exist_ok=True)
    for imagem in sorted(set(re.findall(r'<img[^>]* src="([^"]+)"', corpo))):
        if "://" in imagem or imagem.startswith("/"):
            sys.exit(f"manual_html: imagem fora da pasta do manual: {imagem}")
        arquivo = origem.parent / imagem
        if not arquivo.is_file():
            sys.exit(f"manual_html: falta a imagem {arquivo}")
        (destino.parent / imagem).parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(arquivo, destino.parent / imagem)
    pagina = (
        "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
        f"<title>{html.escape(titulo.group(1) if titulo else 'Tavolux')}</title>\n"
        f"<style>{ESTILO}</style>\n</head>\n<body>\n{corpo}\n</body>\n</html>\n")
    destino.write_text(pagina, encoding="utf-8")


if __name__ == "__main__":
    main()
