// Saves one file many times over as a program sharing it with others does: each save takes the
// save lock, reads the file, adds a line and writes it whole. Arguments: the file, the text of
// the lines ("<text><number>"), the number of saves. It first checks that its flock keeps the
// rule of the preloaded nfs_flock (exit 2 otherwise), and ends with 1 at the first save that
// fails, 0 when every save was done.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/runtime/linesaves_testutil.hpp"
#include "platform/runtime/sys.hpp"

namespace {

// Whether an exclusive flock of a descriptor open for reading alone is refused with EBADF.
bool exclusive_locks_need_writing(const char* file) {
  const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool refused = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EBADF;
  ::close(fd);
  return refused;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 3;
  if (!exclusive_locks_need_writing(argv[1])) return 2;
  rt::sys::set_save_lock_wait(60);  // none gives up on a busy machine
  const int saves = std::atoi(argv[3]);
  for (int i = 0; i < saves; ++i)
    if (!rt::testing::save_line(argv[1], argv[2] + std::to_string(i))) return 1;
  return 0;
}
