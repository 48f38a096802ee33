#!/usr/bin/env bash
# Writes the German man page pcbprint(1) from the program's own --help and --version, so that
# the page names every command and option the program has.
#   make-manpage.sh PROGRAM OUTPUT
set -euo pipefail
program=$(realpath "$1")
output=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pcbprint-man.XXXXXX")
trap 'rm -rf "$work"' EXIT

# help2man takes its German headings from the de_DE.UTF-8 locale; a locale of our own keeps the
# build independent of the locales configured on the machine.
localedef -i de_DE -f UTF-8 "$work/de_DE.UTF-8" >/dev/null 2>&1 || [ -d "$work/de_DE.UTF-8" ] || {
  echo "make-manpage.sh: localedef cannot build de_DE.UTF-8 (package locales missing?)" >&2
  exit 1
}

# help2man runs this stand-in, which hands the help text over in the shape help2man reads.
cat >"$work/pcbprint" <<WRAPPER
#!/usr/bin/env bash
set -euo pipefail
if [ "\${1:-}" = --help ]; then
  "$program" --help | awk -f "$here/help-to-man.awk"
else
  exec "$program" "\$@"
fi
WRAPPER
chmod +x "$work/pcbprint"

LC_ALL=C.UTF-8 LOCPATH="$work" help2man --locale=de_DE.UTF-8 --no-info --section=1 \
  --include="$here/pcbprint.h2m" \
  --output="$output" "$work/pcbprint"
# A usage line without arguments leaves an empty line, which roff would print as a gap.
sed -i '/^$/d' "$output"
