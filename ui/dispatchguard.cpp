#include "ui/dispatchguard.hpp"

#include <string>

#include "platform/graphics/graphics.hpp"
#include "ui/tempedit.hpp"

namespace gn {

bool tempedit_guard(hg::Handle fig) {
  if (!hg::ishandle(fig)) return false;
  bool open = false;
  for (hg::Handle c : hg::allchild(fig))
    if (hg::get_string(c, "Tag") == "TempEditButton") open = true;
  if (!open) return false;
  const rt::Value ch = hg::get(fig, "CurrentCharacter");
  if (ch.is_char() && !ch.isempty() && ch.chars()[0] == 27) {
    hg::set(fig, "CurrentCharacter", " ");
    canceltempedit(fig);
  }
  return true;
}

}  // namespace gn
