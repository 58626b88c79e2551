#!/usr/bin/env bash
# Fetches the upstream source of a library from Debian's source packages, for the builds whose
# target Debian packages no library for (the Windows and WebAssembly builds):
#   debian-source.sh NAME[=VERSION] FOLDER
# Adds a deb-src entry beside Debian's own (as root, or with sudo) when apt has none, downloads
# NAME's source package into FOLDER, checks the upstream tarball against the checksum its .dsc
# file lists, and prints the tarball's path. A tarball already in FOLDER that matches is kept.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: debian-source.sh NAME[=VERSION] FOLDER" >&2; exit 2; }
wanted=$1
folder=$2
name=${wanted%%=*}
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# The newest .dsc in the folder for this package, if any.
find_dsc() {
  { ls -1 "$folder/${name}_"*.dsc 2>/dev/null || true; } | sort -V | tail -n 1
}

# The upstream tarball a .dsc lists, with its SHA-256 ("sum name" on one line).
orig_of() {
  awk '/^Checksums-Sha256:/ {on = 1; next} /^[^ ]/ {on = 0} on && $3 ~ /\.orig\.tar\./ {print $1, $3}' "$1"
}

verified() {
  local dsc=$1 sum file
  read -r sum file < <(orig_of "$dsc") || return 1
  [ -n "${file:-}" ] && [ -f "$folder/$file" ] || return 1
  [ "$(sha256sum "$folder/$file" | cut -d' ' -f1)" = "$sum" ] || return 1
  echo "$folder/$file"
}

version=${wanted#*=}
version=${version#*:} # file names carry no epoch
dsc=$(find_dsc)
if [ -n "$dsc" ] && { [ "$wanted" = "$name" ] || [[ $dsc == *"_${version}.dsc" ]]; } && verified "$dsc"; then
  exit 0
fi

if ! apt-get source --print-uris "$wanted" >/dev/null 2>&1; then
  # Debian's own entry is in one of two forms: deb822 (debian.sources) or one-line (sources.list).
  base=/etc/apt/sources.list.d/debian.sources
  if [ -f "$base" ]; then
    entry=/etc/apt/sources.list.d/varnoke-deb-src.sources
    [ -f "$entry" ] || sed 's/^Types:.*/Types: deb-src/' "$base" | as_root tee "$entry" >/dev/null
  elif grep -q '^deb ' /etc/apt/sources.list 2>/dev/null; then
    entry=/etc/apt/sources.list.d/varnoke-deb-src.list
    [ -f "$entry" ] || sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | as_root tee "$entry" >/dev/null
  else
    echo "debian-source.sh: apt has no Debian entry to take a deb-src entry from" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive as_root apt-get update -q >&2
fi

(cd "$folder" && apt-get source --download-only -q "$wanted" >&2)
dsc=$(find_dsc)
[ -n "$dsc" ] || { echo "debian-source.sh: apt-get source gave no .dsc for $wanted" >&2; exit 1; }
verified "$dsc" || { echo "debian-source.sh: the upstream tarball of $dsc does not match its checksum" >&2; exit 1; }
