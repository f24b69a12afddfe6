# The one-definition check: every program is linked a second time with GCC's link-time
# optimisation, whose link compares the definitions of each named type across the program's
# translation units and here stops on two that differ ("type 'struct X' violates the C++ One
# Definition Rule"). Two types of one name in one program share, at the link, one copy of each
# inline member (an implicit destructor, a move), so the one kept works on the other's layout.
#
# The objects carry the compiler's intermediate form beside their code (fat objects), so the
# check costs no build of its own: each program is linked from the code as usual, and linked
# once more from the intermediate form, where only the comparison is wanted (nothing optimised,
# no debug information), into a file removed at once. A shared module is linked from the code
# only.
#
#   gn_odr_check()   in a project's top level, before its targets (needs GCC)
macro(gn_odr_check)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "The one-definition check needs GCC (its link-time type comparison); "
                        "the compiler is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  add_compile_options(-flto=auto -ffat-lto-objects)
  set(gn_odr_link "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_CXX_LINK_EXECUTABLE
      "${gn_odr_link} -flto=auto -O0 -g0 -Werror=odr -Werror=lto-type-mismatch -o <TARGET>.odr <LINK_LIBRARIES> && rm -f <TARGET>.odr && ${gn_odr_link} -fno-lto -o <TARGET> <LINK_LIBRARIES>")
  foreach(gn_odr_rule CMAKE_CXX_CREATE_SHARED_MODULE CMAKE_CXX_CREATE_SHARED_LIBRARY)
    string(REPLACE "-o <TARGET>" "-fno-lto -o <TARGET>" ${gn_odr_rule} "${${gn_odr_rule}}")
  endforeach()
endmacro()
