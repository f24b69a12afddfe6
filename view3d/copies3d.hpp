// The 3D copies of scene objects that a separate 3D window draws from the object records:
// one creation per kind, each completing the record with the defaults older records lack,
// drawing the copy in the window's 3D axes with its kind's look (stored map values shown on
// measuring meshes and mapped solar panels) and storing the completed record on it.
#pragma once

#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Each takes the 3D window, its 3D axes and one object record; returns the new copy. A record
// that lacks a key the copy is drawn from, or whose geometry does not hold together, raises
// rt::RuntimeError before anything is drawn.
hg::Handle createhorizontalpanel3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop);
hg::Handle createverticalpanel3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop);
hg::Handle createprism3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop);
hg::Handle createstl3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop);
hg::Handle createsolarpanel3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop);
hg::Handle createhorizontalmesh3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop);
hg::Handle createverticalmesh3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop);
hg::Handle createsurfacemesh3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop);
hg::Handle createimage3d(hg::Handle hfig, hg::Handle h3D, const rt::Value& prop);

// The creation of kind `type` ("Hpanel", ... "Image"); null for a kind without a 3D copy.
using Create3D = hg::Handle (*)(hg::Handle, hg::Handle, const rt::Value&);
Create3D creation3d(const std::string& type);

// True for the three kinds of measuring mesh.
bool ismeshkind(const std::string& type);

}  // namespace gn
