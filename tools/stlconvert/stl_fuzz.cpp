// libFuzzer entry for the STL readers and the conversion they feed: any bytes must be read
// as ASCII or binary, or refused, never crash.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tools/common/scene_job.hpp"
#include "tools/stlconvert/stlconvert.hpp"
#include "tools/stlconvert/stlread.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace sc = gn::stlconvert;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream detect(text);
  const sc::StlKind kind = sc::detect_stl(detect);
  sc::Facets facets;
  if (kind == sc::StlKind::ascii) {
    std::istringstream lines(text);
    const std::size_t cap = sc::count_lines(lines) / 7;
    std::istringstream in(text);
    if (!sc::read_ascii_stl(in, cap, facets)) return 0;
  } else if (kind == sc::StlKind::binary) {
    std::istringstream in(text);
    std::int32_t nf = 0;
    if (!sc::read_binary_count(in, nf) || !sc::read_binary_facets(in, nf, size, facets)) return 0;
  }
  if (!gn::tools::all_finite(facets.corners)) return 0;
  sc::Report report;
  (void)sc::convert(facets, {}, report);
  return 0;
}
