#!/usr/bin/env bash
# The preferences across a restart of the real program, driven as a person
# would under Xvfb with openbox in pt_BR (xdotool): the first session changes
# four of the main window's five controls with the mouse and, in "Opções…",
# ticks Ler subpastas, Arquivos and Datas and picks "Sempre" by their access
# keys, then OK, and closes the window (Alt+F4); the second session opens
# "Opções…" again. Prints the settings file between the two and leaves a
# screenshot of each step in PASTA_PNG.
#
#   tests/gui/reiniciar-janela.sh [PASTA_DO_BUILD] [PASTA_PNG]   (default: build, a new temporary folder)
#
# The preferences go to a settings folder of the run's own, never the user's.
# Needs xvfb, openbox, xdotool and imagemagick (Debian packages).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$raiz/build}" && pwd)
pngs=${2:-$(mktemp -d)}
mkdir -p "$pngs" && pngs=$(cd "$pngs" && pwd)
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config LC_ALL=pt_BR.UTF-8 LANGUAGE='' TAVOLUX=$build/tavolux PNGS=$pngs
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  openbox 2>/dev/null & sleep 1
  janela() { xdotool search --sync --name "^Tavolux v_1.0$" | head -1; }
  fechar() { xdotool windowactivate --sync "$1"; xdotool key --clearmodifiers alt+F4; }

  "$TAVOLUX" & programa=$!
  w=$(janela); sleep 1
  xdotool windowactivate --sync "$w"
  # Inside the window: Sintético, Formatação na Chave, Cancelados, Denegados.
  for ponto in "175 190" "318 136" "318 167" "318 199"; do
    # shellcheck disable=SC2086
    xdotool mousemove --window "$w" $ponto click 1
  done
  sleep 0.5; import -window root "$PNGS/1-janela-mudada.png"
  xdotool key --clearmodifiers alt+o
  xdotool search --sync --name "^Opções$" >/dev/null; sleep 0.5
  xdotool key --clearmodifiers alt+s alt+a alt+d alt+c; xdotool key Down; sleep 0.5
  import -window root "$PNGS/2-opcoes-escolhidas.png"
  xdotool key Return; sleep 0.5
  fechar "$w"; wait "$programa"; echo "1a sessão fechada: $?"
  echo "--- $XDG_CONFIG_HOME/Tavolux/Tavolux.conf"; cat "$XDG_CONFIG_HOME/Tavolux/Tavolux.conf"; echo ---

  "$TAVOLUX" & programa=$!
  w=$(janela); sleep 1
  xdotool windowactivate --sync "$w"; sleep 0.5
  import -window root "$PNGS/3-janela-reaberta.png"
  xdotool key --clearmodifiers alt+o
  xdotool search --sync --name "^Opções$" >/dev/null; sleep 0.5
  import -window root "$PNGS/4-opcoes-reabertas.png"
  xdotool key Escape; sleep 0.3
  fechar "$w"; wait "$programa"; echo "2a sessão fechada: $?"'
ls "$pngs"/*.png
