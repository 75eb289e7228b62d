#!/usr/bin/env bash
# Runs a Windows executable under Wine for the tests: a prefix kept inside
# the build folder, made once, and Wine's own messages silenced.
#
# usage: wine-run.sh PREFIX_DIR PROGRAM.exe [ARGS...]
set -euo pipefail
prefix=${1:?usage: wine-run.sh PREFIX_DIR PROGRAM.exe [ARGS...]}
shift
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    [ -f "$prefix/system.reg" ] || wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  ) 9>"$prefix.lock"
fi
exec wine "$@"
