/*
 * Writes one fixed warning line to stderr and flushes it immediately.
 */
#include "solar/argwarning.hpp"

#include <cstdio>

namespace gn::detail {

void warn_argument_count() {
  std::fputs(" Mauvais nombre d'arguments ...\n", stderr);
  std::fflush(stderr);
}

}  // namespace gn::detail
