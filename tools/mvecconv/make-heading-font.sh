#!/usr/bin/env bash
# Makes the heading font from DejaVu Sans Bold (Debian's fonts-dejavu-core): the asset
# assets/fonts/heading.mvec with its licence beside it. The level intro, the level over and the
# in-game texts load it as "fonts/heading.mvec".
#
#   make-heading-font.sh [TOOL [OUTDIR]]
#
# TOOL is the built converter (build/test/tools/mvecconv/mvecconv unless given). With OUTDIR
# the two files are written there instead of into the tree.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tool=${1:-$here/build/test/tools/mvecconv/mvecconv}
source_font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
licence=/usr/share/doc/fonts-dejavu-core/copyright
outdir=${2:-$here/assets/fonts}
mkdir -p "$outdir"

# The same em as the default font: DejaVu's 2048 units convert without rounding.
"$tool" --em 128 "$source_font" "$outdir/heading.mvec"
cp "$licence" "$outdir/DejaVu-copyright.txt"
