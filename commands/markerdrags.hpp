// Drags of the markers of the main window's plan: the view point (moved or lifted), the
// rotation point of the selected object, the axis lines of the user's origin and the free
// corner of the selection rectangle. Each tool is one pointer-motion step on the current
// window; the dispatcher installs it at the press and finishes the drag at the release.
#pragma once

namespace gn {

// The nearest whole multiple of the grid step (halves away from zero).
double snaptogrid(double v, double step);

// The lifted height: z0 + dy, dy in whole grid steps when snapping (step > 0), never below 0.
double liftedheight(double z0, double dy, double step, bool snap);

void movevp();
void liftvp();
void moverp();
void movea();
// End of the origin drag: the axis lines give the new origin.
void endmovea();
void movesgi();

}  // namespace gn
