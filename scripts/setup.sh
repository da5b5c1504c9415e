#!/usr/bin/env bash
# Installs the Debian packages Oxlumen needs (only the missing ones) and builds it.
# Usage: scripts/setup.sh [BUILD_DIR]; OXL_SANITIZE=1 builds with AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools
  libbenchmark-dev g++-multilib
  clang-14 libfuzzer-14-dev
  dpf-plugins-vst amsynth zynaddsubfx-vst
  util-linux parallel
  desktop-file-utils xvfb xauth imagemagick librsvg2-bin
  libsndfile1-dev libebur128-dev libfftw3-dev libaubio-dev libpng-dev
  libpagmo-dev libboost-serialization-dev libeigen3-dev libtbb-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

build=${1:-build}
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ "${CI:-}" = "true" ] && options+=(-DOXL_WERROR=ON)
[ "${OXL_SANITIZE:-0}" = "1" ] && options+=(-DOXL_SANITIZE=ON -DOXL_BUILD_BENCH=OFF)
cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
