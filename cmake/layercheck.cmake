# Fails on every include that runs up the layer table.
#
#   cmake -DROOT=<source tree> -DTABLE=<layer table> -P layercheck.cmake
#
# The table (cmake/layers.txt) gives one layer a line: its number, then its folders. Every
# source under a listed folder is read (tests left out: *_test.cpp, *_testutil.hpp and the
# files of testing/ folders); each `#include "a/b/c.hpp"` names the folder the header lies
# in, and the header's layer must not be above the source's. A folder belongs to its deepest
# listed folder. Includes of folders the table does not list (system and library headers)
# are not judged.

if(NOT ROOT OR NOT TABLE)
  message(FATAL_ERROR "layercheck: give -DROOT=<source tree> -DTABLE=<layer table>")
endif()

# --- the table ---------------------------------------------------------------------------
set(folders "")
file(STRINGS "${TABLE}" rows)
foreach(row IN LISTS rows)
  string(STRIP "${row}" row)
  if(row STREQUAL "" OR row MATCHES "^#")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+" ";" cells "${row}")
  list(POP_FRONT cells layer)
  if(NOT layer MATCHES "^[0-9]+(\\.[0-9]+)?$" OR NOT cells)
    message(FATAL_ERROR "layercheck: ${TABLE}: a layer line is a number and its folders: ${row}")
  endif()
  foreach(folder IN LISTS cells)
    string(REGEX REPLACE "/+$" "" folder "${folder}")
    if(DEFINED layer_of_${folder})
      message(FATAL_ERROR "layercheck: ${TABLE}: ${folder} is listed twice")
    endif()
    set(layer_of_${folder} "${layer}")
    list(APPEND folders "${folder}")
  endforeach()
endforeach()

# The deepest listed folder that holds `path` (a file or a header path), in `out`; empty when
# none does.
function(owning_folder path out)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" n)
    string(LENGTH "${best}" nbest)
    if(n GREATER nbest)
      string(FIND "${path}" "${folder}/" at)
      if(at EQUAL 0)
        set(best "${folder}")
      endif()
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# --- the sources -------------------------------------------------------------------------
set(faults "")
set(read 0)
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.cpp" "${ROOT}/${folder}/*.hpp"
       "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.c")
  foreach(source IN LISTS sources)
    if(source MATCHES "(_test\\.cpp|_testutil\\.hpp)$" OR source MATCHES "(^|/)testing/")
      continue()
    endif()
    owning_folder("${source}" home)
    if(NOT home STREQUAL folder)
      continue()  # read with the deeper folder that owns it
    endif()
    math(EXPR read "${read} + 1")
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "\"([^\"]+)\"")
        continue()
      endif()
      set(header "${CMAKE_MATCH_1}")
      owning_folder("${header}" there)
      if(there STREQUAL "")
        continue()
      endif()
      if(layer_of_${there} VERSION_GREATER layer_of_${home})
        list(APPEND faults
             "${source} includes ${header}: ${there}/ (layer ${layer_of_${there}}) lies above ${home}/ (layer ${layer_of_${home}})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults n)
  foreach(f IN LISTS faults)
    message("upward include: ${f}")
  endforeach()
  message(FATAL_ERROR "layercheck: ${n} include(s) run up the layer table ${TABLE}")
endif()
message("layercheck: ${read} sources, no include runs up the layer table")
