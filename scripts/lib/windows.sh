# Shared by the Windows cross-build scripts (sourced, not run): the folders,
# the apt calls and source packages of scripts/lib/debian.sh, and Wine's name
# for a path.

raiz=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tripla=x86_64-w64-mingw32
build_win=$raiz/build-win
prefixo=$build_win/prefixo
terceiros=$raiz/terceiros
toolchain=$raiz/cmake/mingw-w64-x86_64.cmake
jobs=${JOBS:-2}
# shellcheck source=scripts/lib/debian.sh
source "$raiz/scripts/lib/debian.sh"

# Unpacks Debian's source package `$1` into terceiros/ unless already there;
# prints the folder.
fonte_debian() { fonte_debian_em "$terceiros" "$1"; }

# The Windows name of a Linux path (Wine's drive Z: is /).
windows() { local p="Z:$1"; echo "${p//\//\\}"; }
