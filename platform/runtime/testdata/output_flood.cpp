// Test helper for a program that writes more output than is kept of it: writes `count` lines
// of `length` bytes each (newline included): the line's number, then dots.
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) return 100;
  const long count = std::atol(argv[1]);
  const long length = std::atol(argv[2]);
  if (count < 0 || length < 1) return 101;
  for (long k = 0; k < count; ++k) {
    std::string line = std::to_string(k);
    line.resize(static_cast<std::size_t>(length) - 1, '.');
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  return 0;
}
