#!/usr/bin/env bash
# The manual's "Command line" chapter and `vantor-resize --help` name the
# same options: every option of --help is documented, and the chapter (its
# examples included) uses no option that --help does not know.
#
# usage: manual_options_test.sh MANUAL CLI_COMMAND...
set -uo pipefail
manual=$1
shift

# Long options (--name) and short ones (-x) standing alone.
option_names() {
  grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' \
    | sed -E 's/^[^-]*//' | grep -E -- '^(--[[:alpha:]][[:alnum:]-]+|-[[:alpha:]])$' | sort -u
}

help_text=$("$@" --help | tr -d '\r') || { echo "FAIL: --help failed" >&2; exit 1; }
chapter=$(sed -n '/<h2[^>]*>Command line<\/h2>/,/<h2/p' "$manual")
if [ -z "$chapter" ]; then
  echo "FAIL: $manual has no \"Command line\" chapter" >&2
  exit 1
fi

in_help=$(option_names <<<"$help_text")
in_manual=$(option_names <<<"$chapter")
missing=$(comm -23 <(echo "$in_help") <(echo "$in_manual"))
unknown=$(comm -13 <(echo "$in_help") <(echo "$in_manual"))
status=0
if [ -n "$missing" ]; then
  echo "FAIL: options of --help missing from the manual's Command line chapter:" $missing >&2
  status=1
fi
if [ -n "$unknown" ]; then
  echo "FAIL: options in the manual's Command line chapter that --help does not list:" $unknown >&2
  status=1
fi
[ "$status" = 0 ] && echo "manual and --help: $(echo $in_help | wc -w) options each"
exit $status
