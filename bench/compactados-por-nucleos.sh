#!/usr/bin/env bash
# The whole run of tavolux-cli on N generated notes as a folder and as the
# same notes in archives, on 1, 4, 8 and all cores (taskset), in the page
# cache, pt_BR: each figure the median of RUNS runs, the runs of a core count
# in turns so a burst of other work hits each input alike, and its ratio to
# the folder on the same cores. The archives:
#   zip           deflated, members in name order (Python's zipfile)
#   zip-embaralhado  the same, members shuffled (as `zip -r` stores a folder
#                 in the order of the disk, which is not the name order)
#   7z            7-Zip's defaults (LZMA2, one solid block), `7z a`
#   rar           RAR 4, stored (Debian has no RAR writer; the format is public)
# With a third argument "minusculos" it times instead a ZIP of N tiny
# members (a few bytes of XML each) against the same files as a folder.
#
#   bench/compactados-por-nucleos.sh [N=20000] [RUNS=3] [minusculos]
#
# Needs 7z (p7zip-full) for the 7z; prints the table in Markdown.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-20000}
runs=${2:-3}
modo=${3:-notas}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target tavolux-cli gerar-notas >/dev/null

base=/tmp/tavolux-nucleos-$modo-$n
pasta=$base/pasta
if [ ! -f "$base/.completa" ]; then
  rm -rf "$base"
  mkdir -p "$pasta"
  if [ "$modo" = minusculos ]; then
    python3 - "$pasta" "$n" <<'PY'
import os, sys
pasta, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    with open(os.path.join(pasta, f"{i:07d}.xml"), "w") as f:
        f.write(f"<a>{i}</a>")
PY
  else
    build/bench/gerar-notas "$pasta" "$n" --semente 7 >/dev/null
  fi
  python3 - "$pasta" "$base" "$modo" <<'PY'
import os, random, struct, sys, zipfile, zlib
pasta, base, modo = sys.argv[1:4]
nomes = sorted(n for n in os.listdir(pasta) if n.endswith(".xml"))
def zipar(destino, ordem):
    with zipfile.ZipFile(destino, "w", zipfile.ZIP_DEFLATED) as z:
        for nome in ordem:
            z.write(os.path.join(pasta, nome), nome)
zipar(os.path.join(base, "zip.zip"), nomes)
if modo == "minusculos":
    sys.exit(0)
embaralhados = nomes[:]
random.Random(5).shuffle(embaralhados)
zipar(os.path.join(base, "zip-embaralhado.zip"), embaralhados)
# RAR 4, stored: each header begins with the low 16 bits of the CRC-32 of the rest.
def bloco(corpo):
    return struct.pack("<H", zlib.crc32(corpo) & 0xFFFF) + corpo
with open(os.path.join(base, "rar.rar"), "wb") as r:
    r.write(b"Rar!\x1a\x07\x00")
    r.write(bloco(b"\x73" + struct.pack("<HHHI", 0, 13, 0, 0)))
    for nome in nomes:
        dados = open(os.path.join(pasta, nome), "rb").read()
        b = nome.encode()
        cabecalho = (b"\x74" + struct.pack("<HHII", 0x8000, 32 + len(b), len(dados), len(dados))
                     + b"\x02" + struct.pack("<II", zlib.crc32(dados), 0x00210000) + b"\x14\x30"
                     + struct.pack("<HI", len(b), 0x20) + b)
        r.write(bloco(cabecalho))
        r.write(dados)
    r.write(bloco(b"\x7b" + struct.pack("<HH", 0x4000, 7)))
PY
  if [ "$modo" != minusculos ]; then
    (cd "$pasta" && ls | grep -i '\.xml$' | sort >"$base/lista" && 7z a -bd -bso0 "$base/7z.7z" @"$base/lista")
  fi
  touch "$base/.completa"
fi

entradas=("pasta:$pasta" "zip:$base/zip.zip")
if [ "$modo" != minusculos ]; then
  entradas+=("zip-embaralhado:$base/zip-embaralhado.zip" "7z:$base/7z.7z" "rar:$base/rar.rar")
fi
# Read once so every run finds them in the page cache.
find "$base" -type f -print0 | xargs -0 cat >/dev/null

todos=$(($(nproc) - 1))
nucleos=("0" "0-3" "0-7" "0-$todos")
python3 - "$runs" "${nucleos[*]}" "${entradas[@]}" <<'PY'
import os, statistics, subprocess, sys, tempfile, time
runs = int(sys.argv[1])
nucleos = sys.argv[2].split()
entradas = [e.split(":", 1) for e in sys.argv[3:]]
saida = tempfile.mkdtemp()
ambiente = dict(os.environ, LC_ALL="pt_BR.UTF-8")
def rodar(cpus, caminho):
    inicio = time.perf_counter()
    r = subprocess.run(["taskset", "-c", cpus, "build/tavolux-cli", "--xml", caminho, "--saida",
                        os.path.join(saida, "s.xlsx"), "--subpastas", "--silencioso"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=ambiente)
    fim = time.perf_counter() - inicio
    # A folder of tiny documents that are no notes ends without a workbook.
    if r.returncode not in (0, 1):
        sys.exit(f"{caminho} em {cpus}: saída {r.returncode}")
    return fim
def contagem(cpus):
    return 1 if "-" not in cpus else int(cpus.split("-")[1]) + 1
print(f"{runs} execuções de cada, em turnos; mediana em segundos (razão para a pasta)\n")
print("| entrada | " + " | ".join(f"{contagem(c)} núcleo(s)" for c in nucleos) + " |")
print("|---|" + "---|" * len(nucleos))
resultados = {nome: [] for nome, _ in entradas}
for cpus in nucleos:
    tempos = {nome: [] for nome, _ in entradas}
    for _ in range(runs):
        for nome, caminho in entradas:
            tempos[nome].append(rodar(cpus, caminho))
    for nome, _ in entradas:
        resultados[nome].append(statistics.median(tempos[nome]))
pasta = resultados[entradas[0][0]]
for nome, _ in entradas:
    celulas = [f"{t:.2f} s" + ("" if nome == "pasta" else f" ({t / p:.2f}×)")
               for t, p in zip(resultados[nome], pasta)]
    print(f"| {nome} | " + " | ".join(celulas) + " |")
PY
