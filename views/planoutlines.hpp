// The flat outlines of the scene objects in a separate plan window, one builder per kind:
// filled polygons for horizontal panels, prisms and solar panels, an unfilled polygon for
// horizontal measuring meshes, polylines for vertical panels and meshes, an STL model's
// triangles seen from above, an image's picture on the ground. They only draw: no
// application data, no callback, no click (the plan window links them afterwards).
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Each draws the record `prop` in the plan axes h2D and returns the outline (the first
// argument is not used).
hg::Handle createhorizontalpanel2d(const rt::Value& first, hg::Handle h2D, const rt::Value& prop);
hg::Handle createprism2d(const rt::Value& first, hg::Handle h2D, const rt::Value& prop);
hg::Handle createsolarpanel2d(const rt::Value& first, hg::Handle h2D, const rt::Value& prop);
hg::Handle createhorizontalmesh2d(const rt::Value& first, hg::Handle h2D, const rt::Value& prop);
hg::Handle createverticalpanel2d(const rt::Value& first, hg::Handle h2D, const rt::Value& prop);
hg::Handle createverticalmesh2d(const rt::Value& first, hg::Handle h2D, const rt::Value& prop);
hg::Handle createstl2d(const rt::Value& first, hg::Handle h2D, const rt::Value& prop);
hg::Handle createimage2d(const rt::Value& first, hg::Handle h2D, const rt::Value& prop);

// The outline builder of a record kind; nullptr for kinds without an outline ("Smesh").
using OutlineBuilder = hg::Handle (*)(const rt::Value&, hg::Handle, const rt::Value&);
OutlineBuilder outlinebuilder(const std::string& type);

// The outlines of the real objects of the plan of hfig (current figure by default):
// horizontal panels, vertical panels, prisms, STL models, solar panels, in that order.
rt::Value listrealobjects2d(hg::Handle hfig);
rt::Value listrealobjects2d();

}  // namespace gn
