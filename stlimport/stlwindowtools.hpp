// The operations behind the STL window's tools, keys and dialogs that the window and its
// tests reach directly (the tool framework reaches them through stltools.hpp).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// --- model lighting ---------------------------------------------------------------------
// The lighting values: one per face (triangle normals) or per corner (vertex normals).
void UpdateML(hg::Handle hfig);
// A step of the marker's drag: the pointer's pick line against the transparent sphere.
void MoveML(hg::Handle hfig);
// The marker placed from the stored angles.
void UpdateSphereML(hg::Handle hfig);
// The parallel and the meridian through the marker (angles in radians).
void UpdateParallelMeridianML(hg::Handle hfig, double theta, double phi);
void UpdateInfoML(hg::Handle hfig);
// "Azimutal angle: %i° - Elevation angle: %i° - Distance: %s - %s"
std::string lightinginfo(double theta, double phi, double distance, double Rs, double normaltype);
// Azimuth and elevation (radians) of point P seen from centre P0 on a sphere of radius Rs.
std::pair<double, double> lightangles(const std::vector<double>& P, const std::vector<double>& P0,
                                      double Rs);

// --- triangle creation --------------------------------------------------------------------
// One double click of the creation tool (a vertex picked under the pointer).
void CreateTriangle(hg::Handle hfig);

// --- plane cut --------------------------------------------------------------------------
// icalc: cut again (true) or only restyle from the last cut (false).
void UpdatePlaneCut(hg::Handle hfig, bool icalc = true);
// A point of the cutting plane at fraction t of the model's extent along the plane normal,
// moved by less than 1e-4 on each coordinate.
std::vector<double> PointFromPlane(const rt::Matrix& vertices, const std::vector<double>& nor,
                                   double t);

// --- colouring --------------------------------------------------------------------------
// Without a map: the colour-map chooser; each map clicked comes back here.
void LoadColormap(hg::Handle hfig, const std::optional<rt::Matrix>& cmap = std::nullopt);
void ScrambleColormap(hg::Handle hfig);
void RandomColormap(hg::Handle hfig);

// --- dialogs ------------------------------------------------------------------------------
void UpdateButtonsSGS(hg::Handle hdlg);
void SetSGS();
void UpdateButtonsSA(hg::Handle hdlg);
void SetSA();
void SearchDomainsSA(hg::Handle hdlg);
void SearchClustersSA(hg::Handle hdlg);

// --- exports of the keys ------------------------------------------------------------------
// One ASCII STL file per domain into the folder `name` of `reper`; the files of an earlier
// export that this one does not write again are removed by their exact names.
void ExportDomainsSTL(hg::Handle hfig);

}  // namespace gn
