#!/usr/bin/env bash
# Installs the Debian packages Oxlumen needs (only the missing ones) and builds it.
# Usage: scripts/setup.sh [BUILD_DIR]; OXL_SANITIZE=1 builds with AddressSanitizer and UBSan.
# OXL_ARCH=i386 builds the 32-bit program instead (default folder build-i386): it adds Debian's i386
# architecture and its libraries beside the 64-bit ones, and unpacks Debian's 32-bit plug-ins for the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${OXL_ARCH:-}
case "$arch" in
  "" | i386) ;;
  *) echo "OXL_ARCH: only i386 is known, not $arch" >&2; exit 2 ;;
esac
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools
  libbenchmark-dev g++-multilib
  clang-14 libfuzzer-14-dev
  dpf-plugins-vst amsynth zynaddsubfx-vst zam-plugins dragonfly-reverb-vst
  util-linux parallel sox chromium
  slurm-wlm munge
  fluidsynth fluid-soundfont-gm
  desktop-file-utils xvfb xauth imagemagick librsvg2-bin
  libsndfile1-dev libsamplerate0-dev libebur128-dev libfftw3-dev libaubio-dev libpng-dev
  libpagmo-dev libboost-serialization-dev libeigen3-dev libtbb-dev
)
# The 32-bit build's libraries, and what the unpacked plug-ins need to load: libxcursor1, libxrandr2 and
# libprojectm3 for DPF's, libgtk2.0-0 for amsynth, liblo7 and libmxml1 for ZynAddSubFX.
packages_i386=(
  qtbase5-dev qttools5-dev
  libsndfile1-dev libsamplerate0-dev libebur128-dev libfftw3-dev libaubio-dev libpng-dev
  libxcursor1 libxrandr2 libprojectm3 libgtk2.0-0 liblo7 libmxml1
)
# Debian's plug-ins that the 32-bit tests load; they cannot be installed beside the 64-bit packages.
plugins_i386=(dpf-plugins-vst amsynth zynaddsubfx-vst)

updated=0
if [ "$arch" = "i386" ]; then
  for p in "${packages_i386[@]}"; do packages+=("$p:i386"); done
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "Adding the i386 architecture"
    "${sudo[@]}" dpkg --add-architecture i386
    "${sudo[@]}" apt-get update
    updated=1
  fi
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  [ "$updated" = 1 ] || "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Unpacks each 32-bit plug-in package's VST 2 libraries into DIR, once per package version; a package that
# cannot be downloaded or whose libraries do not all resolve is left out, and its tests are skipped.
unpack_plugins_i386() {
  local dir=$1 p version stage deb unresolved
  mkdir -p "$dir"
  for p in "${plugins_i386[@]}"; do
    version=$(apt-cache show --no-all-versions "$p:i386" 2>/dev/null | sed -n 's/^Version: //p')
    if [ -z "$version" ]; then
      echo "warning: no $p:i386 in the package lists: its 32-bit tests are skipped" >&2
      continue
    fi
    [ -f "$dir/.$p" ] && [ "$(cat "$dir/.$p")" = "$version" ] && continue
    stage=$(mktemp -d)
    # apt drops its rights while downloading: the folder must be open to it.
    chmod 777 "$stage"
    if ! (cd "$stage" && apt-get download -q "$p:i386" >/dev/null); then
      echo "warning: $p:i386 could not be downloaded: its 32-bit tests are skipped" >&2
      rm -rf "$stage"
      continue
    fi
    deb=$(ls "$stage"/*.deb)
    dpkg-deb -x "$deb" "$stage/root"
    unresolved=$(find "$stage/root/usr/lib/vst" -name '*.so' -exec ldd {} \; | grep 'not found' | sort -u || true)
    if [ -n "$unresolved" ]; then
      echo "warning: $p:i386 needs libraries that are missing, its 32-bit tests are skipped:" >&2
      echo "$unresolved" >&2
    else
      cp -a "$stage/root/usr/lib/vst/." "$dir/"
      echo "$version" >"$dir/.$p"
    fi
    rm -rf "$stage"
  done
}

build=${1:-build}
[ "$arch" = "i386" ] && [ $# -eq 0 ] && build=build-i386
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ "${CI:-}" = "true" ] && options+=(-DOXL_WERROR=ON)
[ "${OXL_SANITIZE:-0}" = "1" ] && options+=(-DOXL_SANITIZE=ON -DOXL_BUILD_BENCH=OFF)
if [ "$arch" = "i386" ]; then
  options+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/i386-linux-gnu.cmake" -DOXL_BUILD_BENCH=OFF)
  unpack_plugins_i386 "$build/plugins-i386"
fi
# The browser tests' runner, puppeteer-core, at the version package-lock.json pins; it drives Debian's
# Chromium and downloads no browser. Debian's npm is installed only where the machine has none.
if ! command -v npm >/dev/null; then
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends npm
fi
if [ ! -f tests/browser/node_modules/.package-lock.json ] ||
  [ tests/browser/package-lock.json -nt tests/browser/node_modules/.package-lock.json ]; then
  (cd tests/browser && npm ci --no-audit --no-fund)
fi

cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
