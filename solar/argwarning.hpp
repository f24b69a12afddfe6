// The console warning of the geometry functions that accept several argument counts:
// a count they do not accept is reported and answered with empty results, not an error.
#pragma once

namespace gn::detail {

void warn_argument_count();

}  // namespace gn::detail
