// The title box of the separate view windows: a frame and a text centred at the top of the
// window, the text broken into lines at its " | " separators when it is wider than the
// widest title line, coloured from the window's `BackGroundColor` and shown by its
// `ShowTitle`.
#pragma once

#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace gn {

// The lines of `tit` as the box shows them within `width` pixels (font of the box): a first
// wrapped line that holds separators is cut after its last one; at most 20 lines.
std::vector<std::string> titlelines(const std::string& tit, double width);

// Creates the pair [frame text] of window hfig, tagged "Title", inert but calling `click`,
// the text with an empty context menu "TitleMenu"; returns it as a row of two handles.
rt::Value createtitlepair(hg::Handle hfig, const std::string& click);

// Lays out the pair htit (frame, text) of window hfig with the text tit; an empty text moves
// the pair out of sight.
void updatetitleposition(hg::Handle hfig, const rt::Value& htit, const std::string& tit);

}  // namespace gn
