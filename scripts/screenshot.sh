#!/usr/bin/env bash
# Photographs the real window under Xvfb, in English and in French, for the README (docs/*.png).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh" "$here/build"
plugin=${1:-/usr/lib/vst/MVerb-vst.so}
shoot() {
  local lang=$1 out=$2
  xvfb-run -a -s "-screen 0 900x560x24" bash -c '
    "$0" ":/translations/oxl_$1.qm" "$2" > "$3.ready" &
    pid=$!
    for _ in $(seq 100); do grep -q ready "$3.ready" 2>/dev/null && break; sleep 0.1; done
    import -window root -crop 700x500+0+0 +repage "$3"
    kill $pid
    rm -f "$3.ready"' "$here/build/tests/screenshot_window" "$lang" "$plugin" "$out"
}
mkdir -p "$here/docs"
shoot en "$here/docs/screenshot-en.png"
shoot fr "$here/docs/screenshot-fr.png"
echo "wrote docs/screenshot-en.png docs/screenshot-fr.png"
