#!/usr/bin/env bash
# Checks that the committed outputs of the generators are what the generators make:
# each generator writes into a scratch copy of the repository's paths, and every
# file it writes must equal the committed file byte for byte. A generator changed
# without its output made again, or an output edited by hand, fails here.
# Usage: tools/generated.sh <build folder>   (the build folder holds the built generator programs)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
[ $# -eq 1 ] || { sed -n 's/^# Usage: //p' "$0"; exit 2; }
BUILD="$(cd "$1" && pwd)"
# The generators in Python use Debian's numpy and PIL.
PYTHON=python3
[ -x /usr/bin/python3 ] && PYTHON=/usr/bin/python3
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export BUILD PYTHON
cd "$ROOT"
failed=0

# generator <name> <paths> <command>
# Runs the command (a line of bash, in the repository's root) with OUT naming a scratch
# root that holds the folders of the paths. Paths are files or folders of the
# repository, separated by blanks, that the generator writes: a folder in full, so a
# committed file in it that the generator no longer writes fails too. The command must
# write nothing else.
generator() {
  local name="$1" paths="$2" command="$3" out path file rel wrote=0
  out="$scratch/$(tr -c 'a-z0-9\n' _ <<<"$name")"
  for path in $paths; do
    if [ -d "$path" ]; then mkdir -p "$out/$path"; else mkdir -p "$out/$(dirname "$path")"; fi
  done
  local started="${EPOCHREALTIME/,/.}"
  if ! OUT="$out" bash -c "$command" >"$out.log" 2>&1; then
    cat "$out.log"
    echo "FAIL $name: the generator failed: $command"
    failed=1
    return 0
  fi
  local problems=()
  while IFS= read -r -d '' file; do
    rel="${file#"$out"/}"
    wrote=$((wrote + 1))
    local listed=0
    for path in $paths; do
      [ "$rel" = "$path" ] || [ "${rel#"$path"/}" != "$rel" ] && listed=1
    done
    if [ $listed -eq 0 ]; then
      problems+=("$rel: written, but not among the generator's paths")
    elif [ ! -f "$rel" ]; then
      problems+=("$rel: made by the generator, not committed")
    elif ! cmp -s "$file" "$rel"; then
      problems+=("$rel: differs from what the generator makes")
    fi
  done < <(find "$out" -type f -print0 | sort -z)
  for path in $paths; do
    if [ -d "$path" ]; then
      while IFS= read -r rel; do
        [ -f "$out/$rel" ] || problems+=("$rel: committed, but the generator no longer makes it")
      done < <(git ls-files -- "$path")
    elif [ ! -f "$out/$path" ]; then
      problems+=("$path: the generator did not write it")
    fi
  done
  if [ ${#problems[@]} -gt 0 ]; then
    echo "FAIL $name ($command):"
    printf '  %s\n' "${problems[@]}"
    echo "  Run the generator again and commit its output."
    failed=1
  else
    awk -v n="$name" -v w="$wrote" -v a="$started" -v b="${EPOCHREALTIME/,/.}" \
      'BEGIN { printf "ok   %s: %d files, %.1f s\n", n, w, b - a }'
  fi
}

# One entry per generator whose output is committed.
generator "content editor layout" data/resources/gui/layouts/ContentEditor.layout \
  '"$PYTHON" tools/assets/editorlayout.py "$OUT/data/resources/gui/layouts/ContentEditor.layout"'
generator "transport dictionary" src/core/net/transportdictionary.cpp \
  '"$BUILD/bench/transport_dictionary" "$OUT/src/core/net/transportdictionary.cpp"'
generator "models" data/models \
  '"$PYTHON" tools/assets/meshgen.py "$OUT/data/models"'
generator "textures" "data/resources/materials/textures data/resources/particle/ogre_1_6/smoke.png" \
  '"$PYTHON" tools/assets/texturegen.py "$OUT/data"'

exit $failed
