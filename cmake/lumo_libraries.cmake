# One static library per entry of LUMO_LAYERS, each linking only the libraries
# of the layers below its own, so that a call running up the layers fails to
# link as an include running up fails tools/check-layers.sh.
#
# lumo_library(NAME LAYER <folder> [PEER]
#              SOURCES <file>... [LINKS <library>...] [EXTERNAL <item>...])
#   LAYER     the folder of LUMO_LAYERS whose sources the library builds
#   PEER      a peer outside the layers (the host's side): a test program of any
#             layer may link it as its stand-in host; libraries link it only
#             from its own layer
#   LINKS     the engine's own libraries it calls, all from lower layers
#   EXTERNAL  outside libraries and targets it calls
# Every LINKS and EXTERNAL item is public: a program linking a library links
# everything below it too.
#
# lumo_check_links() runs once every library is declared, and fails the
# configuration on each LINKS item that names no library of ours, and on each
# library of ours a library links (by LINKS or by any target_link_libraries)
# that is of the same or a higher layer, or a peer of another layer.
# "# tie: A <-> B: reason" (or "A -> B") in the top CMakeLists.txt allows links
# between the two named folders, as it allows their includes; a link waiting
# for its fix is excused while the global property LUMO_LINK_EXCEPTIONS holds
# its "LIBRARY -> LIBRARY" pair.

function(lumo_library name)
  cmake_parse_arguments(L "PEER" "LAYER" "SOURCES;LINKS;EXTERNAL" ${ARGN})
  if(L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "lumo_library(${name}): unexpected ${L_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT L_SOURCES)
    message(FATAL_ERROR "lumo_library(${name}): no SOURCES")
  endif()
  if(NOT L_LAYER)
    message(FATAL_ERROR "lumo_library(${name}): no LAYER")
  endif()
  add_library(${name} STATIC ${L_SOURCES})
  target_link_libraries(${name} PUBLIC ${L_LINKS} ${L_EXTERNAL})
  set_target_properties(${name} PROPERTIES
    LUMO_LAYER "${L_LAYER}" LUMO_PEER "${L_PEER}" LUMO_LINKS "${L_LINKS}")
  set_property(GLOBAL APPEND PROPERTY LUMO_LIBRARIES ${name})
endfunction()

function(lumo_check_links)
  set(rules ${CMAKE_SOURCE_DIR}/CMakeLists.txt)
  # Each listed folder and its rank, counted from 0 at the bottom.
  set(folders "")
  set(ranks "")
  set(rank 0)
  foreach(entry IN LISTS LUMO_LAYERS)
    string(REGEX MATCHALL "[^ \t]+" entryFolders "${entry}")
    foreach(folder IN LISTS entryFolders)
      list(APPEND folders ${folder})
      list(APPEND ranks ${rank})
    endforeach()
    math(EXPR rank "${rank} + 1")
  endforeach()
  # The ties, as "FROM>TO" pairs.
  set(ties "")
  file(STRINGS ${rules} tieLines REGEX "^[ \t]*#[ \t]*tie:")
  foreach(line IN LISTS tieLines)
    if(line MATCHES "tie:[ \t]*([^ \t]+)[ \t]*(<->|->)[ \t]*([^ \t:]+):")
      list(APPEND ties "${CMAKE_MATCH_1}>${CMAKE_MATCH_3}")
      if(CMAKE_MATCH_2 STREQUAL "<->")
        list(APPEND ties "${CMAKE_MATCH_3}>${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()

  get_property(libraries GLOBAL PROPERTY LUMO_LIBRARIES)
  get_property(exceptions GLOBAL PROPERTY LUMO_LINK_EXCEPTIONS)
  set(failures 0)
  foreach(name IN LISTS libraries)
    get_target_property(from ${name} LUMO_LAYER)
    get_target_property(links ${name} LUMO_LINKS)
    list(FIND folders "${from}" index)
    if(index LESS 0)
      message(SEND_ERROR "${name}: layer ${from} is not listed in LUMO_LAYERS; rule: LUMO_LAYERS in ${rules}")
      math(EXPR failures "${failures} + 1")
      continue()
    endif()
    list(GET ranks ${index} fromRank)
    # Whatever else the library was given to link, besides its LINKS.
    get_target_property(linked ${name} LINK_LIBRARIES)
    get_target_property(interface ${name} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS linked interface)
      if(link IN_LIST libraries AND NOT link IN_LIST links)
        list(APPEND links ${link})
      endif()
    endforeach()
    foreach(link IN LISTS links)
      set(problem "")
      if("${name} -> ${link}" IN_LIST exceptions)
        continue()
      elseif(NOT link IN_LIST libraries)
        set(problem "names no library made by lumo_library (outside libraries go under EXTERNAL)")
      else()
        get_target_property(to ${link} LUMO_LAYER)
        get_target_property(peer ${link} LUMO_PEER)
        list(FIND folders "${to}" index)
        if(index LESS 0)
          continue()  # reported as that library's own fault
        endif()
        list(GET ranks ${index} toRank)
        if(peer)
          if(NOT to STREQUAL from)
            set(problem "is a peer of layer ${to}, which only programs and layer ${to} link")
          endif()
        elseif(NOT toRank LESS fromRank AND NOT "${from}>${to}" IN_LIST ties)
          set(problem "is layer ${to} (${toRank}), and layer ${from} (${fromRank}) links only the layers below it")
        endif()
      endif()
      if(problem)
        message(SEND_ERROR "${name} links ${link}, which ${problem}; rule: LUMO_LAYERS in ${rules}")
        math(EXPR failures "${failures} + 1")
      endif()
    endforeach()
  endforeach()
  if(failures)
    message(FATAL_ERROR "lumo_check_links: ${failures} link(s) against the order of LUMO_LAYERS in ${rules}")
  endif()
endfunction()
