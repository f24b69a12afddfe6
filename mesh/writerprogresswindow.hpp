// The progress window of a long file write: the "Running ..." window with a bar, which offers
// to stop: a click in it, or its close request, asks the writer to stop. A write so stopped
// says so once the window is closed, with what the file keeps.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "mesh/meshfilewriting.hpp"

namespace gn {

struct ShownWrite {
  std::string texte;  // the window's message: "Creating STL file for solid model"
  std::string title;  // the box a stop shows: "STL file stopped"
  std::string what;   // the file as that box names it: "The STL file /a/model.stl"
};

// Runs `write` with the window's progress, the window opening at its first report and closed
// when it returns (or throws). When the user stopped it, the box (ui/stopnotice) says that
// `what` was stopped before it was written, and whether `file` keeps its former content or no
// file was written; the writer's status is returned as it is.
MeshFileStatus write_with_window(const ShownWrite& shown, const std::filesystem::path& file,
                                 const std::function<MeshFileStatus(const WriteProgress&)>& write);

}  // namespace gn
