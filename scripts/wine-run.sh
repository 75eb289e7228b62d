#!/usr/bin/env bash
# Runs a Windows executable under Wine for the tests: a prefix kept inside
# the build folder, made once, and Wine's own messages silenced.
#
# With --desktop the prefix runs every program inside a virtual desktop,
# where Wine itself draws the windows' title bars and frames as Windows does,
# with Wine's own fonts (Debian's fonts-wine) installed in the prefix: the
# screenshot tests run this way, so that their pictures show whole windows
# without a window manager.
#
# usage: wine-run.sh [--desktop] PREFIX_DIR PROGRAM.exe [ARGS...]
set -euo pipefail
desktop=0
if [ "${1:-}" = --desktop ]; then
  desktop=1
  shift
fi
prefix=${1:?usage: wine-run.sh [--desktop] PREFIX_DIR PROGRAM.exe [ARGS...]}
shift
export WINEPREFIX=$prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

use_virtual_desktop() {
  local settings
  settings=$(mktemp --suffix=.reg)
  printf '%s\r\n' 'REGEDIT4' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Explorer]' '"Desktop"="Default"' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Explorer\Desktops]' '"Default"="1024x768"' >"$settings"
  wine regedit "$settings" >/dev/null 2>&1 || true
  rm -f "$settings"
  cp /usr/share/wine/fonts/*.ttf "$prefix/drive_c/windows/Fonts/"
}

if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      wineboot -i >/dev/null 2>&1 || true
      [ "$desktop" = 0 ] || use_virtual_desktop
    fi
    wineserver -w || true
  ) 9>"$prefix.lock"
fi
# Wine's server ends a moment after its last program, and a program that
# starts in that moment fails to connect ("recvmsg: Connection reset by
# peer"). Tests start one program after another, so the server is kept for
# 30 seconds after the last one; when one is running already this does
# nothing.
wineserver -p30 </dev/null >/dev/null 2>&1 || true
exec wine "$@"
