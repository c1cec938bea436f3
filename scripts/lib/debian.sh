# shellcheck shell=bash
# Shared by the scripts that take packages from the Debian archive (sourced,
# not run): apt calls that wait for another apt to finish, installing what is
# missing, and the source packages of the Debian archive this machine already
# uses, unpacked where the caller says.
export DEBIAN_FRONTEND=noninteractive

# Other work on this machine may hold the apt or dpkg lock: wait for it
# instead of failing.
apt_get() {
  local tentativa
  for tentativa in $(seq 1 40); do
    if apt-get -o DPkg::Lock::Timeout=600 "$@"; then return 0; fi
    # A failure while another apt runs is the lock; anything else is real.
    if ! pgrep -x apt-get >/dev/null && ! pgrep -x dpkg >/dev/null && ! pgrep -x apt >/dev/null; then
      return 1
    fi
    echo "apt ocupado (tentativa $tentativa); aguardando" >&2
    sleep 15
  done
  return 1
}

# Installs the Debian packages named that are not installed yet.
instalar_pacotes() {
  local faltam=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || faltam+=("$p")
  done
  [ ${#faltam[@]} -eq 0 ] && return 0
  echo "instalando ${faltam[*]}"
  apt_get update
  apt_get install -y --no-install-recommends "${faltam[@]}"
}

# Source package entries for the Debian archive apt already uses: every
# enabled binary entry pointing at a Debian archive gets its deb-src twin in a
# file of our own. Written once; the source index is fetched when it does not
# know the source package `$1` (pugixml when not given).
lista_fontes=/etc/apt/sources.list.d/tavolux-deb-src.sources
garantir_deb_src() {
  local sonda=${1:-pugixml}
  if [ ! -f "$lista_fontes" ]; then
    local temporario
    temporario=$(mktemp)
    {
      echo "# deb-src twins of the Debian entries above, for apt-get source."
      local f
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && [ "$f" != "$lista_fontes" ] || continue
        # deb822 stanzas: keep those whose URIs name a Debian archive and whose
        # Types include deb, written back with Types: deb-src.
        awk -v RS= -v ORS='\n\n' '
          /(^|\n)URIs:[^\n]*debian/ && /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|$|\n)/ {
            out = ""
            n = split($0, linhas, "\n")
            for (i = 1; i <= n; i++) {
              if (linhas[i] ~ /^#/) continue
              if (linhas[i] ~ /^Types:/) linhas[i] = "Types: deb-src"
              if (linhas[i] ~ /^Enabled:[ \t]*no/) { out = ""; break }
              out = out linhas[i] "\n"
            }
            if (out != "") printf "%s\n", out
          }' "$f"
      done
      if [ -f /etc/apt/sources.list ]; then
        # One-line style: "deb [opts] URI suite components" pointing at Debian.
        sed -n -E 's/^[[:space:]]*deb([[:space:]]+\[[^]]*\])?([[:space:]]+[^[:space:]]*debian[^[:space:]]*[[:space:]].*)$/Types: deb-src\nURIs:\2/p' \
          /etc/apt/sources.list | awk '/^URIs:/ { n = split($0, c, " "); printf "URIs: %s\nSuites: %s\nComponents:", c[2], c[3]; for (i = 4; i <= n; i++) printf " %s", c[i]; printf "\n\n"; next } { print }'
      fi
    } >"$temporario"
    if ! grep -q '^Types: deb-src' "$temporario"; then
      rm -f "$temporario"
      echo "nenhuma entrada do arquivo Debian em /etc/apt; não sei de onde baixar as fontes" >&2
      return 1
    fi
    install -m 0644 "$temporario" "$lista_fontes"
    rm -f "$temporario"
    apt_get update
  elif ! apt-cache showsrc "$sonda" 2>/dev/null | grep '^Package:' >/dev/null; then
    # (grep -q would stop reading early, and apt-cache's broken pipe would
    # fail the pipeline under pipefail.)
    apt_get update
  fi
}

# Unpacks Debian's source package `$2` (at version `$3` when given) into
# the folder `$1` unless a folder of that package is already there; prints
# the folder. The deb-src entries must be in place (garantir_deb_src).
fonte_debian_em() {
  local destino=$1 pacote=$2 versao=${3:-} pasta
  mkdir -p "$destino"
  pasta=$(find "$destino" -mindepth 1 -maxdepth 1 -type d -name "$pacote-[0-9]*" | sort | tail -n1)
  if [ -z "$pasta" ]; then
    (cd "$destino" && apt-get source --only-source "$pacote${versao:+=$versao}" >&2)
    pasta=$(find "$destino" -mindepth 1 -maxdepth 1 -type d -name "$pacote-[0-9]*" | sort | tail -n1)
  fi
  [ -n "$pasta" ] || { echo "fonte de $pacote não encontrada em $destino" >&2; return 1; }
  echo "$pasta"
}
