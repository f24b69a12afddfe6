// Picking the scene objects under the pointer in the plan is not built yet: its entry point
// does nothing yet.
#pragma once

namespace gn {

// Called on a right press on the empty plan, instead of a view drag: does nothing yet.
void objectsunderpointer();

}  // namespace gn
