#!/usr/bin/env bash
# Sets up, builds and starts Oxlumen. Its settings file oxl.ini lies in the directory you start it from.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh" "$here/build"
exec "$here/build/oxlumen" "$@"
