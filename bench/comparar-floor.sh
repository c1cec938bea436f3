#!/usr/bin/env bash
# The whole run of tavolux-cli (mode 0, default options, pt_BR) against the
# floor (../shared/bench/floor.cpp: parse + one row per file, nothing else)
# on the same folder of N generated notes, on both cores and pinned to one
# (taskset -c 0): the commands run in turns, the median of each one's times
# and of its ratios to the floor run of the same turn, and the peak memory of
# each (/usr/bin/time -v).
#
#   bench/comparar-floor.sh [N=10000] [runs=5] [OUTRO_TAVOLUX_CLI]
#
# With a third argument, that tavolux-cli (beside its own Banco/) is timed
# too, pair by pair with the floor, e.g. a build of an earlier commit.
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-10000}
runs=${2:-5}
outro=${3:-}
floor_src=../shared/bench/floor.cpp

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAVOLUX_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target tavolux-cli gerar-notas >/dev/null
mkdir -p build/bench
g++ -O2 -std=c++20 "$floor_src" -o build/bench/floor -lpugixml -lxlsxwriter

pasta=/tmp/tavolux-floor-$n
if [ ! -f "$pasta/.completa" ]; then
  rm -rf "$pasta"
  build/bench/gerar-notas "$pasta" "$n" --semente 7 >/dev/null
  touch "$pasta/.completa"
fi
# Read once so every command finds the folder in the page cache.
find "$pasta" -maxdepth 1 -name "*.xml" -print0 | xargs -0 cat >/dev/null

export LC_ALL=pt_BR.UTF-8
comandos=(-n floor "build/bench/floor $pasta /tmp/floor-$n.xlsx"
          -n tavolux "build/tavolux-cli --silencioso --xml $pasta --saida /tmp/tavolux-$n.xlsx")
if [ -n "$outro" ]; then
  comandos+=(-n outro "$outro --silencioso --xml $pasta --saida /tmp/outro-$n.xlsx")
fi

# Runs the commands in turns (floor, tavolux, outro, floor, ...), so a burst
# of other work on the machine hits every command alike, and prints each
# one's median wall time and the median of its ratios to the floor run of the
# same turn. $1: label, $2: prefix (e.g. taskset -c 0).
medir() {
  python3 - "$1" "$runs" "$2" "${comandos[@]}" <<'PY'
import shlex, statistics, subprocess, sys, time
rotulo, voltas, prefixo = sys.argv[1], int(sys.argv[2]), shlex.split(sys.argv[3])
args = sys.argv[4:]
cmds = [(args[i + 1], prefixo + shlex.split(args[i + 2])) for i in range(0, len(args), 3)]
def rodar(c):
    t = time.perf_counter()
    subprocess.run(c, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - t
for _, c in cmds:
    rodar(c)  # warm-up
tempos = {nome: [] for nome, _ in cmds}
for _ in range(voltas):
    for nome, c in cmds:
        tempos[nome].append(rodar(c))
print(f"{rotulo}:")
for nome, _ in cmds:
    t = tempos[nome]
    razoes = [a / b for a, b in zip(t, tempos["floor"])]
    print(f"  {nome:8} mediana {statistics.median(t):.3f} s  (mín {min(t):.3f}, máx {max(t):.3f})"
          f"  razão {statistics.median(razoes):.2f}x (mín {min(razoes):.2f}, máx {max(razoes):.2f})")
PY
}

echo "N = $n, $runs execuções, processadores: $(nproc)"
medir "dois núcleos" ""
medir "um núcleo (taskset -c 0)" "taskset -c 0"
for ((i = 0; i < ${#comandos[@]}; i += 3)); do
  pico=$(/usr/bin/time -v ${comandos[i + 2]} 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')
  echo "pico de memória ${comandos[i + 1]}: $((pico / 1024)) MB"
done
