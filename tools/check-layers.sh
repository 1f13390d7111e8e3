#!/usr/bin/env bash
# Fails on an #include that runs up the layers listed as LUMO_LAYERS at the top
# of CMakeLists.txt, naming the file, the line and the rule it breaks.
#
# usage: tools/check-layers.sh [--list] [ROOT]
#   ROOT    the tree to check (default: this script's repository)
#   --list  print every upward include as "FILE -> INCLUDED", grouped by arrow,
#           whatever tools/layer-exceptions.txt says, and succeed
#
# A folder may include its own layer and the layers listed before it. Folders on
# one entry share a layer; a sub-folder listed on its own is a layer apart from
# its parent. "# tie: A <-> B: reason" (or "A -> B") in CMakeLists.txt allows
# includes between two named folders. tools/layer-exceptions.txt, while it
# exists, holds the "FILE -> INCLUDED" pairs still waiting for their fix; a pair
# whose include has gone must be deleted from it.
set -euo pipefail

list=0
if [ "${1-}" = --list ]; then
  list=1
  shift
fi
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
rules=CMakeLists.txt
exceptions=tools/layer-exceptions.txt
if [ ! -f "$rules" ]; then
  echo "check-layers: no $rules in $root" >&2
  exit 2
fi

# "rank folder" per listed folder, rank counted from 0 at the bottom.
layers=$(awk '
  !inside && /^[[:space:]]*set\(LUMO_LAYERS([[:space:]]|$)/ { inside = 1; sub(/^[[:space:]]*set\(LUMO_LAYERS/, "") }
  inside {
    line = $0
    sub(/#.*/, "", line)
    while (match(line, /"[^"]*"/)) {
      n = split(substr(line, RSTART + 1, RLENGTH - 2), folders, " ")
      for (i = 1; i <= n; i++) print rank + 0, folders[i]
      rank++
      line = substr(line, RSTART + RLENGTH)
    }
    if (line ~ /\)/) exit
  }' "$rules")
if [ -z "$layers" ]; then
  echo "check-layers: $rules has no set(LUMO_LAYERS ...) list" >&2
  exit 2
fi
ties=$(sed -n 's/^[[:space:]]*#[[:space:]]*tie:[[:space:]]*\([^ ]*\)[[:space:]]*\(<->\|->\)[[:space:]]*\([^ :]*\):.*/\1 \2 \3/p' "$rules")
if [ -f "$exceptions" ]; then exceptionText=$(cat "$exceptions"); else exceptionText=; fi

folders=$(printf '%s\n' "$layers" | awk '{ print $2 }')
files=()
while IFS= read -r folder; do
  [ -d "$folder" ] || continue
  while IFS= read -r f; do files+=("$f"); done < <(find "$folder" -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.inc' -o -name '*.c' -o -name '*.cpp' \) | sort)
done <<< "$folders"
if [ ${#files[@]} -eq 0 ]; then
  echo "check-layers: no sources under the listed folders of $root" >&2
  exit 2
fi
# A file under a listed sub-folder is found again under its parent.
mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)

LAYERS=$layers TIES=$ties EXCEPTIONS=$exceptionText awk -v list="$list" -v rules="$rules" \
    -v exceptionsFile="$exceptions" '
  BEGIN {
    n = split(ENVIRON["LAYERS"], lines, "\n")
    for (i = 1; i <= n; i++) {
      split(lines[i], field, " ")
      rank[field[2]] = field[1]
      folder[++folderCount] = field[2]
    }
    n = split(ENVIRON["TIES"], lines, "\n")
    for (i = 1; i <= n; i++) {
      if (split(lines[i], field, " ") != 3) continue
      tie[field[1] SUBSEP field[3]] = 1
      if (field[2] == "<->") tie[field[3] SUBSEP field[1]] = 1
    }
    n = split(ENVIRON["EXCEPTIONS"], lines, "\n")
    for (i = 1; i <= n; i++) {
      line = lines[i]
      sub(/#.*/, "", line)
      gsub(/^[[:space:]]+|[[:space:]]+$/, "", line)
      if (line == "") continue
      if (line !~ /^[^ ]+ -> [^ ]+$/) {
        printf "%s:%d: not a \"FILE -> INCLUDED\" line: %s\n", exceptionsFile, i, lines[i] > "/dev/stderr"
        failures++
        continue
      }
      exception[line] = i
    }
  }
  # The longest listed folder that holds the path, or "" when none does.
  function layerOf(path,    i, best) {
    best = ""
    for (i = 1; i <= folderCount; i++)
      if (index(path, folder[i] "/") == 1 && length(folder[i]) > length(best)) best = folder[i]
    return best
  }
  function exists(path,    probe, status) {
    status = (getline probe < path)
    if (status >= 0) close(path)
    return status >= 0
  }
  FNR == 1 { fileCount++; from = layerOf(FILENAME) }
  /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/ {
    included = $0
    sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*"/, "", included)
    sub(/".*/, "", included)
    includeCount++
    to = layerOf(included)
    if (to == "") {
      if (!exists(included)) next   # not a project file: a system or generated header
      problem = sprintf("layer %s (%d) may include only listed folders, and %s is in none", from, rank[from], included)
      arrow = from " -> (no layer)"
      toRank = -1
    } else {
      if (rank[to] + 0 <= rank[from] + 0 || ((from SUBSEP to) in tie)) next
      problem = sprintf("layer %s (%d) may not include layer %s (%d)", from, rank[from], to, rank[to])
      arrow = from " -> " to
      toRank = rank[to]
    }
    pair = FILENAME " -> " included
    if (list) {
      printf "%d\t%s\t%d\t%s\t%s\n", rank[from], from, toRank, to, pair
      next
    }
    if (pair in exception) { used[pair] = 1; excused++; next }
    printf "%s:%d: includes %s: %s; rule: LUMO_LAYERS in %s\n", FILENAME, FNR, included, problem, rules > "/dev/stderr"
    failures++
  }
  END {
    if (list) exit 0
    for (pair in exception)
      if (!(pair in used)) {
        printf "%s:%d: %s: no such include any more; delete the line\n", exceptionsFile, exception[pair], pair > "/dev/stderr"
        failures++
      }
    if (failures) {
      printf "layers: %d problem(s); the order is LUMO_LAYERS in %s\n", failures, rules > "/dev/stderr"
      exit 1
    }
    printf "layers: %d files, %d includes, none running up", fileCount, includeCount
    if (excused) printf " but the %d listed in %s", excused, exceptionsFile
    printf "\n"
  }' "${files[@]}" |
  if [ "$list" = 1 ]; then
    # Grouped by arrow, lowest layers first, a blank line between groups, so
    # that deletions in different groups merge without conflict.
    sort -t "$(printf '\t')" -k1,1n -k2,2 -k3,3n -k4,4 -k5,5 | uniq | awk -F '\t' '
      { group = $2 " -> " ($4 == "" ? "(no layer)" : $4) }
      group != last { if (NR > 1) print ""; print "# " group; last = group }
      { print $5 }'
  else
    cat
  fi
