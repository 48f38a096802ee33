#!/usr/bin/env bash
# Installs the Debian packages pcbprint needs, only those that are missing.
# Usage: install-deps.sh build|test|fuzz|ci|package|pictures
set -euo pipefail
build=(g++ cmake make pkg-config qt6-base-dev libcups2-dev libtbb-dev libpng-dev libtiff-dev
       libpoppler-glib-dev librsvg2-dev libcairo2-dev fonts-dejavu-core qt6-translations-l10n)
test_only=(googletest libgtest-dev libgmock-dev libbenchmark-dev
           cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils)
fuzz_only=(clang libclang-rt-14-dev)
# The Debian package: its tools, and what debian/control asks for beyond the test list.
package_only=(dpkg-dev build-essential fakeroot debhelper lintian help2man locales man-db
              desktop-file-utils appstream libpng-dev libtiff-dev qt6-qpa-plugins
              qt6-translations-l10n)
# The README's pictures: scaling and cutting, the calibration page, the report set as text.
pictures_only=(netpbm poppler-utils pango1.0-tools)
wanted=("${build[@]}")
case "${1:-build}" in
  test) wanted+=("${test_only[@]}") ;;
  fuzz) wanted+=("${fuzz_only[@]}") ;;
  ci) wanted+=("${test_only[@]}" clang) ;;
  package) wanted+=("${test_only[@]}" "${package_only[@]}") ;;
  pictures) wanted+=("${pictures_only[@]}") ;;
esac
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
