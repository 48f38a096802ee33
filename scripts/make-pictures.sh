#!/usr/bin/env bash
# Makes the README's pictures from the shared board, so that they can be made again whenever
# the window or a result changes:
#   docs/pictures/main-window.png   the main window after start
#   docs/pictures/changes.png       the changes picture of a default conversion (and a detail)
#   docs/pictures/calibration.png   the calibration page
#   docs/pictures/check.png         the width check's report
#   docs/pictures/preview-check.png the preview with the places too thin to etch marked
# Parts whose command the program does not have yet are skipped, with a note.
#   make-pictures.sh [BUILD_DIR]    (default: build/, built here with the window if needed)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
board=${PCBPRINT_BOARD:-$top/../shared/testdata/artwork/interf_u_F_Cu_1200dpi_1bit.bmp}
[ -f "$board" ] || board=/work/shared/testdata/artwork/interf_u_F_Cu_1200dpi_1bit.bmp
pictures=$top/docs/pictures
export QT_QPA_PLATFORM=offscreen

[ -f "$board" ] || { echo "make-pictures.sh: the shared board is missing (PCBPRINT_BOARD=FILE)" >&2; exit 1; }
bash "$top/scripts/install-deps.sh" pictures
if [ ! -x "$build/src/pcbprint" ] || [ ! -x "$build/src/qt/pcbprint_screenshot" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPCBPRINT_WITH_QT=ON >/dev/null
fi
cmake --build "$build" --target pcbprint pcbprint_screenshot -j4 >/dev/null
pcbprint=$build/src/pcbprint
help=$("$pcbprint" --help)
has() { grep -qE -- "$1" <<<"$help"; }
skip() { echo "skipped: $1"; }
work=$(mktemp -d "${TMPDIR:-/tmp}/pcbprint-pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$pictures"

# At most WIDTH dots wide, for the page; the pictures keep their colours.
shrink() {  # IN.png OUT.png WIDTH
  pngtopnm "$1" | pamscale -xyfit "$3" "$3" | pnmtopng -compression 9 >"$2"
}

"$build/src/qt/pcbprint_screenshot" "$pictures/main-window.png"
echo "made: main-window.png"

if has '--changes'; then
  "$pcbprint" convert "$board" "$work/result.bmp" --changes "$work/changes.png" --yes
  shrink "$work/changes.png" "$pictures/changes.png" 800
  # A detail at the result's own dots, where single removed and added dots show.
  read -r w h < <(pngtopnm "$work/changes.png" | pamfile | sed -n 's/.* \([0-9]\+\) by \([0-9]\+\) .*/\1 \2/p')
  pngtopnm "$work/changes.png" | pamcut -left $((w / 2 - 300)) -top $((h / 2 - 200)) -width 600 -height 400 |
    pnmtopng -compression 9 >"$pictures/changes-detail.png"
  echo "made: changes.png, changes-detail.png"
else
  skip "changes picture (pcbprint convert has no --changes yet)"
fi

if has '^  pcbprint calibrate'; then
  "$pcbprint" calibrate --pdf "$work/calibration.pdf"
  pdftoppm -png -r 60 -singlefile "$work/calibration.pdf" "$work/calibration"
  cp "$work/calibration.png" "$pictures/calibration.png"
  echo "made: calibration.png"
else
  skip "calibration page (no pcbprint calibrate yet)"
fi

if has '^  pcbprint check'; then
  # The report is text; it is set as a picture in the terminal's font.
  "$pcbprint" check "$board" >"$work/check.txt" && status=0 || status=$?
  [ "$status" -le 3 ] || { echo "pcbprint check failed ($status)" >&2; exit 1; }
  { echo "\$ pcbprint check board.bmp"; cat "$work/check.txt"; } >"$work/check-shown.txt"
  pango-view --font="DejaVu Sans Mono 11" --margin=12 --background=white -q \
    --output="$pictures/check.png" "$work/check-shown.txt"
  echo "made: check.png"
else
  skip "width check (no pcbprint check yet)"
fi

# The preview with its marks, centred on the narrowest place of its list.
"$build/src/qt/pcbprint_screenshot" "$pictures/preview-check.png" "$board" 0
echo "made: preview-check.png"
