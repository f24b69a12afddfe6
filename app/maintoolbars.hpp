// The main window's two rows of commands: the tool bar at the top (26 push tools) and the
// bottom bar of framed read-outs and command texts with their context menus. Every tool,
// clickable read-out and menu item sends "gnomara('Set')"; the command dispatcher acts on
// the tag of the object that called.
#pragma once

#include "platform/graphics/callback.hpp"

namespace gn {

// The tool bar "MainToolBar" in `hfig`; its handle is stored as handleMainToolBar.
void createTB(hg::Handle hfig);
// The bottom bar, sized from the window's FrameColor, FrameThickness and ToolBarHeight.
void createTB2(hg::Handle hfig);

}  // namespace gn
