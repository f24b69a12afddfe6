// What the "Select objects" window and the "Multiple selection" window do alike to the objects
// they act on: activation, one colour or the colours of a map, and the STL export.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// An object acted on: its plan patch, its kind, and the window's copy that shows it (not a
// handle when there is none).
struct ActedObject {
  hg::Handle h;
  std::string type;
  hg::Handle copy;
};

// Runs `work` under the progress window `text`, which is closed whatever happens.
void withprogress(const std::string& text, const std::function<void()>& work);

// Deletes the objects (and those tied to them) through `SelectionServices::deleteobjects`,
// which refreshes the main window's scene and objects menu once, and marks the model changed.
// While the main window's updates are off that refresh waits; the deletion forces it then.
void deleteselectedobjects(hg::Handle hfig, const std::vector<hg::Handle>& objects);

// The window the open colour-map chooser serves (its "gnomara" key); not a handle when no
// chooser is open.
hg::Handle colormapchoosertarget();

// Makes the objects active (or inactive): the record, the plan outline ("-" or "--") and, for
// the kinds of the scene triangle set, their triangles in or out of it. Under the progress
// window the cut mesh, the masks and the shadows are computed again when an object changed
// (always with `recomputeanyway`), and the model is marked changed; then the objects menu is
// rebuilt. The count of changed objects.
std::size_t setobjectsactive(hg::Handle hfig, const std::vector<ActedObject>& objects, bool on,
                             bool recomputeanyway);

// Gives object k colour k: its rows of the scene set, its edit operation "color" and the face
// colour of its copy (of the solid kinds only with `solidcopiesonly`); then the cut mesh and the
// masks are computed again, under the progress window.
void recolourobjects(hg::Handle hfig, const std::vector<ActedObject>& objects,
                     const std::vector<rt::Value>& colours, bool solidcopiesonly);

// n colours of the map `cmap` (rows r g b), its first and last among them, in random order.
std::vector<rt::Value> shuffledcolours(const rt::Value& cmap, std::size_t n);

// One ASCII STL file of the objects (vertices, faces, normals of all of them), saved where the
// user says: the folder of the model file or the configured STL folder, the object's name when
// there is one object, else the model's name with "-part". `beforedialog` runs just before the
// save dialog opens. False, after the error box `emptymessage`, when there is no triangle.
bool exportobjectsstl(hg::Handle hfig, const std::vector<ActedObject>& objects,
                      const std::string& emptymessage, const std::function<void()>& beforedialog);

}  // namespace gn
