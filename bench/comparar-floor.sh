#!/usr/bin/env bash
# The whole run of tavolux-cli (mode 0, default options, pt_BR) against the
# floor (../shared/bench/floor.cpp: parse + one row per file, nothing else)
# on the same folder of N generated notes, on both cores and pinned to one
# (taskset -c 0): medians of hyperfine runs, their ratio, and the peak memory
# of each (/usr/bin/time -v).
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

medir() {  # $1: label, $2: prefix (e.g. taskset)
  local json
  json=$(mktemp)
  local lista=() i
  for ((i = 0; i < ${#comandos[@]}; i += 3)); do
    if [ -n "$2" ]; then
      lista+=(-n "${comandos[i + 1]}" "$2 ${comandos[i + 2]}")
    else
      lista+=(-n "${comandos[i + 1]}" "${comandos[i + 2]}")
    fi
  done
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$json" "${lista[@]}" >/dev/null 2>&1
  python3 - "$json" "$1" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
f = r["floor"]["median"]
print(f"{sys.argv[2]}:")
for nome in ("floor", "tavolux", "outro"):
    if nome in r:
        m = r[nome]["median"]
        print(f"  {nome:8} mediana {m:.3f} s  (mín {r[nome]['min']:.3f}, máx {r[nome]['max']:.3f})  razão {m / f:.2f}x")
PY
  rm -f "$json"
}

echo "N = $n, $runs execuções, processadores: $(nproc)"
medir "dois núcleos" ""
medir "um núcleo (taskset -c 0)" "taskset -c 0"
for ((i = 0; i < ${#comandos[@]}; i += 3)); do
  pico=$(/usr/bin/time -v ${comandos[i + 2]} 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')
  echo "pico de memória ${comandos[i + 1]}: $((pico / 1024)) MB"
done
