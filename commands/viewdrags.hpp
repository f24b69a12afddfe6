// Navigation of the plan and the 3D view with the pointer: one handler per kind of view drag,
// called on every pointer move of the drag on the window being dragged (the main window or
// a separate plan or 3D window). They change limits or camera properties only; grid, axis
// lines, shadows and masks wait for the release.
#pragma once

#include <array>

#include "platform/graphics/callback.hpp"

namespace gn {

// Pointer offset of a drag: k × (cp0 − cp) / [W H], positive when the pointer moved left
// (first element) or down (second) from cp0.
std::array<double, 2> dragoffset(const std::array<double, 2>& cp0, const std::array<double, 2>& cp,
                                 const std::array<double, 2>& size, double gain);

// Zoom fraction of a vertical offset: −d / 70 held within [−0.9, 0.9]; positive zooms in.
double zoomfraction(double dy);

// Plan drags: pan and zoom about the view centre.
void movefunc2d();
void zoomfunc2d();
// 3D drags: orbit, zoom and pan of the camera.
void rotatefunc3d();
void zoomfunc3d();
void movefunc3d();
// 3D drags of the "on shoulder" camera: turn, walk and view angle, measured from the press.
void turnleftright();
void moveforwardbackward();
void cameraangle();

// Magnifies the view of the 3D axes ax by zf (> 1 zooms in) through its view angle.
void camzoom2(hg::Handle ax, double zf);

}  // namespace gn
