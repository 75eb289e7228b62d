#!/usr/bin/env bash
# Every place that shows the version shows the one version of the build, in
# that place's own form: for VERSION 1.9.0,
#   vantor-resize --version        "vantor-resize 1.9.0"
#   About box (dialog 103)         "Vantor_resize_free  Version 1.9"
#   VERSIONINFO                    FILEVERSION and PRODUCTVERSION 1,9,0,0;
#                                  "FileVersion" and "ProductVersion" 1.9.0.0
#   manifest assemblyIdentity      version="1.9.0.0"
#   product page, manual           "Vantor_resize_free Version 1.9."
#
# usage: version_test.sh VERSION PAGES_DIR [PROGRAM.exe] -- CLI_COMMAND...
#   PAGES_DIR    where ProductPage.html and Manual.mht were made
#   PROGRAM.exe  the Windows program, whose resources are dumped (wrestool)
#   CLI_COMMAND  runs vantor-resize (with its emulator, if any)
set -uo pipefail
version=$1 pages=$2
shift 2
exe=
if [ "$1" != -- ]; then exe=$1; shift; fi
shift
cli=("$@")

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

IFS=. read -r major minor patch <<<"$version"
short=$major.$minor
[ "$patch" = 0 ] || short=$version
quad=$version.0

# Command line.
said=$("${cli[@]}" --version | tr -d '\r')
[ "$said" = "vantor-resize $version" ] || fail "--version says \"$said\""

# The pages, as the build made them.
for page in ProductPage.html Manual.mht; do
  grep -qF "Vantor_resize_free Version $short." "$pages/$page" \
    || fail "$page does not say \"Vantor_resize_free Version $short.\""
  if grep -oE 'Version [0-9]+(\.[0-9]+)+' "$pages/$page" | grep -vqxF "Version $short"; then
    fail "$page names another version: $(grep -oE 'Version [0-9.]+' "$pages/$page" | sort -u)"
  fi
done

if [ -n "$exe" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT

  # About box: the dialog template's texts are UTF-16.
  wrestool -x --raw --type=5 --name=103 "$exe" >"$scratch/about" 2>/dev/null
  strings -el "$scratch/about" | grep -qxF "Vantor_resize_free  Version $short" \
    || fail "the About box does not say \"Vantor_resize_free  Version $short\": $(strings -el "$scratch/about" | tr '\n' '|')"

  # VERSIONINFO: the fixed numbers after the 0xFEEF04BD signature, then the
  # strings.
  wrestool -x --raw --type=16 "$exe" >"$scratch/version" 2>/dev/null
  hex=$(od -An -tx1 -v "$scratch/version" | tr -d ' \n')
  rest=${hex#*bd04effe}
  if [ "$rest" = "$hex" ]; then
    fail "no VERSIONINFO in $exe"
  else
    word() {  # the n-th 32-bit little-endian word after the signature
      local w=${rest:$(($1 * 8)):8}
      echo $((16#${w:6:2}${w:4:2}${w:2:2}${w:0:2}))
    }
    numbers() {  # two words as a.b.c.d
      local ms ls
      ms=$(word "$1") ls=$(word "$2")
      echo "$((ms >> 16)).$((ms & 65535)).$((ls >> 16)).$((ls & 65535))"
    }
    [ "$(numbers 1 2)" = "$quad" ] || fail "FILEVERSION is $(numbers 1 2)"
    [ "$(numbers 3 4)" = "$quad" ] || fail "PRODUCTVERSION is $(numbers 3 4)"
  fi
  value_of() { strings -el "$scratch/version" | grep -A1 -xF "$1" | sed -n 2p; }
  for key in FileVersion ProductVersion; do
    [ "$(value_of "$key")" = "$quad" ] || fail "VERSIONINFO $key is \"$(value_of "$key")\""
  done
  for key in FileDescription LegalCopyright ProductName; do
    [ -n "$(value_of "$key")" ] || fail "VERSIONINFO has no $key"
  done

  # Manifest.
  wrestool -x --raw --type=24 "$exe" 2>/dev/null >"$scratch/manifest"
  grep -q "<assemblyIdentity [^>]*name=\"Vantor.ResizeFree\" version=\"$quad\"" "$scratch/manifest" \
    || fail "the manifest's assemblyIdentity is not version $quad: $(grep -o '<assemblyIdentity [^>]*>' "$scratch/manifest" | head -n1)"
fi

[ "$failures" = 0 ] && echo "version $version everywhere"
exit $((failures > 0))
