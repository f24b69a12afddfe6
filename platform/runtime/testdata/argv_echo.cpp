// Test helper for rt::sys::run_program: writes each argument after the first on a line of
// its own to the file named by the first argument (relative names land in the working
// folder), echoes them to standard output, and exits with the number of arguments echoed.
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) return 100;
  std::FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr) return 101;
  for (int i = 2; i < argc; ++i) {
    std::fprintf(f, "%s\n", argv[i]);
    std::printf("echo: %s\n", argv[i]);
  }
  std::fclose(f);
  return argc - 2;
}
