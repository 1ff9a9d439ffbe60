#!/usr/bin/env bash
# Makes the demo restaurant and the floor and interface art: runs the picture generator, then
# anmpack on every animation description it wrote.
#
#   make-restaurant-assets.sh BUILD_DIR [OUTDIR] [--preview]
#
# BUILD_DIR holds the built tools (tools/anmpack/anmpack). Without OUTDIR the files go into
# assets/. The descriptions and scripts are written to a scratch folder that is removed after.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
if [ $# -lt 1 ]; then
  echo "usage: $0 BUILD_DIR [OUTDIR] [--preview]" >&2
  exit 2
fi
anmpack=$(cd "$1" && pwd)/tools/anmpack/anmpack
shift
outdir=$here/assets
preview=
for arg in "$@"; do
  case $arg in
    --preview) preview=--preview ;;
    *) mkdir -p "$arg" && outdir=$(cd "$arg" && pwd) ;;
  esac
done
if [ ! -x "$anmpack" ]; then
  echo "$0: $anmpack is not built" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 "$here/tools/restaurantassets/make-restaurant-art.py" "$outdir" "$work" $preview
cd "$work"
find . -name '*.xml' | LC_ALL=C sort | while read -r description; do
  name=${description#./}
  name=${name%.xml}
  "$anmpack" "$work/$name.xml" "$work/$name.lua" "$outdir/$name.anm"
done
