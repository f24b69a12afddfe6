// Application data that its owner keeps elsewhere for a while, in a form cheaper to change in
// bulk than the values themselves. The values are put in place before anything uses them, by
// any road: reading or writing one of the keys, the whole store or the ApplicationData
// property, a copy of the object. No reader has to ask for them first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace hg {

// From now on, the first use of one of `keys` of h (getappdata, setappdata, changeappdata,
// appdatastamp, rmappdata), of its whole store or of a copy of h runs `store` once, which
// puts the values of those keys in place, before that use goes on. Replaces what an earlier
// call left waiting.
void holdappdata(Handle h, std::vector<std::string> keys, std::function<void()> store);
// Drops what holdappdata left waiting without running it (the keys are put in place by other
// means, or their values are given up).
void releaseappdata(Handle h);

}  // namespace hg
