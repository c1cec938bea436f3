#!/usr/bin/env bash
# End to end: tavolux-cli writes workbooks from generated folders (every kind
# of document the generator makes), from each folder of the public corpus and
# from the whole corpus walked with its sub-folders, and the independent
# checker reads every cell back with openpyxl; the corpus's sheet "Arquivos"
# is also held against its manifest. Each run
# is made and checked under pt_BR.UTF-8 and C.UTF-8, since the locale decides
# how typed input is read. Fails on any difference or on a checker error.
# Arguments: tavolux-cli, gerar-notas, the checker, the corpus folder.
set -euo pipefail
cli=$1 gerar=$2 conferir=$3 corpus=$4
trab=$(mktemp -d)
trap 'rm -rf "$trab"' EXIT

"$gerar" "$trab/mistura" 400 --semente 5 --mistura --itens 1-7 --reforma 0.4 \
  --eventos --retornos >/dev/null
"$gerar" "$trab/simples" 60 --semente 11 >/dev/null

falhas=0
conferir_uma() { # pasta, locale, options...
  local pasta=$1 loc=$2
  shift 2
  local saida="$trab/saida.xlsx"
  rm -f "$saida"
  local rc=0
  LC_ALL=$loc "$cli" --xml "$pasta" --saida "$saida" --silencioso "$@" \
    >/dev/null 2>&1 </dev/null || rc=$?
  if [ ! -f "$saida" ]; then
    # Only a folder with no note at all may end without a workbook.
    if [ "$rc" -eq 1 ] && ! grep -rlq 'infNFe' "$pasta"; then return 0; fi
    echo "FALHOU: sem planilha ($rc) para $pasta $loc $*"
    falhas=$((falhas + 1))
    return 0
  fi
  local relato
  if ! relato=$(LC_ALL=$loc /usr/bin/python3 "$conferir" --xml "$pasta" \
    --planilha "$saida" "$@" 2>&1); then
    echo "FALHOU: $pasta $loc $*"
    echo "$relato" | tail -20
    falhas=$((falhas + 1))
    return 0
  fi
  if ! grep -q 'diferenças: 0\.' <<<"$relato"; then
    echo "FALHOU: $pasta $loc $*"
    echo "$relato" | tail -20
    falhas=$((falhas + 1))
  fi
}

combinacoes=(
  ""
  "--denegados --itens --resumo --eventos --datas"
  "--modo sintetico --sem-formatacao-chave --sem-cancelados --reforma sempre --itens"
  "--reforma nunca --eventos --resumo"
)
for loc in pt_BR.UTF-8 C.UTF-8; do
  for pasta in "$trab/mistura" "$trab/simples"; do
    for c in "${combinacoes[@]}"; do
      # shellcheck disable=SC2086  # each combination is a list of options
      conferir_uma "$pasta" "$loc" $c
    done
  done
  for pasta in "$corpus"/real/*/; do
    conferir_uma "${pasta%/}" "$loc" --denegados --itens --resumo --eventos
  done
  # The whole corpus as one folder, walked with its sub-folders.
  conferir_uma "$corpus/real" "$loc" --subpastas --arquivos --denegados --itens --resumo \
    --eventos --datas
done

# Its sheet "Arquivos" against the outcomes the corpus's manifest expects.
LC_ALL=C.UTF-8 "$cli" --xml "$corpus/real" --saida "$trab/arquivos.xlsx" --silencioso \
  --subpastas --arquivos --sem-formatacao-chave >/dev/null 2>&1 </dev/null || true
if ! /usr/bin/python3 "$(dirname "$0")/arquivos_do_corpus.py" "$trab/arquivos.xlsx" \
  "$corpus/real/MANIFEST.tsv"; then
  falhas=$((falhas + 1))
fi

if [ "$falhas" -ne 0 ]; then
  echo "$falhas execuções com diferenças"
  exit 1
fi
echo "todas as planilhas conferidas sem diferenças"
