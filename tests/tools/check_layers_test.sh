#!/usr/bin/env bash
# tools/check-layers.sh on the miniature tree tests/data/layers: as it is, no
# include runs up; undoing its inversion (the factory including the kind it is
# given) or any other include against the order must fail, naming the file,
# the line and the layers.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../../tools/check-layers.sh
fixture=$here/../data/layers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

uninverted='sed -i "1a #include \"mid/kind.h\"" low/factory.cpp'
exceptions='mkdir -p tools && printf "# waiting\n\nlow/factory.cpp -> mid/kind.h\n" > tools/layer-exceptions.txt'

# name | edit made in a fresh copy | exit status | text the output must hold
cases=(
  "as it is||0|layers: 7 files, 7 includes, none running up"
  "the factory includes the kind|$uninverted|1|low/factory.cpp:2: includes mid/kind.h: layer low (0) may not include layer mid (1); rule: LUMO_LAYERS in CMakeLists.txt"
  "a header includes upward|sed -i '1a #include \"high/register.h\"' low/factory.h|1|low/factory.h:2: includes high/register.h: layer low (0) may not include layer high (3)"
  "every fault is named, not only the first|$uninverted; sed -i '1a #include \"high/register.h\"' low/factory.h|1|layers: 2 problem(s)"
  "a one-way tie allows it|$uninverted; echo '# tie: low -> mid: the reason' >> CMakeLists.txt|0|none running up"
  "a two-way tie allows it|$uninverted; echo '# tie: mid <-> low: the reason' >> CMakeLists.txt|0|none running up"
  "a one-way tie allows only its own way|$uninverted; echo '# tie: mid -> low: the reason' >> CMakeLists.txt|1|low/factory.cpp:2: includes mid/kind.h"
  "a tie between other layers does not|$uninverted; echo '# tie: low -> high: the reason' >> CMakeLists.txt|1|low/factory.cpp:2: includes mid/kind.h"
  "a listed sub-folder ranks above the layer below its parent|sed -i '1a #include \"high/sub/options.h\"' mid/kind.cpp|1|mid/kind.cpp:2: includes high/sub/options.h: layer mid (1) may not include layer high/sub (2)"
  "a listed sub-folder ranks below its parent|sed -i '1a #include \"high/register.h\"' high/sub/options.h|1|high/sub/options.h:2: includes high/register.h: layer high/sub (2) may not include layer high (3)"
  "a project file in no listed folder|mkdir elsewhere && touch elsewhere/notes.h && sed -i '1a #include \"elsewhere/notes.h\"' mid/kind.cpp|1|mid/kind.cpp:2: includes elsewhere/notes.h: layer mid (1) may include only listed folders"
  "a header the tree does not hold is not ours|sed -i '1a #include \"generated/version.h\"' mid/kind.cpp|0|none running up"
  "a listed exception is excused|$uninverted; $exceptions|0|none running up but the 1 listed in tools/layer-exceptions.txt"
  "an exception whose include has gone|$exceptions|1|tools/layer-exceptions.txt:3: low/factory.cpp -> mid/kind.h: no such include any more; delete the line"
  "a malformed exception|mkdir -p tools && echo 'low/factory.cpp mid/kind.h' > tools/layer-exceptions.txt|1|tools/layer-exceptions.txt:1: not a \"FILE -> INCLUDED\" line"
  "no layer list|sed -i 's/LUMO_LAYERS/OTHER_LIST/' CMakeLists.txt|2|has no set(LUMO_LAYERS ...) list"
)

passed=0
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name edit status expected <<< "$entry"
  tree=$work/tree
  rm -rf "$tree"
  cp -r "$fixture" "$tree"
  (cd "$tree" && eval "$edit")
  output=$(bash "$check" "$tree" 2>&1)
  got=$?
  if [ "$got" = "$status" ] && grep -qF -- "$expected" <<< "$output"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED: %s: exit %s (want %s), output:\n%s\nwanted to find: %s\n\n' \
      "$name" "$got" "$status" "$output" "$expected"
  fi
done

# --list prints every upward include, exceptions or not, grouped by arrow with
# the lowest layers first, and succeeds.
tree=$work/tree
rm -rf "$tree"
cp -r "$fixture" "$tree"
(cd "$tree" && eval "$uninverted; $exceptions" &&
  sed -i '1a #include "high/register.h"' low/factory.h mid/kind.h)
want='# low -> mid
low/factory.cpp -> mid/kind.h

# low -> high
low/factory.h -> high/register.h

# mid -> high
mid/kind.h -> high/register.h'
output=$(bash "$check" --list "$tree" 2>&1)
got=$?
if [ "$got" = 0 ] && [ "$output" = "$want" ]; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  printf 'FAILED: --list: exit %s, output:\n%s\nwanted:\n%s\n\n' "$got" "$output" "$want"
fi

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
