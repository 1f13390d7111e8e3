#!/usr/bin/env bash
# lumo_check_links on the miniature tree tests/data/layers, configured with
# cmake: as it is, every library links only the layers below it; a library
# that links one of its own layer or above, a peer of another layer, or no
# library of ours must fail the configuration, naming both libraries and the
# rule, unless a tie or a listed exception allows the pair.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
module=$here/../../cmake/lumo_libraries.cmake
fixture=$here/../data/layers
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Declares one more library just before the check.
add() { printf "sed -i '/^lumo_check_links/i %s' CMakeLists.txt" "$1"; }
linksUp='sed -i "s/LAYER mid LINKS low/& high/" CMakeLists.txt'
lowLinksMid='sed -i "s/LAYER low SOURCES/LAYER low LINKS mid SOURCES/" CMakeLists.txt'
peer=$(add 'lumo_library(high_peer LAYER high PEER LINKS low SOURCES mid/kind.cpp)')

# name | edit made in a fresh copy | exit status | text the output must hold
cases=(
  "as it is||0|Generating done"
  "a library links a higher layer|$linksUp|1|mid links high, which is layer high (3), and layer mid (1) links only the layers below it; rule: LUMO_LAYERS in"
  "a library links one of its own layer|$(add 'lumo_library(mid_too LAYER mid LINKS mid SOURCES mid/kind.cpp)')|1|mid_too links mid, which is layer mid (1), and layer mid (1) links only the layers below it"
  "a library linked outside its LINKS|$(add 'target_link_libraries(mid PUBLIC high)')|1|mid links high, which is layer high (3)"
  "a listed exception is excused|$(add 'target_link_libraries(mid PUBLIC high)'); $(add 'set_property(GLOBAL PROPERTY LUMO_LINK_EXCEPTIONS \"mid -> high\")')|0|Generating done"
  "every fault is named, not only the first|$linksUp; $lowLinksMid|1|lumo_check_links: 2 link(s) against the order of LUMO_LAYERS"
  "a one-way tie allows it|$lowLinksMid; echo '# tie: low -> mid: the reason' >> CMakeLists.txt|0|Generating done"
  "a one-way tie allows only its own way|$lowLinksMid; echo '# tie: mid -> low: the reason' >> CMakeLists.txt|1|low links mid, which is layer mid (1)"
  "a peer links below and its own layer links it|$peer; sed -i 's/LAYER high LINKS low mid/& high_peer/' CMakeLists.txt|0|Generating done"
  "a lower layer links a peer|$peer; sed -i 's/LAYER mid LINKS low/& high_peer/' CMakeLists.txt|1|mid links high_peer, which is a peer of layer high, which only programs and layer high link"
  "a link to no library of ours|sed -i 's/LAYER mid LINKS low/& m/' CMakeLists.txt|1|mid links m, which names no library made by lumo_library"
  "a layer not in the list|$(add 'lumo_library(side LAYER side SOURCES mid/kind.cpp)')|1|side: layer side is not listed in LUMO_LAYERS"
)

passed=0
failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r name edit status expected <<< "$entry"
  tree=$work/tree
  rm -rf "$tree"
  cp -r "$fixture" "$tree"
  (cd "$tree" && eval "$edit")
  # One build folder for every case: the compiler is found once.
  output=$(cmake -S "$tree" -B "$work/build" -DLUMO_LIBRARIES="$module" 2>&1)
  got=$?
  # cmake wraps its messages: the text is compared with the lines joined.
  if [ "$got" = "$status" ] && tr -s ' \n' '  ' <<< "$output" | grep -qF -- "$expected"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED: %s: exit %s (want %s), output:\n%s\nwanted to find: %s\n\n' \
      "$name" "$got" "$status" "$output" "$expected"
  fi
done

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
