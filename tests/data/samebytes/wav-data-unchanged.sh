#!/usr/bin/env bash
# Shows that the reference WAVs differ from those of an earlier commit in their header alone: for each
# WAV there, the bytes of its data chunk are compared with the same file's at REV.
# Usage: wav-data-unchanged.sh REV (run from anywhere in the repository).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 REV" >&2; exit 2; }
rev=$1
here="$(cd "$(dirname "$0")" && pwd)"
top="$(git -C "$here" rev-parse --show-toplevel)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The samples of a WAV: what follows the data chunk's id and size.
samples() {
  local at
  at=$(grep -obUaP 'data' "$1" | head -n1 | cut -d: -f1)
  tail -c +$((at + 9)) "$1"
}
status=0
while IFS= read -r wav; do
  relative="${wav#"$top"/}"
  git -C "$top" show "$rev:$relative" >"$scratch/old.wav" 2>/dev/null || { echo "new: $relative"; continue; }
  if cmp -s <(samples "$scratch/old.wav") <(samples "$wav"); then
    echo "same samples: $relative"
  else
    echo "samples differ: $relative"
    status=1
  fi
done < <(find "$here" -name '*.wav' | sort)
exit $status
