// libFuzzer entry for the sunmap job reader and the computation it feeds: any bytes must
// be refused or computed, never crash. The sky grid is kept small so runs stay fast.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/common/le_file.hpp"
#include "tools/sunmap/sunmap.hpp"
#include "tools/sunmap/sunmap_job.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace tl = gn::tools;
  tl::JobReader reader(data, size);
  std::vector<std::int32_t> header;
  if (!reader.read_int32s(4, header)) return 0;
  tl::SunmapJob job;
  if (!tl::read_sunmap_body(reader, header, job) || job.grid > 64) return 0;
  (void)tl::sunmap(job, tl::SunmapOptions{});
  return 0;
}
