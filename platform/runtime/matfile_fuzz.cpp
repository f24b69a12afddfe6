// libFuzzer entry for the MAT reader: any bytes must load or raise rt::matfile::Error.
// Anything else escaping, a crash or a sanitizer report is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/runtime/matfile.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                            ("gn_matfuzz_" + std::to_string(::getpid()) + ".mat");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    (void)rt::matfile::load(file);
  } catch (const rt::matfile::Error&) {
  }
  return 0;
}
