/*
 * Reads, changes and writes a file as one step while holding its save lock.
 */
#include "config/lockedsave.hpp"

#include "platform/runtime/errors.hpp"
#include "platform/runtime/sys.hpp"

namespace gn {

bool savelocked(const std::string& file, const SavedContent& content) {
  // Lives until the function ends, so it covers both content() and the write.
  const rt::sys::SaveLock lock(file);
  if (!lock.held()) throw rt::RuntimeError(lock.why());
  const std::optional<rt::matfile::Variables> variables = content();
  if (!variables) return false;
  rt::matfile::save(file, *variables);
  return true;
}

}  // namespace gn
