#!/usr/bin/env bash
# tavolux-cli on one folder with two sets of flags (pt_BR, both cores): the
# commands run in turns, each one's median wall time and processor time (user
# + system), the medians of the ratios B/A of the same turn, and the peak
# memory of each (/usr/bin/time -v). B may be another build of the program
# (the same flags against the build before a change).
#
#   bench/comparar-opcoes.sh PASTA "FLAGS A" "FLAGS B" [runs=3] [CLI_A] [CLI_B]
#
# e.g. bench/comparar-opcoes.sh /tmp/n100k "" "--itens --resumo" 3
#      bench/comparar-opcoes.sh /tmp/n100k "" "" 5 /tmp/antes/tavolux-cli build/tavolux-cli
set -euo pipefail
cd "$(dirname "$0")/.."
pasta=$1
flags_a=$2
flags_b=$3
runs=${4:-3}
cli=${5:-build/tavolux-cli}
cli_b=${6:-$cli}
for c in "$cli" "$cli_b"; do
  [ -x "$c" ] || { echo "comparar-opcoes: $c não existe (construa o alvo tavolux-cli)" >&2; exit 2; }
done
# Read once so both find the folder in the page cache.
find "$pasta" -name "*.xml" -print0 | xargs -0 cat >/dev/null

export LC_ALL=pt_BR.UTF-8
a="$cli --silencioso --xml $pasta --saida /tmp/comparar-a.xlsx $flags_a"
b="$cli_b --silencioso --xml $pasta --saida /tmp/comparar-b.xlsx $flags_b"
python3 - "$runs" "$a" "$b" <<'PY'
import os, shlex, statistics, subprocess, sys, time
voltas, a, b = int(sys.argv[1]), shlex.split(sys.argv[2]), shlex.split(sys.argv[3])
def rodar(c):
    """Wall time and processor time (user + system) of one run."""
    t = time.perf_counter()
    p = subprocess.Popen(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, uso = os.wait4(p.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"comparar-opcoes: {shlex.join(c)} terminou com {os.waitstatus_to_exitcode(status)}")
    return time.perf_counter() - t, uso.ru_utime + uso.ru_stime
rodar(a); rodar(b)  # warm-up
ra, rb = [], []
for _ in range(voltas):
    ra.append(rodar(a)); rb.append(rodar(b))
for i, nome in ((0, "relógio"), (1, "processador")):
    ta, tb = [r[i] for r in ra], [r[i] for r in rb]
    razoes = [y / x for x, y in zip(ta, tb)]
    print(f"{nome}: A mediana {statistics.median(ta):.3f} s (mín {min(ta):.3f}, máx {max(ta):.3f})")
    print(f"{nome}: B mediana {statistics.median(tb):.3f} s (mín {min(tb):.3f}, máx {max(tb):.3f})")
    print(f"{nome}: B/A mediana {statistics.median(razoes):.2f}x (mín {min(razoes):.2f}, máx {max(razoes):.2f})")
PY
for rotulo in A B; do
  if [ "$rotulo" = A ]; then c=$a; else c=$b; fi
  pico=$(/usr/bin/time -v $c 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')
  echo "pico de memória $rotulo: $((pico / 1024)) MB"
done
