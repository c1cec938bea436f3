#!/usr/bin/env bash
# Times the window's run against tavolux-cli's on the same folder, and a
# cancelled run of the window, under Xvfb in pt_BR (tests/gui/demo_janela):
#
#   tests/gui/medir-janela.sh PASTA [VEZES] [PASTA_DO_BUILD]   (default: 3, build)
#
# Each turn runs the command line (--silencioso, wall time of the process)
# and the window (from the click on "Extrair" to the success message, boxes
# answered at once), one after the other; the medians and their ratio come
# last. Then the window is cancelled 3 s into a run: the time from the click
# on "Cancelar" to the idle window, and whether the older workbook and the
# store file are as they were and no temporary file is left.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
pasta=$(cd "$1" && pwd)
vezes=${2:-3}
build=$(cd "${3:-$raiz/build}" && pwd)
trabalho=$(mktemp -d)
trap 'rm -rf "$trabalho"' EXIT
export XDG_CONFIG_HOME=$trabalho/config LC_ALL=pt_BR.UTF-8 LANGUAGE=

janela() {
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/tests/gui/demo_janela" medir "$@" 2>/dev/null
}
mediana() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

: >"$trabalho/cli" && : >"$trabalho/janela"
for i in $(seq 1 "$vezes"); do
  inicio=$(date +%s%N)
  "$build/tavolux-cli" --silencioso --xml "$pasta" --saida "$trabalho/cli.xlsx" 2>/dev/null || true
  cli_ms=$((($(date +%s%N) - inicio) / 1000000))
  janela_ms=$(janela "$pasta" "$trabalho/janela.xlsx" | sed -n 's/.*ao sucesso: \([0-9]*\) ms.*/\1/p')
  echo "vez $i: tavolux-cli $cli_ms ms; janela $janela_ms ms"
  echo "$cli_ms" >>"$trabalho/cli"
  echo "$janela_ms" >>"$trabalho/janela"
done
cli=$(mediana <"$trabalho/cli")
jan=$(mediana <"$trabalho/janela")
echo "medianas: tavolux-cli $cli ms; janela $jan ms; janela/cli $(LC_ALL=C awk -v a="$jan" -v b="$cli" 'BEGIN {printf "%.2f", a / b}')"

banco=$build/Banco/database.sqlite
antes=$(sha256sum <"$banco")
echo antigo >"$trabalho/cancelada.xlsx"
janela "$pasta" "$trabalho/cancelada.xlsx" 3
[ "$(cat "$trabalho/cancelada.xlsx")" = antigo ] && echo "planilha anterior mantida" || echo "FALHA: a planilha anterior mudou"
[ "$(sha256sum <"$banco")" = "$antes" ] && echo "banco intocado" || echo "FALHA: o banco mudou"
if [ -n "$(find "$trabalho" -maxdepth 1 -name '*.tmp*')" ]; then echo "FALHA: temporário deixado"; else echo "nenhum temporário"; fi
