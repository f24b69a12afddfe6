// What the three kinds of measuring meshes ("Hmesh", "Vmesh", "Smesh") share: the main window
// keys they read, the keys a new mesh starts with, the completion and checks of a stored
// record, the wire frame in 3D and the map values shown on it, and the unique names that tie
// a mesh to a real object.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mesh/planpolygon.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"
#include "scene/objectrecord.hpp"

namespace gn {

// What a measuring mesh reads from the main window.
struct MeshDefaults {
  hg::Handle ax2 = 0, ax3 = 0;  // axes2D, axes3D
  double meshContraction = 0;   // MeshContraction
  rt::Value outline;            // foregroundcolor of BackGroundColor
};
MeshDefaults meshdefaults(hg::Handle hfig);

// A new mesh record: type, an empty map, name, outline, set-back, turned 0, edit modes, centred
// on the outline's mean, active and visible, no map values, not tied.
rt::Value newmeshrecord(const std::string& kind, const std::string& name, const rt::Matrix& P,
                        double retrait, const std::vector<std::string>& modes);

// A stored record completed as older files need: alpha 0; all of `tie` emptied when one of
// them is missing; no energy evolution when eevol is missing.
void completemeshrecord(rt::Value& rec, const std::vector<std::string>& tie);

// The checks of a stored mesh record: every key of `keys`, its numbers and flags, a mesh
// whose faces fit its vertices, map values that are empty or one per vertex, and an energy
// evolution record that is empty or fits its numbers of days and steps.
void checkmeshrecord(const RecordCheck& c, const std::vector<std::string>& keys);

// Mesh keys X, Y, Z (columns) and tri.
void setmeshpoints(rt::Value& rec, const std::vector<double>& X, const std::vector<double>& Y,
                   const std::vector<double>& Z, const rt::Matrix& tri);

// The 3D wire frame of the record's mesh in the outline colour, tagged and named, linked to
// its plan object, showing the record's map values when it has any; hidden when visible3D is 0.
// `clickable`: it takes pointer clicks and calls the main window's 3D edit.
hg::Handle meshpatch3d(hg::Handle ax3, const rt::Value& rec, const std::string& kind,
                       hg::Handle plan, const rt::Value& outline, bool clickable);

// The 3D wire frame h3 of a mesh takes pointer clicks and calls the main window's 3D edit, or
// takes none (a tied mesh is edited through its real object).
void setmeshclickable(hg::Handle h3, bool clickable);

// Colours the 3D patch h3 of faces tri by the values v, one per vertex, interpolated inside
// each face through the window's colour map.
void showmapvalues(hg::Handle h3, const rt::Value& v, const rt::Value& tri);

// The openings as polygons: element i of the lists a and b holds the first and the second
// coordinates of opening i. Lists of other lengths raise rt::RuntimeError.
std::vector<PlanPolygon> openingpolygons(const rt::Value& a, const rt::Value& b);

// How a kind of measuring mesh is made.
struct MeshMaking {
  std::vector<std::string> tie;  // the tie keys, emptied together in an older record
  std::function<rt::Value(const MeshDefaults&)> drawn;  // a new record of the drawn geometry
  std::function<void(const rt::Value&)> check;          // checks of a stored record
  std::function<void(rt::Value&)> mesh;                 // meshes a new record
  std::function<hg::Handle(const MeshDefaults&, const rt::Value&)> build;  // draws and stores
};
// From a record (arg a structure): completed, given the overrides, checked, drawn with its
// stored mesh. From drawn geometry: a new record, given the overrides, meshed and drawn.
hg::Handle makemeasuringmesh(hg::Handle hfig, const MeshMaking& k, const rt::Value& arg,
                             const std::function<void(rt::Value&)>& overrides = {});

// Raises rt::RuntimeError when an object of the window already bears `name`: a mesh is tied to
// its real object again by its name, which must then name it alone.
void checktiename(hg::Handle hfig, const std::string& name);

}  // namespace gn
