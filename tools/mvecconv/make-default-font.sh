#!/usr/bin/env bash
# Makes the default font from DejaVu Sans (Debian's fonts-dejavu-core): the asset
# assets/fonts/default.mvec, its licence beside it, and the built-in copy of the same image
# compiled into the engine, src/graphics/default_font_data.cpp.
#
#   make-default-font.sh [TOOL [OUTDIR]]
#
# TOOL is the built converter (build/test/tools/mvecconv/mvecconv unless given). With OUTDIR
# the three files are written there instead of into the tree.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
tool=${1:-$here/build/test/tools/mvecconv/mvecconv}
source_font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
licence=/usr/share/doc/fonts-dejavu-core/copyright

if [ $# -ge 2 ]; then
  mvec=$2/default.mvec
  cpp=$2/default_font_data.cpp
  copyright=$2/DejaVu-copyright.txt
else
  mvec=$here/assets/fonts/default.mvec
  cpp=$here/src/graphics/default_font_data.cpp
  copyright=$here/assets/fonts/DejaVu-copyright.txt
fi
mkdir -p "$(dirname "$mvec")" "$(dirname "$cpp")"

# One em is 128 font units: DejaVu's 2048 units per em then convert without rounding, and the
# widest glyph wanted (U+2031, 1.74 em) still fits the format's 16-bit coordinates.
"$tool" --em 128 --cpp "$cpp" "$source_font" "$mvec"
cp "$licence" "$copyright"
