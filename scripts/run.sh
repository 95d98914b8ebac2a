#!/usr/bin/env bash
# Sets up, builds and runs the client.
set -euo pipefail

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$top/scripts/setup.sh"
"$top/scripts/build.sh" linux
exec "$top/build/linux/source/desktop/wendlow" "$@"
