#!/usr/bin/env bash
# Fails on any C or C++ file of the tree that differs from .clang-format,
# naming each file and showing how clang-format would write it.
#   check_format.sh SOURCE_DIR
set -euo pipefail
source=${1:?usage: check_format.sh SOURCE_DIR}
cd "$source"
if ! command -v clang-format >/dev/null; then
  echo "check_format: clang-format is not installed (scripts/bootstrap installs it)" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' '*.c' |
                       while read -r f; do [ -f "$f" ] && echo "$f"; done)
else
  mapfile -t files < <(find . -path ./build\* -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print |
                       sed 's|^\./||')
fi
# One clang-format per batch of files: it names each file that differs.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 64 -P "$(nproc)" clang-format --dry-run -Werror 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*clang-format.*/\1/p' | sort -u)
for f in "${bad[@]}"; do
  echo "$f differs from .clang-format (clang-format -i $f):"
  clang-format "$f" | diff -u "$f" - | head -n 20 || true
done
echo "${#files[@]} files checked, ${#bad[@]} differ from .clang-format"
[ ${#bad[@]} -eq 0 ]
