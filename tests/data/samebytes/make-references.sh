#!/usr/bin/env bash
# Writes the reference files of every case in ./cases with the batch tool given, in a home of its own as
# the tests run: make-references.sh TOOL [FIXTURE_PLUGIN_DIR] [DEBIAN_PLUGIN_DIR]. The fixture plug-ins
# default to the folder beside the tool's build (BUILD/plugins), Debian's to /usr/lib/vst.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 TOOL [FIXTURE_PLUGIN_DIR] [DEBIAN_PLUGIN_DIR]" >&2; exit 2; }
tool="$(realpath "$1")"
fixtures="$(realpath "${2:-$(dirname "$tool")/../plugins}")"
debian="$(realpath "${3:-/usr/lib/vst}")"
here="$(cd "$(dirname "$0")" && pwd)"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
cd "$home"
set -f # the arguments hold regular expressions, not wildcards
while read -r name arguments; do
  case "$name" in "" | "#"*) continue ;; esac
  out="$here/$name"
  rm -rf "$out"
  mkdir -p "$out"
  arguments="${arguments//\{fixtures\}/$fixtures}"
  arguments="${arguments//\{debian\}/$debian}"
  arguments="${arguments//\{data\}/$here}"
  arguments="${arguments//\{out\}/$out}"
  echo "$name" >&2
  # shellcheck disable=SC2086 # the arguments are split at spaces, as the test splits them
  "$tool" $arguments </dev/null >/dev/null
done <"$here/cases"
