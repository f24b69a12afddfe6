// Values derived from one object and kept until it changes (its change stamp moves), so that
// a change beside a large object does not make it be scanned again.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "platform/graphics/graphics.hpp"

namespace hg {

template <typename T>
class ObjectCache {
 public:
  // The value for h, computed by `compute(h)` when h changed since it was kept.
  template <typename Compute>
  const T& get(Handle h, Compute&& compute) {
    if (kept_.size() > forget_above_) {  // forget the values of objects that are gone
      for (auto it = kept_.begin(); it != kept_.end();)
        it = ishandle(it->first) ? std::next(it) : kept_.erase(it);
      forget_above_ = std::max<std::size_t>(4096, 2 * kept_.size());
    }
    const std::uint64_t stamp = change_stamp(h);
    auto it = kept_.find(h);
    if (it == kept_.end() || it->second.first != stamp)
      it = kept_.insert_or_assign(h, std::make_pair(stamp, compute(h))).first;
    return it->second.second;
  }

 private:
  std::size_t forget_above_ = 4096;
  std::unordered_map<Handle, std::pair<std::uint64_t, T>> kept_;
};

}  // namespace hg
