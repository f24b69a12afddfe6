# The one-definition check on a small project of its own (cmake/odrcheck): its build must stop
# and name the type its two libraries define differently, and only that one.
#
#   cmake -DSOURCE=<cmake/odrcheck> -DWORK=<scratch folder> -DGENERATOR=<generator>
#         -DCXX=<C++ compiler> -P odrcheck_test.cmake

set(build "${WORK}/odrcheck")
file(REMOVE_RECURSE "${build}")
# The compiler's messages in plain quotes, whatever the locale.
set(run "${CMAKE_COMMAND}" -E env LC_ALL=C)
execute_process(COMMAND ${run} "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${build}" -G "${GENERATOR}"
                        "-DCMAKE_CXX_COMPILER=${CXX}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the small project did not configure:\n${out}${err}")
endif()
execute_process(COMMAND ${run} "${CMAKE_COMMAND}" --build "${build}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(APPEND out "${err}")
if(rc EQUAL 0)
  message(FATAL_ERROR "the check linked a program with two definitions of gn::Mesh:\n${out}")
endif()
if(NOT out MATCHES "type 'struct Mesh' violates the C\\+\\+ One Definition Rule")
  message(FATAL_ERROR "the build failed without naming gn::Mesh:\n${out}")
endif()
if(out MATCHES "struct Shared")
  message(FATAL_ERROR "the check named gn::Shared, defined alike in both libraries:\n${out}")
endif()
file(REMOVE_RECURSE "${build}")
