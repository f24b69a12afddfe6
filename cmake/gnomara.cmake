# Helpers every folder uses.
#
#   gn_library(NAME <target> [DEPS <targets...>])
#     A static library of the folder's *.cpp (tests excluded), public include root = repo root.
#   gn_tests(NAME <target> DEPS <targets...>)
#     One test program per label from the folder's test files, each with the main of
#     tests/testmain.cpp (folders of the run's own):
#       *_test.cpp          label unit      (no display)
#       *_gui_test.cpp      label gui       (needs a display)
#       *_tool_test.cpp     label tool      (runs a built console tool)
#       *_interop_test.cpp  label interop   (GNU Octave as the peer)
#   gn_tool(NAME <program> [DEPS ...])
#     A console program built into the stage's exec/ folder.
#   gn_runs_stage(<target>)
#     The target runs programs of the stage (its windows start the console tools and load the
#     icons): building it alone builds every console tool and the icon library first.
#   gn_sanitized_tests(NAME <target> FOLDERS <folders> TESTS <test files> [DEPS <targets>])
#     The given tests once more, built with the library sources of FOLDERS under
#     AddressSanitizer and UndefinedBehaviorSanitizer (GN_SANITIZE); label sanitize.
#   gn_fuzzer(NAME <target> FOLDERS <folders> SOURCE <harness> [DEPS <targets>])
#     A libFuzzer program over the library sources of FOLDERS (GN_FUZZ, clang only).
#   gn_check_library_cycles()
#     Stops the configuration when the libraries of gn_library link in a cycle.

set_property(GLOBAL PROPERTY GN_LIBRARIES "")
set_property(GLOBAL PROPERTY GN_TOOLS "")

# The main of every test program: the tests run with a home, desktop folders and a temporary
# folder of the run's own, removed when the run ends (tests/testmain.cpp).
add_library(gn_testmain STATIC ${CMAKE_SOURCE_DIR}/tests/testmain.cpp)
target_link_libraries(gn_testmain PUBLIC GTest::gtest)

function(gn_library)
  cmake_parse_arguments(A "" "NAME" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_(test|fuzz)\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(srcs)
    add_library(${A_NAME} STATIC ${srcs})
    target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${A_NAME} PUBLIC ${A_DEPS})
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${A_NAME} INTERFACE ${A_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY GN_LIBRARIES ${A_NAME})
endfunction()

function(gn_tests)
  cmake_parse_arguments(A "" "NAME" "DEPS;ENV" ${ARGN})
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(label unit gui tool interop)
    set(files "")
    foreach(f IN LISTS all)
      get_filename_component(n ${f} NAME)
      if(label STREQUAL "unit")
        if(NOT n MATCHES "_(gui|tool|interop)_test\\.cpp$")
          list(APPEND files ${f})
        endif()
      elseif(n MATCHES "_${label}_test\\.cpp$")
        list(APPEND files ${f})
      endif()
    endforeach()
    if(files)
      set(exe ${A_NAME}_${label}_tests)
      add_executable(${exe} ${files})
      target_link_libraries(${exe} PRIVATE ${A_DEPS} GTest::gtest gn_testmain GTest::gmock)
      target_compile_definitions(${exe} PRIVATE
        GN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GN_STAGE_DIR="${GN_STAGE}"
        GN_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
      gtest_discover_tests(${exe}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES LABELS ${label} ENVIRONMENT "${A_ENV}"
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
  endforeach()
endfunction()

function(gn_tool)
  cmake_parse_arguments(A "" "NAME" "DEPS" ${ARGN})
  add_executable(${A_NAME} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
  set_target_properties(${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GN_STAGE}/exec)
  set_property(GLOBAL APPEND PROPERTY GN_TOOLS ${A_NAME})
endfunction()

# The icon library is made in resources/, a later folder: a dependency may be named before it
# is defined.
function(gn_runs_stage target)
  get_property(tools GLOBAL PROPERTY GN_TOOLS)
  add_dependencies(${target} gn_icons ${tools})
endfunction()

# The library sources of the given folders (tests, fuzz harnesses and program mains left out).
function(gn_folder_sources out)
  set(srcs "")
  foreach(folder IN LISTS ARGN)
    file(GLOB fs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(FILTER fs EXCLUDE REGEX "_(test|fuzz)\\.cpp$")
    list(FILTER fs EXCLUDE REGEX "/main\\.cpp$")
    list(APPEND srcs ${fs})
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

function(gn_sanitized_tests)
  if(NOT GN_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME" "FOLDERS;TESTS;DEPS" ${ARGN})
  gn_folder_sources(srcs ${A_FOLDERS})
  add_executable(${A_NAME} ${srcs} ${A_TESTS})
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${A_NAME} PRIVATE ${GN_SANITIZE_FLAGS})
  target_link_options(${A_NAME} PRIVATE -fsanitize=address,undefined)
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS} GTest::gtest gn_testmain)
  target_compile_definitions(${A_NAME} PRIVATE
    GN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" GN_STAGE_DIR="${GN_STAGE}"
    GN_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${A_NAME}
    DISCOVERY_MODE PRE_TEST TEST_PREFIX "sanitize."
    PROPERTIES LABELS sanitize
               ENVIRONMENT "UBSAN_OPTIONS=print_stacktrace=1;ASAN_OPTIONS=detect_stack_use_after_return=1"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

function(gn_fuzzer)
  if(NOT GN_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "NAME;SOURCE" "FOLDERS;DEPS" ${ARGN})
  gn_folder_sources(srcs ${A_FOLDERS})
  add_executable(${A_NAME} ${srcs} ${A_SOURCE})
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined
                                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(${A_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${A_NAME} PRIVATE ${A_DEPS})
endfunction()

# Stops the configuration when the project's libraries link in a cycle: calls run down the
# layers (cmake/layers.txt), so no library may, through others, link itself.
function(gn_check_library_cycles)
  get_property(libs GLOBAL PROPERTY GN_LIBRARIES)
  foreach(lib IN LISTS libs)
    _gn_visit_library(${lib} "")
  endforeach()
endfunction()

function(_gn_visit_library lib path)
  if(lib IN_LIST path)
    list(APPEND path ${lib})
    list(JOIN path " -> " text)
    message(FATAL_ERROR "The libraries link in a cycle: ${text}")
  endif()
  get_property(seen GLOBAL PROPERTY _GN_ACYCLIC)
  if(lib IN_LIST seen)
    return()
  endif()
  list(APPEND path ${lib})
  get_target_property(type ${lib} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(deps ${lib} LINK_LIBRARIES)
  endif()
  foreach(dep IN LISTS deps)
    if(TARGET ${dep})
      get_target_property(imported ${dep} IMPORTED)
      if(NOT imported)
        _gn_visit_library(${dep} "${path}")
      endif()
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY _GN_ACYCLIC ${lib})
endfunction()
