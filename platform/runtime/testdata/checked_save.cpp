// Saves a file as a window saves its model over the file it found: it looks at what stands at
// the name, then writes the text given in its place, replacing only that file. Arguments: the
// file, the text. Ends with 0 when it saved, 4 when another save replaced the file meanwhile
// (nothing written), 1 on any other failure.
#include <optional>

#include "platform/runtime/sys.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 3;
  const std::optional<rt::sys::FileIdentity> found = rt::sys::file_identity(argv[1]);
  rt::sys::AtomicFile out(argv[1]);
  out.replace_only(found);
  if (out.write(argv[2]) && out.commit()) return 0;
  return out.replaced_meanwhile() ? 4 : 1;
}
