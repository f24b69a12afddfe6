# The one-definition check: every program is linked with GCC's link-time optimisation, whose
# link compares the definitions of each named type across the program's translation units and
# here stops on two that differ ("type 'struct X' violates the C++ One Definition Rule"). Two
# types of one name in one program share, at the link, one copy of each inline member (an
# implicit destructor, a move), so the one kept works on the other's layout. Only that
# comparison is wanted: nothing is optimised and no debug information is made, which keeps the
# link's own code generation cheap.
#
#   gn_odr_check()   in a project's top level, before its targets (needs GCC)
macro(gn_odr_check)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    message(FATAL_ERROR "The one-definition check needs GCC (its link-time type comparison); "
                        "the compiler is ${CMAKE_CXX_COMPILER_ID}")
  endif()
  # -flto=auto -fno-fat-lto-objects, and the archiver that indexes such objects.
  set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  add_compile_options(-O0 -g0)
  add_link_options(-O0 -g0 -Werror=odr -Werror=lto-type-mismatch)
endmacro()
