// The object list window and the pick of the objects under the pointer are not built yet:
// their entry points do nothing yet.
#pragma once

namespace gn {

void listselection();
// Called on a right press on the empty plan, instead of a view drag.
void objectsunderpointer();

}  // namespace gn
