// A stand-in for the map tools in tests that records how it was called. In the folder named
// by GN_FAKE_MAPTOOL_DIR it copies the job to "job", writes its arguments one a line to
// "args", then gives "result" (when that file exists) as its result file and ends with the
// status held in "status" (0 when absent). The result's extension is ".maps" unless
// GN_FAKE_MAPTOOL_EXT names another. With "sleep" present it works for a minute first.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  const char* where = std::getenv("GN_FAKE_MAPTOOL_DIR");
  if (!where || argc < 2) return 1;
  const fs::path dir(where);
  fs::copy_file(argv[1], dir / "job", fs::copy_options::overwrite_existing);
  std::ofstream args(dir / "args");
  for (int i = 0; i < argc; ++i)
    args << (i == 0 ? fs::path(argv[0]).filename().string() : argv[i]) << '\n';
  args.close();
  if (fs::exists(dir / "sleep")) std::this_thread::sleep_for(std::chrono::seconds(60));
  if (fs::exists(dir / "result"))
    fs::copy_file(dir / "result",
                  std::string(argv[1]) +
                      (std::getenv("GN_FAKE_MAPTOOL_EXT") ? std::getenv("GN_FAKE_MAPTOOL_EXT")
                                                          : ".maps"),
                  fs::copy_options::overwrite_existing);
  int status = 0;
  std::ifstream(dir / "status") >> status;
  return status;
}
