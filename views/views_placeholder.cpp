#include "views/views_placeholder.hpp"

#include "platform/graphics/graphics.hpp"

namespace gn {

hg::Handle createaxes2d(hg::Handle hfig) {
  return hg::axes(hfig, {{"Tag", "axes2D"},
                         {"Units", "pixels"},
                         {"Position", rt::Value::row({8, 25, 600, 700})},
                         {"Box", "on"},
                         {"XLim", rt::Value::row({-10, 10})},
                         {"YLim", rt::Value::row({-10, 10})}});
}

}  // namespace gn
