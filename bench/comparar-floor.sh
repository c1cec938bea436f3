#!/usr/bin/env bash
# The whole run of tavolux-cli (mode 0, default options) against the floor
# (../shared/bench/floor.cpp: parse + one row per file, nothing else) on the
# same folder of N generated notes: medians of hyperfine runs, their ratio,
# and the peak memory of each.
#
#   bench/comparar-floor.sh [N=10000] [runs=5]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-10000}
runs=${2:-5}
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

json=$(mktemp)
hyperfine --warmup 1 --runs "$runs" --export-json "$json" \
  -n floor "build/bench/floor $pasta /tmp/floor-$n.xlsx" \
  -n tavolux "build/tavolux-cli --silencioso --xml $pasta --saida /tmp/tavolux-$n.xlsx" >/dev/null
python3 - "$json" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
f, t = r["floor"]["median"], r["tavolux"]["median"]
print(f"floor:   mediana {f:.3f} s")
print(f"tavolux: mediana {t:.3f} s")
print(f"razão:   {t / f:.2f}x")
PY
rm -f "$json"
for cmd in "build/bench/floor $pasta /tmp/floor-$n.xlsx" \
           "build/tavolux-cli --silencioso --xml $pasta --saida /tmp/tavolux-$n.xlsx"; do
  pico=$(/usr/bin/time -v $cmd 2>&1 >/dev/null | awk -F': ' '/Maximum resident/ {print $2}')
  echo "pico de memória: $((pico / 1024)) MB  ($cmd)"
done
