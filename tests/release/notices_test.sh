#!/usr/bin/env bash
# THIRD_PARTY_NOTICES.txt carries what the libraries linked in require:
# libjpeg-turbo's IJG licence with its acknowledgement, its BSD-style
# licence and the zlib licence of its SIMD code; in the Windows build also
# the MinGW-w64 runtime, winpthreads and the GCC runtime exception. A
# library that the sources start to include (nlohmann-json, stb) gets its
# notice, and one they do not include gets none.
#
# usage: notices_test.sh NOTICES SCRATCH native|windows [SOURCE_DIR JPEG_LIBRARY]
#   with SOURCE_DIR and JPEG_LIBRARY, make-notices.sh is also run on small
#   source trees made here
set -uo pipefail
notices=$1 scratch=$2 kind=$3
source_dir=${4:-} jpeg_library=${5:-}

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
holds() {  # file, fixed text, what it is
  grep -qF -- "$2" "$1" || fail "$(basename "$1") lacks $3 (\"$2\")"
}

holds "$notices" "This software is based in part on the work of the Independent JPEG Group" \
  "the IJG acknowledgement"
holds "$notices" "In legalese" "the IJG licence"
holds "$notices" "Redistribution and use in source and binary forms" "the BSD-style licence"
holds "$notices" "This software is provided 'as-is'" "the zlib licence of the SIMD code"
if [ "$kind" = windows ]; then
  holds "$notices" "mingw-w64" "the MinGW-w64 runtime"
  holds "$notices" "winpthreads" "winpthreads"
  holds "$notices" "GCC RUNTIME LIBRARY EXCEPTION" "the GCC runtime exception"
fi

if [ -n "$source_dir" ]; then
  rm -rf "$scratch"
  for tree in none json stb; do
    mkdir -p "$scratch/$tree"/{options,effects,pipeline,batch,platform,cli,ui}
    echo '#include "options/output_options.h"' >"$scratch/$tree/cli/main.cpp"
  done
  echo '#include <nlohmann/json.hpp>' >"$scratch/json/cli/report_json.cpp"
  echo '  #  include "stb/stb_image_write.h"' >"$scratch/stb/pipeline/writer.h"
  for tree in none json stb; do
    bash "$source_dir/scripts/make-notices.sh" "$scratch/$tree.txt" "$scratch/$tree" \
      --native "$jpeg_library" || fail "make-notices.sh failed on the $tree tree"
  done
  holds "$scratch/json.txt" "nlohmann-json" "the nlohmann-json notice when it is included"
  holds "$scratch/stb.txt" "stb:" "the stb notice when it is included"
  for tree in none stb; do
    grep -q nlohmann "$scratch/$tree.txt" && fail "$tree tree got the nlohmann-json notice"
  done
  grep -q '^stb:' "$scratch/none.txt" && fail "the tree without stb got its notice"
fi

[ "$failures" = 0 ] && echo "notices: ok"
exit $((failures > 0))
