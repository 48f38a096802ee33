#!/usr/bin/env bash
# Validates a data file the way the desktop reads it; any remark counts as a failure.
# Exit status 77: skipped (validator missing).
#   validate-data.sh desktop|metainfo FILE
set -uo pipefail
kind=$1
file=$2
case "$kind" in
  desktop) tool=desktop-file-validate package=desktop-file-utils run=(desktop-file-validate "$file") ;;
  metainfo) tool=appstreamcli package=appstream run=(appstreamcli validate --no-net --pedantic --no-color "$file") ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac
command -v "$tool" >/dev/null || { echo "SKIP: $tool missing ($package)"; exit 77; }
out=$("${run[@]}" 2>&1)
status=$?
echo "$out"
# desktop-file-validate says nothing when all is well; appstreamcli only its success line.
remarks=$(grep -v -e '^✔ Validation was successful' -e '^$' <<<"$out")
[ "$status" = 0 ] && [ -z "$remarks" ] || { echo "FAIL: $file"; exit 1; }
