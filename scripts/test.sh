#!/usr/bin/env bash
# Installs what is missing, checks the layout of the sources, builds, runs every test on Qt's
# offscreen platform, and runs the readers' fuzz targets over their corpora under the sanitizers.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
find "$root/src" "$root/tests" "$root/bench" \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run -Werror
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)")
"$root/scripts/fuzz.sh"
