#!/usr/bin/env bash
# Checks that every folder of src/ includes only its own headers and those of the layers
# below it. Prints each include that points upward or sideways, and fails if there is one.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../src" && pwd)}
# Bottom to top; cli and qt are both on top and must not include each other.
order=(base raster picture_io vector filters io form settings job cli qt)
rank() {
  local i
  for i in "${!order[@]}"; do [ "${order[$i]}" = "$1" ] && { echo "$i"; return; }; done
  echo -1
}
bad=0
for dir in "${order[@]}"; do
  [ -d "$src/$dir" ] || { echo "missing layer folder: $dir" >&2; bad=1; continue; }
  own=$(rank "$dir")
  while IFS= read -r hit; do
    file=${hit%%:*}
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$hit")
    other=$(rank "$target")
    if [ "$target" != "$dir" ] && { [ "$other" -lt 0 ] || [ "$other" -ge "$own" ] ||
         { [ "$dir" = qt ] && [ "$target" = cli ]; }; }; then
      echo "${file#"$src"/}: includes $target/, which is not below $dir/" >&2
      bad=1
    fi
  done < <(grep -rHE '^#include "[a-z_]+/' "$src/$dir" || true)
done
exit "$bad"
