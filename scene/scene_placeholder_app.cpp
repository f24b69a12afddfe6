/*
 * Opening prints the file name and returns 1, saving returns 0, and closing deletes the window if
 * its handle still exists.
 */
#include "scene/scene_placeholder_app.hpp"

#include <cstdio>

#include "platform/graphics/graphics.hpp"

namespace gn {

int gnomaraopen(hg::Handle, const std::string& file) {
  std::printf(" Model files cannot be read yet: %s\n", file.c_str());
  return 1;
}

int gnomarasave(hg::Handle, const std::string&) {
  return 0;
}

void deleteallwindows(hg::Handle hfig) {
  if (hg::ishandle(hfig)) hg::delete_object(hfig);
}

}  // namespace gn
