// libFuzzer entry for the energymap job reader and the computation it feeds: any bytes must
// be refused or computed, never crash. Time grids are kept small so runs stay fast.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/common/le_file.hpp"
#include "tools/energymap/energymap.hpp"
#include "tools/energymap/energymap_job.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace tl = gn::tools;
  tl::JobReader reader(data, size);
  std::vector<std::int32_t> header;
  if (!reader.read_int32s(5, header)) return 0;
  gn::energymap::Job job;
  if (!gn::energymap::read_energymap_body(reader, header, job)) return 0;
  if (std::int64_t{job.nbg1} * job.nbg2 > 2000) return 0;
  (void)gn::energymap::compute(job, {}, nullptr);
  return 0;
}
