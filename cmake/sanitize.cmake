# The sanitizer lane's build: every library, program, tool and test under AddressSanitizer and
# UndefinedBehaviorSanitizer, optimised lightly for speed, with the line tables a report's stack
# needs; errors are fatal. Every program also links sanitize/reports.cpp, which sends
# UndefinedBehaviorSanitizer's reports to the file its `log_path` names (GCC's run-time would
# leave them on the standard error), so that scripts/sanitizerlane.sh finds every report of every
# program a test starts, and which marks every program the run-times end on a report, wherever
# the report went.
#
#   gn_sanitize_all()   in a project's top level, before its targets (needs GCC or clang)

set(GN_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
set(GN_SANITIZE_REPORTS_SOURCE ${CMAKE_CURRENT_LIST_DIR}/sanitize/reports.cpp)

macro(gn_sanitize_all)
  add_compile_options(${GN_SANITIZE_FLAGS} -O1 -g1)
  # Made once, when the project is configured, and named on every link: an object of a target
  # would have to be built before every program of the project.
  set(gn_reports_object ${CMAKE_BINARY_DIR}/sanitizer_reports.o)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -O2 -fPIC -Wall -Wextra -Werror
                          -c ${GN_SANITIZE_REPORTS_SOURCE} -o ${gn_reports_object}
                  RESULT_VARIABLE gn_reports_rc ERROR_VARIABLE gn_reports_err)
  if(NOT gn_reports_rc EQUAL 0)
    message(FATAL_ERROR "cannot compile ${GN_SANITIZE_REPORTS_SOURCE}:\n${gn_reports_err}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${GN_SANITIZE_REPORTS_SOURCE})
  add_link_options(-fsanitize=address,undefined ${gn_reports_object})
endmacro()
