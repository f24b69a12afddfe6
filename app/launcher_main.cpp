// The launcher in the installation folder: the command that a model link line names. It
// points GNOMARA at the folder it lies in and replaces itself with the window program of
// bin/, passing the arguments on as they are (a list of words, never a command line).
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The real file of this launcher, so that a link to it elsewhere still finds its folder.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    std::fprintf(stderr, "%s: cannot find its own folder: %s\n", GN_LAUNCHED_PROGRAM,
                 ec.message().c_str());
    return 127;
  }
  const fs::path base = self.parent_path();
  const std::string program = (base / "bin" / GN_LAUNCHED_PROGRAM).string();
  if (setenv("GNOMARA", base.c_str(), 1) != 0) {
    std::perror("GNOMARA");
    return 127;
  }
  std::vector<char*> args{const_cast<char*>(program.c_str())};
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(program.c_str(), args.data());
  std::fprintf(stderr, "Cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 127;
}
