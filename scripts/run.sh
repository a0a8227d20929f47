#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program (its data file lives beside build/bin/jinnanghe).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
exec "$root/build/bin/jinnanghe"
