#!/usr/bin/env bash
# Makes `apt-get source` work: adds a deb-src entry derived from the machine's
# own Debian sources (same archive, suites and keys), without naming any
# archive address here.
set -euo pipefail

if apt-get source --download-only --simulate libjpeg-turbo >/dev/null 2>&1 \
   || grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ \
   || grep -qs '^deb-src' /etc/apt/sources.list; then
  exit 0
fi

sudo=""
[ "$(id -u)" = 0 ] || sudo=sudo
made=0
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  grep -q '^Types:.*\bdeb\b' "$f" || continue
  out="/etc/apt/sources.list.d/vantor-src-$(basename "$f")"
  sed 's/^Types:.*/Types: deb-src/' "$f" | $sudo tee "$out" >/dev/null
  made=1
done
if [ "$made" = 0 ] && [ -f /etc/apt/sources.list ]; then
  grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
    | $sudo tee /etc/apt/sources.list.d/vantor-src.list >/dev/null
fi
$sudo apt-get update -qq
