// A stand-in for the mask tool in tests: GN_FAKE_MASKCALC chooses how it fails.
//   exit2: ends with status 2; noresult: status 0 and no result file; short: a result of two
//   bytes; badvertex: one triangle naming a vertex the result does not hold; signal: killed;
//   sleep: works for a minute (until it is stopped), then gives a good empty mask; pause, pauseN:
//   the same after a second, after N seconds.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const char* how = std::getenv("GN_FAKE_MASKCALC");
  const std::string mode = how ? how : "";
  if (argc < 2 || mode == "exit2") return 2;
  if (mode == "signal") std::raise(SIGKILL);
  if (mode == "noresult") return 0;
  if (mode == "sleep") std::this_thread::sleep_for(std::chrono::seconds(60));
  if (mode.starts_with("pause"))
    std::this_thread::sleep_for(
        std::chrono::seconds(mode.size() > 5 ? std::stoi(mode.substr(5)) : 1));
  std::ofstream out(std::string(argv[1]) + ".masks", std::ios::binary);
  if (mode == "short") {
    out << "ab";
    return 0;
  }
  const std::int32_t v[] = {0, 1, 1, 1, 1, 1};  // no vertex, one triangle on vertex 1
  out.write(reinterpret_cast<const char*>(v), sizeof v);
  return 0;
}
