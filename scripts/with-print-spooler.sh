#!/bin/sh
# Runs a command with a CUPS scheduler whose default queue writes PDF files, then stops the
# scheduler again, on every path.
#
#   scripts/with-print-spooler.sh COMMAND [ARG]...
#
# For the command it exports:
#   PCBPRINT_PDF_OUT    the folder the queue writes its PDF files into
#   PCBPRINT_PDF_QUEUE  the queue's name (also the default destination)
# Without CUPS, without root, or with a scheduler already running that this script did not
# start, it says that the print tests will skip and runs the command without those variables.
# A caller that runs its own scheduler can export both variables itself.
#
# Needs (Debian): cups cups-client cups-bsd printer-driver-cups-pdf; the tests also use
# poppler-utils. Runs as root without systemd (package installs start no services there).

set -u

QUEUE=PcbprintPdf
# cups-pdf reads cups-pdf-NAME.conf for a queue whose device is cups-pdf:/NAME: the test queue
# gets a configuration of its own, and the system's cups-pdf.conf is only read, never changed.
QUEUE_CONF=/etc/cups/cups-pdf-$QUEUE.conf
PPD=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
PDF_CONF=/etc/cups/cups-pdf.conf

if [ "$#" -eq 0 ]; then
  echo "usage: $0 COMMAND [ARG]..." >&2
  exit 2
fi

skip_spooler() {
  echo "with-print-spooler: $1; print tests will skip" >&2
  shift
  unset PCBPRINT_PDF_OUT PCBPRINT_PDF_QUEUE
  exec "$@"
}

run_without_spooler() {
  reason=$1
  shift
  if [ -n "${PCBPRINT_PDF_OUT:-}" ] && [ -n "${PCBPRINT_PDF_QUEUE:-}" ]; then
    exec "$@"  # the caller runs a scheduler of its own
  fi
  skip_spooler "$reason" "$@"
}

for tool in /usr/sbin/cupsd /usr/sbin/lpadmin lpstat; do
  command -v "$tool" >/dev/null 2>&1 || run_without_spooler "no $tool" "$@"
done
[ -f "$PPD" ] && [ -f "$PDF_CONF" ] || run_without_spooler "no cups-pdf printer driver" "$@"
[ "$(id -u)" -eq 0 ] || run_without_spooler "not root, cannot start cupsd" "$@"
if lpstat -r 2>/dev/null | grep -q "is running"; then
  run_without_spooler "a scheduler is already running" "$@"
fi
[ -e "$QUEUE_CONF" ] && run_without_spooler "$QUEUE_CONF exists already" "$@"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/pcbprint-spooler.XXXXXX") || exit 1
OUT="$WORK/pdf"
mkdir -p "$OUT" && chmod 0777 "$OUT"
CUPSD=
QUEUE_CONF_MADE=

cleanup() {
  status=$?
  trap - EXIT INT TERM HUP
  if [ -n "$CUPSD" ]; then
    /usr/sbin/lpadmin -x "$QUEUE" >/dev/null 2>&1
    kill "$CUPSD" 2>/dev/null
    wait "$CUPSD" 2>/dev/null
  fi
  if [ -n "$QUEUE_CONF_MADE" ]; then
    rm -f "$QUEUE_CONF"
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

QUEUE_CONF_MADE=1
sed "s|^Out .*|Out $OUT|" "$PDF_CONF" >"$QUEUE_CONF" || exit 1

/usr/sbin/cupsd -f >"$WORK/cupsd.log" 2>&1 &
CUPSD=$!

tries=0
until lpstat -r 2>/dev/null | grep -q "is running"; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ] || ! kill -0 "$CUPSD" 2>/dev/null; then
    echo "with-print-spooler: cupsd did not start:" >&2
    cat "$WORK/cupsd.log" >&2
    CUPSD_FAILED=1
    break
  fi
  sleep 0.05
done

if [ -z "${CUPSD_FAILED:-}" ] &&
   /usr/sbin/lpadmin -p "$QUEUE" -E -v "cups-pdf:/$QUEUE" -P "$PPD" 2>"$WORK/lpadmin.log" &&
   /usr/sbin/lpadmin -d "$QUEUE" 2>>"$WORK/lpadmin.log"; then
  export PCBPRINT_PDF_OUT="$OUT"
  export PCBPRINT_PDF_QUEUE="$QUEUE"
  echo "with-print-spooler: queue $QUEUE is the default destination, writing into $OUT" >&2
else
  [ -z "${CUPSD_FAILED:-}" ] && grep -v deprecated "$WORK/lpadmin.log" >&2
  echo "with-print-spooler: no PDF queue; print tests will skip" >&2
  unset PCBPRINT_PDF_OUT PCBPRINT_PDF_QUEUE
fi

"$@"
