#!/bin/bash
# End-to-end print tests: pages printed through Qt's PDF printer and through a CUPS PDF queue,
# measured with poppler's tools against the rectangle the printer was given.
#
#   print_tests.sh CASE PROBE PBM_BOX PCBPRINT
#
# PROBE prints an all-black picture through the command line's printers and reports the device
# values and the rectangle; PBM_BOX measures the black box of a rendered crop; PCBPRINT is the
# program (for `pcbprint print`). The queue cases need PCBPRINT_PDF_OUT and PCBPRINT_PDF_QUEUE
# (scripts/with-print-spooler.sh sets them). Exit status 77: skipped.

set -u

CASE=$1
PROBE=$2
PBM_BOX=$3
PCBPRINT=$4

SKIP=77
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pcbprint-print-test.XXXXXX") || exit 1
trap 'rm -rf "$WORK"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

skip() {
  echo "SKIP: $*"
  exit "$SKIP"
}

need_poppler() {
  for tool in pdfinfo pdfimages pdftoppm; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool missing (poppler-utils)"
  done
}

need_queue() {
  [ -n "${PCBPRINT_PDF_OUT:-}" ] && [ -n "${PCBPRINT_PDF_QUEUE:-}" ] ||
    skip "no PDF print queue (run through scripts/with-print-spooler.sh as root)"
  [ -d "$PCBPRINT_PDF_OUT" ] || skip "queue output folder $PCBPRINT_PDF_OUT missing"
}

# An 8 x 8 all-black 1-bit BMP (palette black, white; every bit 0).
write_black_bmp() {
  {
    printf 'BM\136\000\000\000\000\000\000\000\076\000\000\000'
    printf '\050\000\000\000\010\000\000\000\010\000\000\000\001\000\001\000'
    printf '\000\000\000\000\040\000\000\000\000\000\000\000\000\000\000\000'
    printf '\002\000\000\000\000\000\000\000'
    printf '\000\000\000\000\377\377\377\000'
    head -c 32 /dev/zero
  } >"$1"
}

# The rectangle as the printer must get it, from the device values (the same rule as the
# program: quotient first, truncated, halves rounded down). Prints "LEFT TOP RIGHT BOTTOM".
expected_rect() {  # HORZRES VERTRES LPX LPY BMPWIDTH BMPHEIGHT DPI
  awk -v hr="$1" -v vr="$2" -v lx="$3" -v ly="$4" -v bw="$5" -v bh="$6" -v dpi="$7" 'BEGIN {
    dw = (lx == dpi) ? bw : int(lx / dpi * bw)
    dh = (ly == dpi) ? bh : int(ly / dpi * bh)
    l = int(hr / 2) - int(dw / 2); t = int(vr / 2) - int(dh / 2)
    printf "%d %d %d %d\n", l, t, l + dw, t + dh
  }'
}

