#!/usr/bin/env bash
# The manual's pictures of the window, taken under Xvfb in pt_BR with the
# real window and its real dialogs (tests/gui/demo_janela): the window, the
# filled window, the options dialog, an error box with its check box ticked,
# the list of errors of the public corpus, the final question, a run of
# 100,000 notes under way with "Cancelar".
#
#   tests/gui/capturas.sh [PASTA_DO_BUILD] [PASTA_PNG]   (default: build, docs)
#
# The corpus is copied, for the run only, into /home/contador/Notas/Março (a
# name met twice prefixed with its origin's), so the pictures show the path
# a user would have; the 100,000 notes, build/bench/gerar-notas's with seed
# 7, go to /home/contador/Notas/2026. Openbox draws the title bars when it is
# installed. The preferences go to a settings folder of the run's own.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$raiz/build}" && pwd)
pngs=$(mkdir -p "${2:-$raiz/docs}" && cd "${2:-$raiz/docs}" && pwd)
corpus=$raiz/../shared/corpus/real

trabalho=$(mktemp -d)
notas=/home/contador/Notas/Março
criou_home=0
[ -e /home/contador ] || criou_home=1
limpar() {
  rm -rf "$trabalho" "$notas" /home/contador/Notas/2026
  [ "$criou_home" -eq 0 ] || rm -rf /home/contador
}
trap limpar EXIT

mkdir -p "$notas"
for origem in "$corpus"/*/; do
  nome_origem=$(basename "$origem")
  for f in "$origem"*; do
    destino="$notas/$(basename "$f")"
    [ -e "$destino" ] && destino="$notas/${nome_origem}__$(basename "$f")"
    cp "$f" "$destino"
  done
done
grande=/home/contador/Notas/2026
"$build/bench/gerar-notas" "$grande" 100000 --semente 7 >/dev/null

export XDG_CONFIG_HOME=$trabalho/config LC_ALL=pt_BR.UTF-8 LANGUAGE=
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  if command -v openbox >/dev/null; then openbox & sleep 1; fi
  "$@"' _ "$build/tests/gui/demo_janela" capturas "$pngs" "$notas" "$grande" \
  "/home/contador/Notas/Relatorio de XMLs - 16-12-2026 14-07.xlsx"
ls -l "$pngs"/janela*.png "$pngs"/opcoes.png "$pngs"/lista-de-erros.png
