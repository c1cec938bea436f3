#!/usr/bin/env bash
# A folder of N generated notes against the same files in one ZIP (deflated,
# in name order, as Python's zipfile writes them): both listed and read by
# bench_compactado as the run's reading threads read them, first the bytes
# alone, then loaded by the XML loader (--carregar). The commands run in
# turns, so a burst of other work on the machine hits each alike; prints each
# one's median time, the median of the per-turn ratios ZIP/folder, and each
# one's peak memory (/usr/bin/time -v).
#
#   bench/comparar-compactado.sh [N=100000] [runs=5]
#
# The environment passes through: TZ=:/etc/localtime, for one, spares the
# C library a look at /etc/localtime for each of the two ZIP times
# libarchive converts per member.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-100000}
runs=${2:-5}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j2 --target bench_compactado gerar-notas >/dev/null

pasta=/tmp/tavolux-compactado-$n
zip=$pasta.zip
if [ ! -f "$pasta/.completa" ]; then
  rm -rf "$pasta" "$zip"
  build/bench/gerar-notas "$pasta" "$n" --semente 7 >/dev/null
  touch "$pasta/.completa"
fi
if [ ! -f "$zip" ]; then
  python3 - "$pasta" "$zip.tmp" <<'PY'
import os, sys, zipfile
pasta, destino = sys.argv[1:3]
with zipfile.ZipFile(destino, "w", zipfile.ZIP_DEFLATED) as z:
    for nome in sorted(os.listdir(pasta)):
        if nome.endswith(".xml"):
            z.write(os.path.join(pasta, nome), nome)
PY
  mv "$zip.tmp" "$zip"
fi
# Read once so every command finds both in the page cache.
find "$pasta" -maxdepth 1 -name "*.xml" -print0 | xargs -0 cat >/dev/null
cat "$zip" >/dev/null

python3 - "$runs" "$pasta" "$zip" <<'PY'
import re, statistics, subprocess, sys, time
voltas, pasta, zip_ = int(sys.argv[1]), sys.argv[2], sys.argv[3]
bench = "build/bench/bench_compactado"
casos = [("bytes", []), ("bytes + carga XML", ["--carregar"])]
def rodar(c):
    t = time.perf_counter()
    subprocess.run(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t
def pico(c):
    saida = subprocess.run(["/usr/bin/time", "-v"] + c, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True, check=True).stderr
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", saida).group(1)) // 1024
print(f"{voltas} execuções em turnos; {pasta} contra {zip_}")
for rotulo, extra in casos:
    cmds = {"pasta": [bench, pasta] + extra, "zip": [bench, zip_] + extra}
    for c in cmds.values():
        rodar(c)  # warm-up
    tempos = {nome: [] for nome in cmds}
    for _ in range(voltas):
        for nome, c in cmds.items():
            tempos[nome].append(rodar(c))
    razoes = [z / p for z, p in zip(tempos["zip"], tempos["pasta"])]
    print(f"{rotulo}:")
    for nome, c in cmds.items():
        t = tempos[nome]
        print(f"  {nome:6} mediana {statistics.median(t):.3f} s (mín {min(t):.3f}, máx {max(t):.3f})"
              f"  pico de memória {pico(c)} MB")
    print(f"  razão zip/pasta: mediana {statistics.median(razoes):.2f}x"
          f" (mín {min(razoes):.2f}, máx {max(razoes):.2f})")
PY
