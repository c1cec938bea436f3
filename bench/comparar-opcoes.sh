#!/usr/bin/env bash
# tavolux-cli on one folder with two sets of flags (pt_BR, both cores): the
# commands run in turns, each one's median wall time, the median of the ratios
# B/A of the same turn, and the peak memory of each (/usr/bin/time -v).
#
#   bench/comparar-opcoes.sh PASTA "FLAGS A" "FLAGS B" [runs=3] [TAVOLUX_CLI]
#
# e.g. bench/comparar-opcoes.sh /tmp/n100k "" "--itens --resumo" 3
set -euo pipefail
cd "$(dirname "$0")/.."
pasta=$1
flags_a=$2
flags_b=$3
runs=${4:-3}
cli=${5:-build/tavolux-cli}
[ -x "$cli" ] || { echo "comparar-opcoes: $cli não existe (construa o alvo tavolux-cli)" >&2; exit 2; }
# Read once so both find the folder in the page cache.
find "$pasta" -name "*.xml" -print0 | xargs -0 cat >/dev/null

export LC_ALL=pt_BR.UTF-8
a="$cli --silencioso --xml $pasta --saida /tmp/comparar-a.xlsx $flags_a"
b="$cli --silencioso --xml $pasta --saida /tmp/comparar-b.xlsx $flags_b"
python3 - "$runs" "$a" "$b" <<'PY'
import shlex, statistics, subprocess, sys, time
voltas, a, b = int(sys.argv[1]), shlex.split(sys.argv[2]), shlex.split(sys.argv[3])
def rodar(c):
    t = time.perf_counter()
    subprocess.run(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t
rodar(a); rodar(b)  # warm-up
ta, tb = [], []
for _ in range(voltas):
    ta.append(rodar(a)); tb.append(rodar(b))
razoes = [y / x for x, y in zip(ta, tb)]
print(f"A mediana {statistics.median(ta):.3f} s (mín {min(ta):.3f}, máx {max(ta):.3f})")
print(f"B mediana {statistics.median(tb):.3f} s (mín {min(tb):.3f}, máx {max(tb):.3f})")
print(f"B/A mediana {statistics.median(razoes):.2f}x (mín {min(razoes):.2f}, máx {max(razoes):.2f})")
PY
for rotulo in A B; do
  if [ "$rotulo" = A ]; then c=$a; else c=$b; fi
  pico=$(/usr/bin/time -v $c 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')
  echo "pico de memória $rotulo: $((pico / 1024)) MB"
done
