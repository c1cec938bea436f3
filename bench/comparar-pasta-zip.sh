#!/usr/bin/env bash
# The whole run (tavolux-cli --silencioso, pt_BR) on a folder of notes
# against the same notes in one ZIP named as --xml: the ZIP is PASTA.zip,
# made once with Python's zipfile (deflate, members sorted by name, as tools
# add files). The two commands run in turns through bench/comparar-opcoes.sh:
# median wall and processor times, the median of the per-turn ratios
# ZIP/folder, and the peak memory of each. The load average is printed before
# and after, since the machine may be shared.
#
#   bench/comparar-pasta-zip.sh PASTA [runs=5] [CLI=build/tavolux-cli]
#
# e.g. build/bench/gerar-notas /tmp/n100k 100000 --semente 7
#      bench/comparar-pasta-zip.sh /tmp/n100k 7
set -euo pipefail
cd "$(dirname "$0")/.."
pasta=${1:?uso: bench/comparar-pasta-zip.sh PASTA [voltas] [tavolux-cli]}
pasta=${pasta%/}
runs=${2:-5}
cli=${3:-build/tavolux-cli}
zip=$pasta.zip

if [ ! -f "$zip" ] || [ -n "$(find "$pasta" -newer "$zip" -print -quit)" ]; then
  python3 - "$pasta" "$zip.tmp" <<'PY'
import os, sys, zipfile
pasta, destino = sys.argv[1:3]
with zipfile.ZipFile(destino, "w", zipfile.ZIP_DEFLATED) as z:
    for nome in sorted(os.listdir(pasta)):
        if nome.lower().endswith(".xml"):
            z.write(os.path.join(pasta, nome), nome)
PY
  mv "$zip.tmp" "$zip"
fi
echo "pasta: $pasta ($(find "$pasta" -maxdepth 1 -iname '*.xml' | wc -l) XML," \
  "$(du -sm "$pasta" | cut -f1) MB); zip: $zip ($(($(stat -c %s "$zip") / 1048576)) MB)"
# In the page cache for both.
cat "$zip" >/dev/null
echo "carga antes: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "A: a pasta; B: o zip"
bench/comparar-opcoes.sh "$pasta" "" "--xml $zip" "$runs" "$cli"
echo "carga depois: $(cut -d' ' -f1-3 /proc/loadavg)"
