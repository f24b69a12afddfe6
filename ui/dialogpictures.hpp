// The pictures that dialogs show beside their message ("dialogicons.mat" of the icon folder).
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Shows picture `name` of the dialog pictures (variables "<name>IconData", indices into the
// colour map "<name>IconMap" of 256 or more colours; "quest" is the question mark) in an axes
// of its own at `position` (points) of window `fig`, tagged `tag`, colour 256 taking the
// window's colour. The axes is made only once the picture was read: a picture that cannot be
// read leaves nothing in its place (no empty axes over what lies beside it) and returns nothing.
std::optional<hg::Handle> showdialogpicture(hg::Handle fig, const std::string& name,
                                            const rt::Value& position, const std::string& tag);

}  // namespace gn
