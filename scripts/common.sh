# Sourced by the other scripts: moves to the repository's root and defines their helpers.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Installs those of the named Debian packages that are missing.
require_packages() {
  local package missing=() sudo=()
  if ! command -v dpkg-query >/dev/null; then
    echo "Not a Debian system; assuming that these are installed: $*" >&2
    return
  fi
  for package in "$@"; do
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
  done
  ((${#missing[@]} > 0)) || return 0
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

build_preset() {
  cmake --preset "$1"
  cmake --build --preset "$1"
}

# Runs a command at fixed addresses where the system allows it. The sanitizers of clang 14 can fail to
# start on kernels that randomise many address bits.
without_address_randomization() {
  if setarch -R true 2>/dev/null; then setarch -R "$@"; else "$@"; fi
}
