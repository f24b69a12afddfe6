/*
 * Each body is empty: arguments are ignored and the scene stays as it was.
 */
#include "scene/scene_placeholder_commands.hpp"

namespace gn {

void reinit(hg::Handle) {}
void deleteallwindows(hg::Handle, const std::string&) {}
void createsolarpanel(hg::Handle, const rt::Value&) {}
void createhorizontalmesh(hg::Handle, const rt::Value&) {}
void createverticalmesh(hg::Handle, const rt::Value&) {}

}  // namespace gn
