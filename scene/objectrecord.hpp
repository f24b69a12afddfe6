// Steps every creation of an object shares: the main window's defaults, the checks of a
// record that comes from a file or a copy, the plan and 3D patches and their styles, the
// storing of the record on the plan patch, and the hand-over of a real object to the scene.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// What creation reads from the main window.
struct MainDefaults {
  hg::Handle ax2 = 0, ax3 = 0;  // axes2D, axes3D
  rt::Value objectColor;        // ObjectColor
  double objectHeight = 0;      // ObjectHeight
  double meshAspectRatio = 0;   // MeshAspectRatio
  rt::Value outline;            // foregroundcolor of BackGroundColor
};
MainDefaults maindefaults(hg::Handle hfig);
// A number key of the main window; rt::RuntimeError when it is not a finite number.
double windowscalar(hg::Handle hfig, std::string_view key);
// Only the two axes (images read nothing else).
MainDefaults mainaxes(hg::Handle hfig);

// Checks of a record of kind `kind` before any of its geometry is used: each raises
// rt::RuntimeError naming the object and the key.
// Positions, lengths and heights in metres, and angles in degrees, that a stored record or a
// window key may hold: beyond this the views cannot draw the scene. Projected map coordinates
// (northings up to 10,000 km) stay inside, so models placed in survey coordinates still open.
inline constexpr double kCoordinateLimit = 1e7;
// True when |v| <= kCoordinateLimit.
bool withinlimit(double v);

// Keys of a panel's or a prism's record that its creation computes again (its 3D patch, mesh,
// normals, free edges and outline of faces): a stored record may lack them.
bool isrecomputedkey(std::string_view k);

class RecordCheck {
 public:
  RecordCheck(const rt::Value& rec, std::string_view kind);
  const rt::Value& key(std::string_view name) const;  // present
  double number(std::string_view name) const;         // finite real scalar
  double positive(std::string_view name) const;       // finite, > 0
  void flag(std::string_view name) const;             // 0 or 1
  void fraction(std::string_view name) const;         // finite scalar in [0, 1]
  void colour(std::string_view name) const;           // 3 values in [0, 1]
  void text(std::string_view name) const;             // a character row
  void list(std::string_view name) const;             // [], a cell or a struct array
  void point(std::string_view name) const;            // 2 finite values
  void coordinates(std::string_view name) const;      // finite numbers within the limit
  // np x 2 finite plan points, minRows <= np <= maxRows.
  rt::Matrix points(std::string_view name, std::size_t minRows, std::size_t maxRows) const;
  // Every key of `keys` present.
  void keys(const std::vector<std::string>& keys) const;
  // Empty, or an energy evolution record the evolution window can show.
  void evolution(std::string_view name) const;

 private:
  [[noreturn]] void fail(std::string_view name, std::string_view what) const;
  const rt::Value& rec_;
  std::string kind_;
};

// Drawn plan points P of an object of kind `kind`: minRows to maxRows rows of 2 finite
// coordinates, else rt::RuntimeError.
rt::Matrix drawnpoints(std::string_view kind, const rt::Value& P, std::size_t minRows,
                       std::size_t maxRows);

// The record with `name` set to `v` when it has no such key.
void fillin(rt::Value& rec, std::string_view name, const rt::Value& v);

// A real object's record for a drawn outline of minPoints to maxPoints points: every key of
// `keys` empty, then the kind, a new name, the outline and the defaults every real object
// starts with (turned 0, edit mode "move", centred on its outline's mean, coloured
// ObjectColor, active and visible).
struct DrawnKind {
  std::string kind;
  std::vector<std::string> keys, modes;
  std::size_t minPoints = 3, maxPoints = static_cast<std::size_t>(-1);
};
rt::Value drawnrealrecord(hg::Handle hfig, const MainDefaults& d, const DrawnKind& k,
                          const rt::Value& P);
// A stored real object's record with what older records lack filled in: alpha 0, and both
// measuring-mesh keys emptied when one of them is missing. True when they were emptied.
bool completedrealrecord(rt::Value& rec);
// The checks every stored real object passes: all its keys, its numbers, flags, colour and
// rotation centre. The outline is the kind's to check.
void checkrealrecord(const RecordCheck& c, const std::vector<std::string>& keys);
// The mesh keys X, Y, Z (columns), tri, vnor, tabc of a real object's record.
void setmesh(rt::Value& rec, const std::vector<double>& X, const std::vector<double>& Y,
             const std::vector<double>& Z, const rt::Matrix& tri, const rt::Matrix& vnor,
             const rt::Matrix& tabc);

// Stores the keys of `order` from `rec` on h, in that order.
void storerecord(hg::Handle h, const rt::Value& rec, const std::vector<std::string>& order);

// The plan outline P (np x 2) as patch data: vertices [P level] and one face over them all.
struct PlanFace {
  rt::Value vertices, faces;
};
PlanFace planface(const rt::Matrix& P, double level);

// The plan outline P (np x 2) as a patch of one face at `level`, tagged `kind`, named
// `name`, pickable and calling the main window's double click.
hg::Handle planpatch(hg::Handle ax2, const rt::Matrix& P, double level, const std::string& kind,
                     const std::string& name, const hg::PropList& style);
// The same from its vertices (nv x 3) and faces.
hg::Handle planpatch(hg::Handle ax2, const rt::Value& vertices, const rt::Value& faces,
                     const std::string& kind, const std::string& name, const hg::PropList& style);
// The plan points P (np x 2) as a line at `level` in `colour`, tagged `kind`, named `name`,
// pickable and calling the main window's double click.
hg::Handle planline(hg::Handle ax2, const rt::Matrix& P, double level, const std::string& kind,
                    const rt::Value& name, const rt::Value& colour);
// Plan patch or line: dashed when the record is inactive, hidden when visible2D is 0.
void planstate(hg::Handle h, const rt::Value& rec);

// A 3D patch in ax3 of the faces tri over the vertices whose coordinates the lists X, Y and Z
// hold.
hg::Handle xyzpatch3d(hg::Handle ax3, const rt::Value& tri, const rt::Value& X, const rt::Value& Y,
                      const rt::Value& Z);
// The 3D copy h3 of an object tied to its plan object, announced as joining the 3D axes ax3
// of window hfig, and hidden when the record's visible3D is 0.
void join3d(hg::Handle hfig, hg::Handle ax3, hg::Handle h3, hg::Handle plan, const rt::Value& rec);

// The 3D copy of a real object's mesh, tagged `kind` and named `name`, linked to its plan
// patch, pickable and calling the main window's 3D edit; hidden when visible3D is 0.
hg::Handle realpatch3d(hg::Handle ax3, const rt::Value& rec, const std::string& kind,
                       hg::Handle plan, const hg::PropList& style);

// Light for the 3D copy, then, for an active object, its triangles into the scene set and,
// for one just drawn, its announcement (the cut mesh, shadows and masks follow).
void enterscene(hg::Handle hfig, hg::Handle plan, const rt::Value& rec, bool drawn);
// The same without the light (a 3D copy that shows map colours is not lit).
void joinscene(hg::Handle hfig, hg::Handle plan, const rt::Value& rec, bool drawn);

// Vertex numbers and coordinates as values: [] for an empty table.
rt::Value tablevalue(const rt::Matrix& m);
rt::Value columnvalue(const std::vector<double>& v);
// Mean of the rows of P (1 x 2).
rt::Value meanpoint(const rt::Matrix& P);
rt::Value textlist(const std::vector<std::string>& items);

}  // namespace gn
