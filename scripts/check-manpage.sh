#!/usr/bin/env bash
# Checks the generated man page against the program: man reads it without a warning, it has
# the German sections, its synopsis names every command of --help and the page names every
# option. Exit status 77: skipped (man missing).
#   check-manpage.sh MANPAGE PROGRAM
set -euo pipefail
page=$1
program=$2
command -v man >/dev/null || { echo "SKIP: man missing (man-db)"; exit 77; }
status=0

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "FAIL: man warns: $warnings"
  status=1
fi

# The page's text without roff's font changes and escaped hyphens.
plain=$(sed -e 's/\\f[BIRP]//g' -e 's/\\[,/]//g' -e 's/\\-/-/g' "$page")
for section in BEZEICHNUNG ÜBERSICHT BESCHREIBUNG OPTIONEN RÜCKGABEWERT; do
  grep -qx "\.SH $section" <<<"$plain" || { echo "FAIL: no section $section"; status=1; }
done

synopsis=$(awk '/^\.SH / { inside = ($2 == "ÜBERSICHT"); next } inside' <<<"$plain" |
           grep -v '^\.br$' | paste -sd' ')
help=$("$program" --help)
while read -r command; do
  grep -qF "pcbprint $command" <<<"${synopsis//.B /}" ||
    { echo "FAIL: the synopsis lacks \"pcbprint $command\""; status=1; }
done < <(sed -n 's/^  pcbprint \([^ ]\+\).*/\1/p' <<<"$help")
while read -r option; do
  grep -qF -- "$option" <<<"$plain" || { echo "FAIL: the page lacks $option"; status=1; }
done < <(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)

[ "$status" = 0 ] && echo "ok: $page"
exit "$status"
