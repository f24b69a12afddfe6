# The sanitizer lane on a small project of its own (cmake/sanitizecheck): a test that passes
# starts a program with its standard descriptors closed; whatever fault that program has, the
# lane (scripts/sanitizerlane.sh) must fail, show the report, and the program must end with the
# lane's own status, never one a tool uses. A program without a fault leaves the lane green.
#
#   cmake -DSOURCE=<cmake/sanitizecheck> -DLANE=<scripts/sanitizerlane.sh> -DWORK=<scratch folder>
#         -DGENERATOR=<generator> -DCXX=<C++ compiler> -P sanitizecheck_test.cmake

cmake_minimum_required(VERSION 3.25)
set(build "${WORK}/sanitizecheck")
file(REMOVE_RECURSE "${build}")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${build}" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${CXX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the small project did not configure:\n${out}${err}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the small project did not build:\n${out}${err}")
endif()

# fault | the report that must be shown ("" for none)
set(cases "overflow|runtime error: signed integer overflow"
          "freed|ERROR: AddressSanitizer: heap-use-after-free"
          "none|")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 fault)
  list(GET case 1 report)
  execute_process(COMMAND "${LANE}" "${build}/starter" "${build}/faulty" ${fault}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(report STREQUAL "")
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "status 0\n")
      message(FATAL_ERROR "the lane failed a program without a fault (${rc}):\n${out}${err}")
    endif()
    continue()
  endif()
  if(rc EQUAL 0)
    message(FATAL_ERROR "the lane passed a started program's ${fault} fault:\n${out}${err}")
  endif()
  string(FIND "${err}" "${report}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the lane failed without showing the ${fault} report:\n${out}${err}")
  endif()
  if(NOT out STREQUAL "status 86\n")
    message(FATAL_ERROR "the program with the ${fault} fault did not end with the lane's status:\n${out}")
  endif()
endforeach()
file(REMOVE_RECURSE "${build}")
