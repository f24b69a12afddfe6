// The projection of the sun chart and the sun paths of the site's latitude, with what
// depends on them.
#pragma once

#include <string>
#include <string_view>

#include "platform/graphics/callback.hpp"

namespace gn {

// The next type of the cycle "stereography" -> "equivalent" -> "orthographic" ->
// "stereography". A name outside the cycle ("stereography2", or anything else) goes on as
// from "stereography".
std::string nextprojection(std::string_view current);

// Switches to the next projection: prints "Projection: <name>", drops maps and values at
// points, refreshes buttons, sun, chart, masks, colour-bar title and compass.
void changeprojection(hg::Handle hfig);
// Sets the given type as it is, silently, keeping maps and values and leaving the compass.
void changeprojection(hg::Handle hfig, std::string_view projec);

// Redraws the sun paths and stores the region the sun can reach for the window's Latitude
// (StereoHandles, xlimS, ylimS), then the chart's display and the compass.
void generatets(hg::Handle hfig);
void generatets();

}  // namespace gn
