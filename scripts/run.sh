#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it. Arguments go to the game.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# QZ_JOBS caps the parallel jobs (several checkouts building on one machine).
jobs=${QZ_JOBS:-$(nproc)}

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build/release" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF >/dev/null
cmake --build "$here/build/release" --target zarnoby-pellmoor -j "$jobs"
exec "$here/build/release/zarnoby-pellmoor" "$@"
