#!/bin/bash
# Fails when a class of ours carries the name of a class that a linked Qt library exports.
# Both live in the global namespace, so the program's definitions silently replace the
# library's own (its destructor, its meta-object) and Qt then runs our code on its objects.
set -euo pipefail
src=${1:?source folder}
program=${2:?built program}
ours=$(grep -rhoE '^\s*(class|struct)\s+[A-Za-z_][A-Za-z0-9_]*(\s+final)?\s*[:{]' "$src" \
  | sed -E 's/^\s*(class|struct)\s+([A-Za-z0-9_]+).*/\2/' | sort -u)
libraries=$(ldd "$program" | awk '/libQt6/ {print $3}')
[ -n "$libraries" ] || { echo "no Qt library found in: ldd $program"; exit 1; }
theirs=$(for lib in $libraries; do nm -DC --defined-only "$lib"; done \
  | sed -nE 's/^[0-9a-f]+ [A-Za-z] ([A-Za-z_][A-Za-z0-9_]*)::.*/\1/p' | sort -u)
clashes=$(comm -12 <(echo "$ours") <(echo "$theirs"))
if [ -n "$clashes" ]; then
  echo "classes named like a class of a linked Qt library:"; echo "$clashes"; exit 1
fi
echo "no class shares its name with a Qt library class"
