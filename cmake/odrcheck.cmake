# The one-definition check: every program is linked once more with GCC's link-time comparison
# of types, which compares the definitions of each named type across the program's translation
# units and stops the build on two that differ ("type 'struct X' violates the C++ One Definition
# Rule"). Two types of one name in one program share, at the link, one copy of each inline member
# (an implicit destructor, a move), so the one kept works on the other's layout.
#
# The check rides on any build: objects carry, beside their machine code, the intermediate code
# the comparison reads (-ffat-lto-objects); programs link from the machine code as without the
# check (-fno-lto), and then odrlink.sh links their objects and archives again incrementally
# (-r), which merges the intermediate code and compares its types without generating any.
#
#   gn_odr_check()   in a project's top level, before its targets (needs GCC)

set(GN_ODR_LINK ${CMAKE_CURRENT_LIST_DIR}/odrlink.sh)

macro(gn_odr_check)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "The one-definition check needs GCC (its link-time type comparison); "
                        "the compiler is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  add_compile_options(-flto -ffat-lto-objects)
  add_link_options(-fno-lto)
  set(CMAKE_C_LINKER_LAUNCHER ${GN_ODR_LINK})
  set(CMAKE_CXX_LINKER_LAUNCHER ${GN_ODR_LINK})
endmacro()
