# The layer check on a small tree of its own: it must name every upward include (a sub-layer
# and a folder beneath a listed one among them) and pass over tests, test helpers, downward
# includes and headers of folders the table does not list.
#
#   cmake -DCHECK=<layercheck.cmake> -DWORK=<scratch folder> -P layercheck_test.cmake

set(tree "${WORK}/layercheck_tree")
file(REMOVE_RECURSE "${tree}")

function(source path)
  set(text "")
  foreach(h IN LISTS ARGN)
    string(APPEND text "#include \"${h}\"\n")
  endforeach()
  file(WRITE "${tree}/${path}" "${text}#include <vector>\nint x;\n")
endfunction()

file(WRITE "${tree}/layers.txt" "# test table\n1 low\n2   mid  other\n2.1 mid/top\n3 high\n")
source(low/a.cpp "low/b.hpp" "high/h.hpp")                    # up two layers
source(low/a_test.cpp "high/h.hpp")                           # a test: free
source(low/a_testutil.hpp "high/h.hpp")                       # a test helper: free
source(low/testing/fake.cpp "high/h.hpp")                     # a test program: free
source(mid/m.cpp "low/b.hpp" "other/o.hpp" "mid/top/t.hpp")   # up into its sub-layer
source(mid/top/t.cpp "mid/m.hpp" "low/b.hpp")                 # down from the sub-layer
source(other/o.hpp "high/extra/e.hpp")                        # a folder beneath counts
source(high/h.cpp "low/b.hpp" "mid/top/t.hpp" "vendor/v.h" "local.hpp")

execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -DTABLE=${tree}/layers.txt -P "${CHECK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with upward includes:\n${out}")
endif()
foreach(expected
    "low/a.cpp includes high/h.hpp: high/ \\(layer 3\\) lies above low/ \\(layer 1\\)"
    "mid/m.cpp includes mid/top/t.hpp: mid/top/ \\(layer 2.1\\) lies above mid/ \\(layer 2\\)"
    "other/o.hpp includes high/extra/e.hpp: high/ \\(layer 3\\) lies above other/")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "the check did not name: ${expected}\n${out}")
  endif()
endforeach()
string(REGEX MATCHALL "upward include:" named "${out}")
list(LENGTH named n)
if(NOT n EQUAL 3)
  message(FATAL_ERROR "the check named ${n} includes instead of 3:\n${out}")
endif()

# Without the upward includes the same tree passes.
source(low/a.cpp "low/b.hpp")
source(mid/m.cpp "low/b.hpp" "other/o.hpp")
source(other/o.hpp "low/b.hpp")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -DTABLE=${tree}/layers.txt -P "${CHECK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the check failed a tree without upward includes:\n${out}${err}")
endif()

# A table line without folders is refused.
file(WRITE "${tree}/bad.txt" "1 low\n2\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -DTABLE=${tree}/bad.txt -P "${CHECK}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\n]+" " " err "${err}")  # CMake wraps its error text
if(rc EQUAL 0 OR NOT err MATCHES "a layer line is a number and its folders: 2")
  message(FATAL_ERROR "the check took a layer without folders:\n${out}${err}")
endif()
file(REMOVE_RECURSE "${tree}")
