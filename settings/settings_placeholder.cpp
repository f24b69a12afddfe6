/*
 * Gives every entry point here an empty body; a call returns at once, and setcolor returns an
 * empty value.
 */
#include "settings/settings_placeholder.hpp"

namespace gn {

void graphicsettings(const std::string&) {}
void editcolors(const std::string&) {}
void customviews(const std::string&) {}
void editskyline(const std::string&) {}
void changebackgroundcolor(hg::Handle, const rt::Value&) {}

rt::Value setcolor(hg::Handle) {
  return {};
}
void updatecamera(hg::Handle, const std::string&) {}

}  // namespace gn
