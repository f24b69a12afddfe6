// A stand-in for the mask tool in tests: GN_FAKE_MASKCALC chooses how it fails.
//   exit2: ends with status 2; noresult: status 0 and no result file; short: a result of two
//   bytes; badvertex: one triangle naming a vertex the result does not hold; signal: killed;
//   sleep: works for a minute (until it is stopped), then gives a result that is no mask; pause,
//   pauseN: after a second, after N seconds, gives a good mask of one triangle.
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
  const bool pause = mode.starts_with("pause");
  if (pause)
    std::this_thread::sleep_for(
        std::chrono::seconds(mode.size() > 5 ? std::stoi(mode.substr(5)) : 1));
  std::ofstream out(std::string(argv[1]) + ".masks", std::ios::binary);
  if (pause) {
    const std::int32_t counts[] = {3, 1};  // three vertices (x, y, distance), one triangle
    const double xyr[] = {0, 0.5, 5, 0.1, 0.5, 5, 0, 0.6, 5};
    const std::int32_t triangle[] = {1, 2, 3, 1};
    out.write(reinterpret_cast<const char*>(counts), sizeof counts);
    out.write(reinterpret_cast<const char*>(xyr), sizeof xyr);
    out.write(reinterpret_cast<const char*>(triangle), sizeof triangle);
    return 0;
  }
  if (mode == "short") {
    out << "ab";
    return 0;
  }
  const std::int32_t v[] = {0, 1, 1, 1, 1, 1};  // no vertex, one triangle on vertex 1
  out.write(reinterpret_cast<const char*>(v), sizeof v);
  return 0;
}
