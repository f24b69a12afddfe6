/*
 * Tells a dispatcher whether a temporary edit blocks it; Escape is blanked before the cancel, so
 * later reads don't see it again.
 */
#include "ui/dispatchguard.hpp"

#include <string>

#include "platform/graphics/graphics.hpp"
#include "ui/tempedit.hpp"

namespace gn {

bool tempedit_guard(hg::Handle fig) {
  if (!hg::ishandle(fig) || !tempeditopen(fig)) return false;
  const rt::Value ch = hg::get(fig, "CurrentCharacter");
  if (ch.is_char() && !ch.isempty() && ch.chars()[0] == 27) {
    hg::set(fig, "CurrentCharacter", " ");
    canceltempedit(fig);
  }
  return true;
}

}  // namespace gn
