/*
 * Builds a key callback that asks the current callback figure for its last key before it runs the
 * action.
 */
#include "ui/anykey.hpp"

#include <utility>

#include "platform/graphics/events.hpp"
#include "platform/graphics/graphics.hpp"

namespace gn {

hg::Callback onanykey(std::function<void()> act, std::string label) {
  return hg::Callback(
      [act = std::move(act)] {
        const hg::Handle fig = hg::gcbf();
        // Without a live figure there is no key to test, so act runs.
        if (hg::ishandle(fig) && hg::is_modifier_key(hg::get_string(fig, "CurrentKey"))) return;
        act();
      },
      std::move(label));
}

}  // namespace gn
