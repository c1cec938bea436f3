#!/usr/bin/env bash
# Runs beside each other on one installation: the same tavolux-cli, hence
# the same Banco/database.sqlite. Each run works on a private copy of the
# table and publishes its notes to the file when it ends, so no run may fail
# for another's lock.
#
#   bench/execucoes-simultaneas.sh [voltas=4] [execucoes=100] [CLI=build/tavolux-cli]
#                                  [PASTA_GRANDE=/tmp/notas100k]
#
# 1. VOLTAS loops of EXECUCOES runs each of a small folder (100 generated
#    notes), beside a run of the big folder (100,000 generated notes, made
#    with build/bench/gerar-notas when missing) that starts again as long as
#    the loops last, so the loops meet its reading, its publish and the
#    start of the next one. Every run must exit 0 with its workbook; a run
#    that prints anything but the usual two lines counts as a failure too.
# 2. A run while an outside sqlite3 holds the file for 3 s: its exclusive
#    lock (BEGIN EXCLUSIVE: nobody reads), its write lock (BEGIN IMMEDIATE:
#    nobody else writes) and a read lock (an open read transaction: nobody
#    publishes). Each run must succeed and its notes be in the file
#    afterwards (the file is emptied before each).
# Prints the counts and ends with status 0 only when nothing failed.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 2
voltas=${1:-4}
execucoes=${2:-100}
cli=${3:-build/tavolux-cli}
grande=${4:-/tmp/notas100k}
banco=$(dirname "$cli")/Banco/database.sqlite
gerar=$(dirname "$cli")/bench/gerar-notas
[ -x "$cli" ] || { echo "não encontrei $cli" >&2; exit 2; }
[ -f "$banco" ] || { echo "não encontrei $banco" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "falta o sqlite3 (apt-get install sqlite3)" >&2; exit 2; }

trabalho=$(mktemp -d /tmp/execucoes-simultaneas.XXXXXX)
trap 'rm -rf "$trabalho"' EXIT
pequena=$trabalho/pequena
"$gerar" "$pequena" 100 --semente 3 >/dev/null
if [ ! -d "$grande" ]; then
  echo "gerando $grande (100.000 notas)..."
  "$gerar" "$grande" 100000 >/dev/null
fi
echo "cli: $cli; banco: $banco"
echo "carga antes: $(cut -d' ' -f1-3 /proc/loadavg)"

# One run: exit status 0, its workbook there, and on stderr only the lines
# every run prints. Appends "ok" or the failure to $2.
executar() {
  local pasta=$1 relato=$2 saida=$3
  local erro=$saida.err
  local inicio fim
  inicio=$(date +%s.%N)
  "$cli" --xml "$pasta" --saida "$saida" --silencioso 2>"$erro"
  local rc=$?
  fim=$(date +%s.%N)
  local extra
  extra=$(grep -v -e '^Alerta: Dados exportados para Excel com sucesso!$' \
    -e '^Confirme: Você deseja abrir o Arquivo Excel agora? Não$' "$erro")
  if [ "$rc" -eq 0 ] && [ -s "$saida" ] && [ -z "$extra" ]; then
    awk -v a="$inicio" -v b="$fim" 'BEGIN { printf "ok %.2f\n", b - a }' >>"$relato"
  else
    printf 'falha rc=%s %s\n' "$rc" "$(tr '\n' ' ' <"$erro")" >>"$relato"
  fi
  rm -f "$saida" "$erro"
}

# A run alone first: what the small folder leaves in the file.
: >"$trabalho/sozinha.txt"
executar "$pequena" "$trabalho/sozinha.txt" "$trabalho/sozinha.xlsx"
notas_pequena=$(sqlite3 "$banco" "SELECT count(*) FROM NotasXML")
echo "sozinha: $(cat "$trabalho/sozinha.txt"); $notas_pequena notas no banco"

# Part 1.
: >"$trabalho/grande.txt"
(
  while [ ! -e "$trabalho/fim" ]; do
    executar "$grande" "$trabalho/grande.txt" "$trabalho/grande.xlsx"
  done
) &
grande_pid=$!
sleep 1
inicio=$(date +%s)
pids=()
for v in $(seq 1 "$voltas"); do
  (
    for i in $(seq 1 "$execucoes"); do
      executar "$pequena" "$trabalho/volta$v.txt" "$trabalho/v$v-$i.xlsx"
    done
  ) &
  pids+=($!)
done
wait "${pids[@]}"
duracao=$(($(date +%s) - inicio))
touch "$trabalho/fim"
wait "$grande_pid"

total=0
falhas=0
for v in $(seq 1 "$voltas"); do
  n=$(wc -l <"$trabalho/volta$v.txt")
  f=$(grep -c '^falha' "$trabalho/volta$v.txt")
  total=$((total + n))
  falhas=$((falhas + f))
done
g=$(wc -l <"$trabalho/grande.txt")
gf=$(grep -c '^falha' "$trabalho/grande.txt")
lenta=$(cat "$trabalho"/volta*.txt | awk '$1 == "ok" && $2 > m { m = $2 } END { printf "%.2f", m }')
echo "1. $voltas voltas de $execucoes execuções ($notas_pequena notas) em ${duracao} s, ao lado de $g" \
  "execuções de 100.000 notas:"
echo "   pequenas: $total execuções, $falhas falhas (a mais lenta: $lenta s);" \
  "grandes: $g execuções, $gf falhas"
cat "$trabalho"/volta*.txt "$trabalho/grande.txt" | grep '^falha' | sort | uniq -c | head -5

# Part 2. The outside sqlite3 keeps its transaction open for 3 s, fed a line
# at a time; the run starts once the lock is held.
segurar() {
  local inicio_tx=$1
  {
    echo "$inicio_tx"
    echo "SELECT count(*) FROM NotasXML;"
    sleep 3
    echo "COMMIT;"
  } | sqlite3 "$banco" >/dev/null &
  segurando=$!
  sleep 0.3
}
falhas2=0
for modo in "BEGIN EXCLUSIVE;" "BEGIN IMMEDIATE;" "BEGIN;"; do
  : >"$trabalho/fora.txt"
  sqlite3 "$banco" "DELETE FROM NotasXML"
  segurar "$modo"
  executar "$pequena" "$trabalho/fora.txt" "$trabalho/fora.xlsx"
  wait "$segurando"
  resultado=$(cat "$trabalho/fora.txt")
  notas=$(sqlite3 "$banco" "SELECT count(*) FROM NotasXML")
  echo "2. ao lado de um sqlite3 com \"$modo\" por 3 s: $resultado; notas no banco depois: $notas"
  case $resultado in ok*) ;; *) falhas2=$((falhas2 + 1)) ;; esac
  [ "$notas" = "$notas_pequena" ] || falhas2=$((falhas2 + 1))
done
echo "   integridade do banco: $(sqlite3 "$banco" 'PRAGMA integrity_check')"
echo "carga depois: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$falhas" -eq 0 ] && [ "$gf" -eq 0 ] && [ "$falhas2" -eq 0 ]
