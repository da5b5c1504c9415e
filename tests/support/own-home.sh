#!/bin/sh
# Runs one test in a home of its own, made fresh for the run and removed after it: the test reads and
# writes no user's settings (Qt's file dialog history, plug-ins' own configuration), and no run
# depends on an earlier one.
home=$(mktemp -d "${TMPDIR:-/tmp}/oxl-test-home.XXXXXX") || exit 1
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache"
export XDG_STATE_HOME="$home/.local/state"
export XDG_RUNTIME_DIR="$home"
# As in a user's home: plug-ins make their own folders inside these, not the folders themselves.
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" || exit 1
cd "$home" || exit 1
"$@"
status=$?
rm -rf "$home"
exit $status
