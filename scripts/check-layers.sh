#!/usr/bin/env bash
# Checks that every folder of src/ includes only its own headers and those of the layers
# below it, and that the folder's CMakeLists.txt names exactly the layers it includes (as
# pcb_NAME). Prints each include that points upward or sideways and each layer named or left
# out wrongly, and fails if there is one.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/../src" && pwd)}
# Bottom to top; cli and qt are both on top and must not include each other.
order=(base io raster picture_io vector filters drawing form settings job cli qt)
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
  # A folder without a build file of its own (headers only) links nothing.
  cmake="$src/$dir/CMakeLists.txt"
  [ -f "$cmake" ] || continue
  included=$(grep -rhoE '^#include "[a-z_]+/' "$src/$dir" | sed -E 's/#include "([a-z_]+)\//\1/' |
             sort -u | grep -vx "$dir" || true)
  named=$(grep -v '^ *#' "$cmake" | grep -oE '\bpcb_[a-z_]+' | sed 's/^pcb_//' | sort -u |
          while read -r n; do [ "$(rank "$n")" -ge 0 ] && [ "$n" != "$dir" ] && echo "$n"; done || true)
  for n in $(comm -23 <(echo "$included") <(echo "$named")); do
    echo "$dir/CMakeLists.txt: includes $n/ but does not name pcb_$n" >&2
    bad=1
  done
  for n in $(comm -13 <(echo "$included") <(echo "$named")); do
    echo "$dir/CMakeLists.txt: names pcb_$n but includes nothing of $n/" >&2
    bad=1
  done
done
exit "$bad"
