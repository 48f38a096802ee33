#!/usr/bin/env bash
# Builds the Debian package from a copy of the source tree (the build runs the test suite) and
# checks it with lintian. As root it first installs the packages the build needs.
#   build-package.sh [OUTDIR]     (default: dist/ in the source tree)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=$(mkdir -p "${1:-$top/dist}" && cd "${1:-$top/dist}" && pwd)
bash "$top/scripts/install-deps.sh" package

# dpkg-buildpackage writes beside the source folder and leaves its build folder inside it: work
# on a copy, so the checkout stays as it is.
work=$(mktemp -d "${TMPDIR:-/tmp}/pcbprint-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/pcbprint"
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$top" ls-files -z --cached --others --exclude-standard |
    (cd "$top" && tar --null -T - --ignore-failed-read -cf -) | tar -C "$work/pcbprint" -xf -
else
  tar -C "$top" --exclude=./.git --exclude='./build*' --exclude='./obj-*' --exclude=./dist \
    -cf - . | tar -C "$work/pcbprint" -xf -
fi

# The copy lies elsewhere: name the shared test data, so that the real-board tests run too.
if [ -z "${PCBPRINT_TESTDATA_DIR:-}" ] && [ -d "$top/../shared/testdata" ]; then
  export PCBPRINT_TESTDATA_DIR=$(cd "$top/../shared/testdata" && pwd)
fi
(cd "$work/pcbprint" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
  QT_QPA_PLATFORM=offscreen dpkg-buildpackage -us -uc -b)
cp "$work"/*.deb "$work"/*.changes "$work"/*.buildinfo "$out"/
echo "== lintian"
lintian --display-info --fail-on error "$out"/pcbprint_*.changes
echo "Package: $(ls "$out"/pcbprint_*.deb | grep -v dbgsym)"
