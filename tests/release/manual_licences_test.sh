#!/usr/bin/env bash
# The manual's "Licences" chapter tells a user what the programs are made
# of: our own licence file, the notices file beside the program, the IJG
# acknowledgement, and every library that THIRD_PARTY_NOTICES.txt carries a
# notice for (by the short name in brackets of its section title, else by
# the title's first word), so a library that starts to be linked in cannot
# go unmentioned.
#
# usage: manual_licences_test.sh MANUAL NOTICES
set -uo pipefail
manual=$1 notices=$2

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The chapter's text without tags or line breaks, so that a name split over
# two lines of the page still counts.
chapter=$(sed -n '/<h2[^>]*>Licences<\/h2>/,/<h2>[^L]/p' "$manual" | sed -E 's/<[^>]+>//g' | tr '\n' ' ' | tr -s ' ')
if [ -z "$chapter" ]; then
  echo "FAIL: $manual has no \"Licences\" chapter" >&2
  exit 1
fi
mentions() { grep -qiF -- "$1" <<<"$chapter" || fail "the Licences chapter does not name $2 (\"$1\")"; }

mentions "LICENSE" "our licence file"
mentions "THIRD_PARTY_NOTICES.txt" "the notices file"
mentions "This software is based in part on the work of the Independent JPEG Group" \
  "the IJG acknowledgement"

# Section titles are the lines between two rules of '=' characters.
titles=$(awk 'prev ~ /^=+$/ && $0 !~ /^=+$/ && $0 != "" { print } { prev = $0 }' "$notices" | sed 's/:.*//' | sort -u)
[ -n "$titles" ] || fail "$notices has no sections"
while IFS= read -r title; do
  [ -n "$title" ] || continue
  if [[ $title =~ \(([^\)]+)\) ]]; then
    name=${BASH_REMATCH[1]}
  else
    name=${title%% *}
  fi
  mentions "$name" "a library of $(basename "$notices")"
done <<<"$titles"

[ "$failures" = 0 ] && echo "the Licences chapter names all of: $(tr '\n' ';' <<<"$titles")"
[ "$failures" = 0 ]
