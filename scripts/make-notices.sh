#!/usr/bin/env bash
# Writes THIRD_PARTY_NOTICES.txt: the licences and copyright notices of the
# libraries compiled into the programs, copied at build time from the
# copyright files of the Debian packages the libraries come from (and, for
# the Windows build of libjpeg-turbo, from the source package it was built
# from), never retyped. The file is rewritten only when its text changes.
#
# usage: make-notices.sh OUTPUT SOURCE_DIR --native JPEG_LIBRARY
#        make-notices.sh OUTPUT SOURCE_DIR --windows JPEG_SOURCE_TREE
#   SOURCE_DIR  the project's sources: a library named in the table at the
#               end gets its notice when a source file includes its header
#   --native    the native build, linked with this JPEG library file
#   --windows   the MinGW-w64 build: libjpeg-turbo from the source tree it
#               was built from, plus the MinGW-w64 runtime, winpthreads and
#               the GCC runtime, linked in statically
set -euo pipefail

usage="usage: make-notices.sh OUTPUT SOURCE_DIR --native JPEG_LIBRARY | --windows JPEG_SOURCE_TREE"
out=${1:?$usage}
sources=${2:?$usage}
jpeg_lib= jpeg_tree=
case "${3:-}" in
  --native) jpeg_lib=${4:?$usage} ;;
  --windows) jpeg_tree=${4:?$usage} ;;
  *) echo "$usage" >&2; exit 2 ;;
esac

fail() { echo "make-notices.sh: $*" >&2; exit 1; }

# The copyright file of the Debian package that installed a file.
copyright_of() {
  local package
  package=$(dpkg-query -S "$1" 2>/dev/null | head -n1 | cut -d: -f1) \
    || fail "no Debian package owns $1"
  [ -n "$package" ] || fail "no Debian package owns $1"
  local file=/usr/share/doc/$package/copyright
  [ -s "$file" ] || fail "$package has no copyright file at $file"
  echo "$file"
}

# Whether any of the project's own sources includes a header matching the
# pattern (a grep -E pattern on the #include line).
sources_include() {
  grep -rEqs --include='*.cpp' --include='*.h' --include='*.inc' \
    "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]$1" \
    "$sources"/options "$sources"/effects "$sources"/pipeline "$sources"/batch \
    "$sources"/platform "$sources"/cli "$sources"/ui
}

rule='================================================================================'
section() {  # title, then the text on standard input
  printf '\n%s\n%s\n%s\n\n' "$rule" "$1" "$rule"
  cat
}

write_notices() {
  cat <<'EOF'
THIRD-PARTY SOFTWARE NOTICES

Vantor_resize_free is made with the software listed below. Each section
reproduces that software's licence and copyright notices as its Debian
package (and, where said, its source package) ships them.

This software is based in part on the work of the Independent JPEG Group.
EOF

  if [ -n "$jpeg_tree" ]; then
    [ -s "$jpeg_tree/LICENSE.md" ] || fail "no LICENSE.md in $jpeg_tree"
    [ -s "$jpeg_tree/README.ijg" ] || fail "no README.ijg in $jpeg_tree"
    [ -s "$jpeg_tree/debian/copyright" ] || fail "no debian/copyright in $jpeg_tree"
    section "libjpeg-turbo: LICENSE.md of the source package" <"$jpeg_tree/LICENSE.md"
    sed -n '/^LEGAL ISSUES$/,/^REFERENCES$/{/^REFERENCES$/d;p}' "$jpeg_tree/README.ijg" \
      | section "libjpeg-turbo: the IJG licence (LEGAL ISSUES of README.ijg)"
    section "libjpeg-turbo: debian/copyright of the source package" <"$jpeg_tree/debian/copyright"
  else
    section "libjpeg-turbo: copyright file of its Debian package" <"$(copyright_of "$jpeg_lib")"
  fi

  if [ -n "$jpeg_tree" ]; then
    local mingw_lib=/usr/x86_64-w64-mingw32/lib/libwinpthread.a
    section "MinGW-w64 runtime and winpthreads: copyright file of its Debian package" \
      <"$(copyright_of "$mingw_lib")"
    local gcc_lib
    gcc_lib=$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++.a)
    [ -f "$gcc_lib" ] || fail "the MinGW-w64 libstdc++.a was not found"
    {
      echo "The GCC runtime libraries (libgcc, libstdc++) are linked in under the"
      echo "GNU General Public License version 3 with the GCC Runtime Library"
      echo "Exception, from the copyright file of their Debian package:"
      echo
      sed -n '/^GCC RUNTIME LIBRARY EXCEPTION$/,/requirements of the license of GCC\./p' \
        "$(copyright_of "$gcc_lib")"
    } | section "GCC runtime libraries"
  fi

  # Libraries compiled in only when the sources use them: include pattern,
  # a header the package installs, title.
  while IFS='|' read -r pattern header title; do
    sources_include "$pattern" || continue
    section "$title: copyright file of its Debian package" <"$(copyright_of "$header")"
  done <<'EOF'
nlohmann/|/usr/include/nlohmann/json.hpp|JSON for Modern C++ (nlohmann-json)
(stb/)?stb_|/usr/include/stb/stb_image.h|stb
EOF
}

tmp=$(mktemp "$out.XXXXXX")
trap 'rm -f "$tmp"' EXIT
write_notices >"$tmp"
if cmp -s "$tmp" "$out"; then
  exit 0
fi
mv "$tmp" "$out"
trap - EXIT
