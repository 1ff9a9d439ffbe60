#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test through CTest; tests labelled "gl" run under an X server (xvfb-run).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$here/build/test"
# QZ_JOBS caps the parallel jobs (several checkouts building on one machine).
jobs=${QZ_JOBS:-$(nproc)}

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DQZ_SANITIZE=ON -DQZ_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
mkdir -p "$here/build/artifacts"

status=0
(cd "$build" && ctest -LE gl -j "$jobs" --output-on-failure --timeout 300) || status=1
# The X server is the only display: SDL's video driver is told so, rather than probing for a
# Wayland compositor (a failed probe loads and unloads libraries that keep allocations).
# -noreset: by default the server resets whenever its last client leaves, and refuses the
# test that connects during the reset.
(cd "$build" && SDL_VIDEODRIVER=x11 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest -L gl -j "$jobs" --output-on-failure --timeout 300) || status=1
exit $status
