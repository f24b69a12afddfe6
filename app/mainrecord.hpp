// The main property record: the keys of the main window's application data, each created
// with its default in a fixed order, so that every reader finds every key from the start and
// an older model file can be completed from a fresh window.
#pragma once

#include <array>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

struct MainRecordDefaults {
  std::array<double, 3> frame_color{};  // the window background colour
  rt::Matrix colormap;                  // the window's default colour map (256 x 3)
  rt::Value icons;                      // the icon library, for the pointer shapes
};

// Stores the keys that follow DefaultWVisual, from Directory to PointerRotate, in order.
void storemainrecord(hg::Handle hfig, const MainRecordDefaults& d);

// A pointer shape from an icon: the first colour plane rounded plus one (1 black, 2 white),
// transparent pixels (NaN) kept. An icon the library does not hold raises rt::RuntimeError.
rt::Value pointershape(const rt::Value& icons, const char* name);

}  // namespace gn
