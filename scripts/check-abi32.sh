#!/usr/bin/env bash
# Compiles the VST 2 layer's layout checks for a 32-bit processor (4-byte pointers); the static_asserts in
# host/Vst2Abi.h fail the build when an offset is wrong. Exits non-zero on any failure.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
probe="$(mktemp --suffix=.cpp)"
trap 'rm -f "$probe"' EXIT
cat >"$probe" <<'CPP'
#include "host/Vst2Abi.h"
static_assert(sizeof(void*) == 4, "this check is built for 4-byte pointers");
static_assert(offsetof(vst2::AEffect, dispatcher) == 4, "dispatcher");
static_assert(offsetof(vst2::AEffect, setParameter) == 12, "setParameter");
static_assert(offsetof(vst2::AEffect, numPrograms) == 20, "numPrograms");
static_assert(offsetof(vst2::AEffect, getParameter) == 16, "getParameter");
static_assert(offsetof(vst2::AEffect, numParams) == 24, "numParams");
static_assert(offsetof(vst2::AEffect, numInputs) == 28, "numInputs");
static_assert(offsetof(vst2::AEffect, numOutputs) == 32, "numOutputs");
static_assert(offsetof(vst2::AEffect, flags) == 36, "flags");
static_assert(offsetof(vst2::AEffect, uniqueID) == 72, "uniqueID");
static_assert(offsetof(vst2::AEffect, processReplacing) == 80, "processReplacing");
static_assert(offsetof(vst2::Events, reserved) == 4, "events reserved");
static_assert(offsetof(vst2::Events, events) == 8, "events pointers");
CPP
g++ -m32 -std=c++17 -Wall -Wextra -Wpedantic -Werror -fsyntax-only -I"$here" "$probe"
echo "32-bit VST 2 layout: ok"