# Waits for the queue to have written a new PDF (not in the list $1) and prints its path.
wait_for_queue_pdf() {
  local before=$1 file
  for _ in $(seq 1 200); do
    for file in "$PCBPRINT_PDF_OUT"/*.pdf; do
      [ -f "$file" ] || continue
      grep -qxF "$file" "$before" && continue
      # Written in one go by the backend once the job has left the queue.
      if [ -z "$(lpstat -o "$PCBPRINT_PDF_QUEUE" 2>/dev/null)" ] && pdfinfo "$file" >/dev/null 2>&1
      then
        echo "$file"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

queue_files() {
  ls -1 "$PCBPRINT_PDF_OUT"/*.pdf 2>/dev/null >"$1" || : >"$1"
}

# Measures one printed page of an all-black picture of DOTS_W x DOTS_H dots at DPI, drawn as a
# BMPWIDTH x BMPHEIGHT image into RECT on a printable area of HORZRES x VERTRES device pixels at
# LPX x LPY, with no margins (both PDF printers here have none).
check_page() {  # PDF "HORZRES VERTRES LPX LPY" "L T R B" DOTS_W DOTS_H BMPWIDTH BMPHEIGHT DPI
  local pdf=$1 device=$2 rect=$3 dotsW=$4 dotsH=$5 bmpW=$6 bmpH=$7 dpi=$8
  local hr vr lx ly l t r b
  read -r hr vr lx ly <<<"$device"
  read -r l t r b <<<"$rect"

  local info pages size
  info=$(pdfinfo "$pdf") || fail "pdfinfo cannot read $pdf"
  pages=$(awk '/^Pages:/ {print $2}' <<<"$info")
  [ "$pages" = 1 ] || fail "$pages pages, not 1"
  size=$(awk '/^Page size:/ {print $3, $5}' <<<"$info")
  echo "page: $size pt; device $device; rect $rect"
  # The page is the printable area: its size in device pixels is HORZRES x VERTRES.
  awk -v s="$size" -v hr="$hr" -v vr="$vr" -v lx="$lx" -v ly="$ly" 'BEGIN {
    split(s, p, " "); w = p[1] * lx / 72; h = p[2] * ly / 72
    exit !(w - hr < 1 && hr - w < 1 && h - vr < 1 && vr - h < 1) }' ||
    fail "page $size pt is not the printable area $hr x $vr at $lx x $ly"

  # One image of the bitmap's own dots, kept 1-bit and not interpolated.
  local images
  images=$(pdfimages -list "$pdf" | awk 'NR > 2')
  echo "image: $images"
  [ "$(wc -l <<<"$images")" = 1 ] || fail "not exactly one image"
  read -r _ _ _ iw ih _ _ bpc _ interp _ _ xppi yppi _ <<<"$images"
  [ "$iw" = "$bmpW" ] && [ "$ih" = "$bmpH" ] || fail "image $iw x $ih, not $bmpW x $bmpH"
  [ "$bpc" = 1 ] || fail "image has $bpc bits per component"
  [ "$interp" = no ] || fail "image is interpolated"
  awk -v x="$xppi" -v y="$yppi" -v d="$dpi" 'BEGIN { exit !(x - d <= 1 && d - x <= 1 &&
    y - d <= 1 && d - y <= 1) }' || fail "image at $xppi x $yppi ppi, not $dpi"

  # The black box, rendered at twice the device resolution so that an edge between two device
  # pixels shows: it must lie within one device pixel of the rectangle.
  local x0=$((2 * l - 100)) y0=$((2 * t - 100)) cw=$((2 * (r - l) + 200)) ch=$((2 * (b - t) + 200))
  ((x0 < 0)) && x0=0
  ((y0 < 0)) && y0=0
  pdftoppm -mono -r $((2 * lx)) -rx $((2 * lx)) -ry $((2 * ly)) -x "$x0" -y "$y0" \
    -W "$cw" -H "$ch" -singlefile "$pdf" "$WORK/crop" || fail "pdftoppm failed"
  local box
  box=$("$PBM_BOX" "$WORK/crop.pbm") || fail "cannot measure the crop"
  echo "black box (half device pixels, crop at $x0,$y0): $box"
  read -r _ bl bt br bb _ black <<<"$box"
  [ "$bl" != none ] || fail "no black on the page"
  awk -v bl=$((bl + x0)) -v bt=$((bt + y0)) -v br=$((br + x0)) -v bb=$((bb + y0)) \
      -v l="$l" -v t="$t" -v r="$r" -v b="$b" -v dw="$dotsW" -v bw="$bmpW" \
      -v dh="$dotsH" -v bh="$bmpH" -v black="$black" -v lx="$lx" -v ly="$ly" -v dpi="$dpi" '
    function off(m, e) { d = m / 2 - e; return d < 0 ? -d : d }
    BEGIN {
      # The black dots end where the white pad columns begin; the rows fill the rectangle.
      er = l + (r - l) * dw / bw; eb = t + (b - t) * dh / bh
      printf "measured %.2f %.2f %.2f %.2f, expected %d %d %.2f %.2f (device pixels)\n",
        bl / 2, bt / 2, br / 2, bb / 2, l, t, er, eb
      printf "black area %.4f x %.4f in, the dots %.4f x %.4f in\n",
        (br - bl) / 2 / lx, (bb - bt) / 2 / ly, dw / dpi, dh / dpi
      bad = off(bl, l) > 1 || off(bt, t) > 1 || off(br, er) > 1 || off(bb, eb) > 1
      # Solid: no smoothing or dithering inside; only the two cut edges may be partly covered.
      if (black < (br - bl - 2) * (bb - bt - 2)) { print "black box is not solid"; bad = 1 }
      exit bad
    }' || fail "the black box is not where the rectangle puts it"
}

# Runs the probe; sets DEVICE and RECT from its report.
run_probe() {
  local out
  out=$("$PROBE" "$@" 2>"$WORK/probe.err") || fail "probe $*: $(cat "$WORK/probe.err")"
  grep -q "BMP Daten wurden an Drucker geschickt!" "$WORK/probe.err" || fail "no print message"
  DEVICE=$(awk '/^device / {print $2, $3, $4, $5}' <<<"$out")
  RECT=$(awk '/^rect / {print $2, $3, $4, $5}' <<<"$out")
  TURNED=$(awk '/^turned / {print $2, $3}' <<<"$out")
}

check_probe_rect() {  # BMPWIDTH BMPHEIGHT DPI
  local expected
  expected=$(expected_rect $DEVICE "$1" "$2" "$3")
  [ "$RECT" = "$expected" ] || fail "rect $RECT, expected $expected from device $DEVICE"
}

# The device of Qt's 1200 dpi printers on an A4 page without margins (595 x 842 pt).
A4_1200="9917 14033 1200 1200"

# A board of 9 x 12 inches does not fit on A4: 8128 x 10800 dots at 900 dpi as drawn.
TOO_LARGE_MESSAGE="Passt nicht aufs Papier: Bild 229,4 x 304,8 mm, bedruckbarer Bereich 209,9 x 297,0 mm. Nichts wurde gedruckt."

print_too_large() {  # extra arguments for pcbprint print
  write_black_bmp "$WORK/black.bmp"
  "$PCBPRINT" print "$WORK/black.bmp" --set Breite=9 --set Hoehe=12 --set LoopAnzahlE=1 "$@" \
    >"$WORK/out" 2>"$WORK/err"
  status=$?
  [ "$status" = 1 ] || fail "exit status $status: $(cat "$WORK/err")"
  grep -qxF "$TOO_LARGE_MESSAGE" "$WORK/err" || fail "message: $(cat "$WORK/err")"
  ! grep -q "geschickt" "$WORK/err" || fail "reported as sent: $(cat "$WORK/err")"
}

# Prints the calibration page into a PDF file and finds the frame's outer edges on the page:
# WIDTH_MM x HEIGHT_MM at 900 dpi, centred on the A4 page as the rectangle puts it.
check_calibration_pdf() {  # WIDTH_MM HEIGHT_MM [pcbprint arguments]
  local widthMm=$1 heightMm=$2
  shift 2
  "$PCBPRINT" calibrate --pdf "$WORK/calib.pdf" "$@" 2>"$WORK/err" ||
    fail "pcbprint calibrate: $(cat "$WORK/err")"
  grep -qx "Kalibrierseite wurde an Drucker geschickt!" "$WORK/err" || fail "$(cat "$WORK/err")"
  local images dotsW dotsH bmpW iw ih bpc xppi
  # The frame's dots by the target-size rule: float inches times 900, truncated.
  read -r dotsW dotsH <<<"$(awk -v w="$widthMm" -v h="$heightMm" 'BEGIN {
    printf "%d %d\n", int(w / 25.4 * 900), int(h / 25.4 * 900) }')"
  bmpW=$(( (dotsW + 63) / 64 * 64 ))
  images=$(pdfimages -list "$WORK/calib.pdf" | awk 'NR > 2')
  read -r _ _ _ iw ih _ _ bpc _ _ _ _ xppi _ <<<"$images"
  echo "image: $images"
  [ "$iw" = "$bmpW" ] && [ "$ih" = "$dotsH" ] || fail "image $iw x $ih, not $bmpW x $dotsH"
  [ "$bpc" = 1 ] || fail "image has $bpc bits per component"
  [ "$xppi" = 900 ] || fail "image at $xppi ppi"
  local rect l t r b
  rect=$(expected_rect $A4_1200 "$bmpW" "$dotsH" 900)
  read -r l t r b <<<"$rect"
  pdftoppm -mono -r 1200 -singlefile "$WORK/calib.pdf" "$WORK/calib" || fail "pdftoppm failed"
  local box bl bt br bb
  box=$("$PBM_BOX" "$WORK/calib.pbm") || fail "cannot measure the page"
  echo "black box: $box; rect $rect"
  read -r _ bl bt br bb _ <<<"$box"
  awk -v bl="$bl" -v bt="$bt" -v br="$br" -v bb="$bb" -v l="$l" -v t="$t" -v r="$r" -v b="$b" \
      -v dw="$dotsW" -v bw="$bmpW" -v wmm="$widthMm" -v hmm="$heightMm" '
    function off(m, e) { d = m - e; return d < 0 ? -d : d }
    BEGIN {
      er = l + (r - l) * dw / bw
      printf "frame outside %.3f x %.3f mm, printed for %.3f x %.3f mm\n",
        (br - bl) / 1200 * 25.4, (bb - bt) / 1200 * 25.4, wmm, hmm
      # Rendered at the device resolution, an edge inside a device pixel may colour the pixels
      # on both sides: within two device pixels of the rectangle, and the frame within a dot
      # and two device pixels of its length.
      bad = off(bl, l) > 2 || off(bt, t) > 2 || off(br, er) > 2 || off(bb, b) > 2
      bad = bad || off((br - bl) / 1200 * 25.4, wmm) > 25.4 / 900 + 2 * 25.4 / 1200
      bad = bad || off((bb - bt) / 1200 * 25.4, hmm) > 25.4 / 900 + 2 * 25.4 / 1200
      exit bad
    }' || fail "the frame is not where the factors put it"
}

case "$CASE" in
  probe_pdf_file)
    need_poppler
    run_probe 2744 2844 900 --pdf "$WORK/board.pdf"
    [ "$DEVICE" = "$A4_1200" ] || fail "device $DEVICE, not the A4 page $A4_1200"
    check_probe_rect 2752 2844 900
    [ "$RECT" = "3124 5120 6793 8912" ] || fail "rect $RECT"
    check_page "$WORK/board.pdf" "$DEVICE" "$RECT" 2744 2844 2752 2844 900
    ;;
  probe_pdf_file_turned)
    need_poppler
    # 3000 x 2000 dots is printed turned: 2000 wide (bmpWidth 2048), 3000 high.
    run_probe 3000 2000 600 --pdf "$WORK/turned.pdf"
    [ "$TURNED" = "2000 3000" ] || fail "not turned: $TURNED"
    check_probe_rect 2048 3000 600
    check_page "$WORK/turned.pdf" "$DEVICE" "$RECT" 2000 3000 2048 3000 600
    ;;
  probe_pdf_queue)
    need_poppler
    need_queue
    queue_files "$WORK/before"
    run_probe 2744 2844 900
    check_probe_rect 2752 2844 900
    pdf=$(wait_for_queue_pdf "$WORK/before") || fail "the queue wrote no PDF"
    echo "queue wrote $pdf"
    check_page "$pdf" "$DEVICE" "$RECT" 2744 2844 2752 2844 900
    ;;
  probe_named_queue_turned)
    need_poppler
    need_queue
    queue_files "$WORK/before"
    run_probe 3000 2000 600 --printer "$PCBPRINT_PDF_QUEUE"
    [ "$TURNED" = "2000 3000" ] || fail "not turned: $TURNED"
    check_probe_rect 2048 3000 600
    pdf=$(wait_for_queue_pdf "$WORK/before") || fail "the queue wrote no PDF"
    check_page "$pdf" "$DEVICE" "$RECT" 2000 3000 2048 3000 600
    ;;
  probe_unknown_queue)
    out=$("$PROBE" 64 64 600 --printer pcbprint-no-such-queue 2>&1)
    status=$?
    [ "$status" = 1 ] || fail "exit status $status"
    grep -qx "Drucker nicht geöffnet" <<<"$out" || fail "message: $out"
    ! grep -q "print dialog" <<<"$out" || fail "the print dialog was shown"
    ;;
  pcbprint_pdf_file)
    need_poppler
    write_black_bmp "$WORK/black.bmp"
    "$PCBPRINT" print "$WORK/black.bmp" --pdf "$WORK/board.pdf" 2>"$WORK/err" ||
      fail "pcbprint print: $(cat "$WORK/err")"
    grep -qx "BMP Daten wurden an Drucker geschickt!" "$WORK/err" || fail "$(cat "$WORK/err")"
    # The default board: 3.05 x 3.16 inches at 900 dpi is 2744 x 2844 dots.
    check_page "$WORK/board.pdf" "$A4_1200" "3124 5120 6793 8912" 2744 2844 2752 2844 900
    ;;
  pcbprint_pdf_queue)
    need_poppler
    need_queue
    write_black_bmp "$WORK/black.bmp"
    queue_files "$WORK/before"
    "$PCBPRINT" print "$WORK/black.bmp" 2>"$WORK/err" || fail "pcbprint print: $(cat "$WORK/err")"
    grep -qx "BMP Daten wurden an Drucker geschickt!" "$WORK/err" || fail "$(cat "$WORK/err")"
    pdf=$(wait_for_queue_pdf "$WORK/before") || fail "the queue wrote no PDF"
    check_page "$pdf" "$A4_1200" "3124 5120 6793 8912" 2744 2844 2752 2844 900
    ;;
  pcbprint_pdf_too_large)
    print_too_large --pdf "$WORK/large.pdf"
    [ ! -s "$WORK/large.pdf" ] || fail "a PDF was written"
    ;;
  pcbprint_queue_too_large)
    need_queue
    queue_files "$WORK/before"
    print_too_large
    # A job would have reached the backend within a second or so.
    sleep 2
    queue_files "$WORK/after"
    cmp -s "$WORK/before" "$WORK/after" || fail "the queue wrote a PDF"
    [ -z "$(lpstat -o "$PCBPRINT_PDF_QUEUE" 2>/dev/null)" ] || fail "a job is waiting"
    ;;
  calibrate_pdf_plain)
    need_poppler
    check_calibration_pdf 180 250 --set Dreh90Grad=0
    ;;
  calibrate_pdf_factors_turned)
    need_poppler
    # Turned onto the page: HoKorrekturT acts along its width, BrKorrekturT along its height.
    check_calibration_pdf 176.4 255 --set BrKorrekturT=1.02 --set HoKorrekturT=0.98
    ;;
  pcbprint_no_default_printer)
    write_black_bmp "$WORK/black.bmp"
    mkdir -p "$WORK/home"
    # A scheduler that is not there and no default of the user's own: no default printer.
    env -u PRINTER -u LPDEST HOME="$WORK/home" CUPS_SERVER="$WORK/no-scheduler.sock" \
      "$PCBPRINT" print "$WORK/black.bmp" >"$WORK/out" 2>"$WORK/err"
    status=$?
    [ "$status" = 1 ] || fail "exit status $status: $(cat "$WORK/err")"
    grep -qx "Drucker nicht geöffnet" "$WORK/err" || fail "message: $(cat "$WORK/err")"
    ;;
  *)
    fail "unknown case $CASE"
    ;;
esac
echo "ok: $CASE"
