// The colour-map editor "Create colormaps": the map of a view window shaped by dragging the
// key values of its red, green and blue components, shown as a colour strip and handed back
// to that window (at once while "apply" is ticked). Several editors may be open, each bound
// to the window it was opened from; every callback acts on the editor whose control fired.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/matrix.hpp"

namespace gn {

// Opens a new editor on the window whose callback is running (nothing outside callbacks).
void ccolormap();
// An action of the editor's controls ("toggle", "prepareMoveP", "load", ...; "init" opens a
// new editor). Any other text does nothing.
void ccolormap(const std::string& action);
// Registers "ccolormap" with the callback router (done by the functions above as well).
void register_ccolormap();

// Opens an editor bound to `calling` and returns it (NaN when the icon library is missing).
// Opening leaves the calling window's map and bar settings as they were.
hg::Handle initCCM(hg::Handle calling);
// Applies the map of `editor` to its calling window (nothing when that window is gone).
void RefreshCCM(hg::Handle editor);
// "IconDir" or "ConfigDir" of the installation; empty for any other parameter.
std::string GetPathCCM(const std::string& parameter, const std::string& app);

// The key values of the three components, key i at (i-1)/(nP-1), values in 0..1.
struct KeyRows {
  std::vector<double> r, g, b;
  std::size_t size() const { return r.size(); }
  std::vector<double>& row(char c) { return c == 'r' ? r : c == 'g' ? g : b; }
  const std::vector<double>& row(char c) const { return c == 'r' ? r : c == 'g' ? g : b; }
};

// Row round(1 + (i-1)(m-1)/(n-1)) of `CM` for i = 1..n: no blending between rows. n = 1
// gives the first row; n = 0 or an empty map raise rt::RuntimeError.
rt::Matrix interpole(const rt::Matrix& CM, std::size_t n);
// The editor's map: the key colours themselves when `separate`; else the 256-colour linear
// interpolation of the keys (clamped to 0..1), sampled at `discrete` rows when not 0.
rt::Matrix editormap(const KeyRows& keys, bool separate, std::size_t discrete);
// The key rows of a map sampled at n keys.
KeyRows keysof(const rt::Matrix& map, std::size_t n);
// The rows resampled at n evenly spaced keys on their piecewise-linear curves.
KeyRows resampled(const KeyRows& keys, std::size_t n);
// A context-menu operation that needs no dialog ("RG", "LR", "Rlin+", ...): false for a tag
// it does not know (the dialog ones "Rval", "Rlin" included).
bool menuoperation(const std::string& tag, KeyRows& keys);
// round(a + (b-a)(i-1)/(n-1)) / 255 for i = 1..n, a and b in 0..255.
std::vector<double> ramp(double a, double b, std::size_t n);
// A pointer height snapped to the nearest of the levels k/255 (halfway: the lower), 0..1.
double snaplevel(double y);
// The cell (1..m) of a strip of m colours under the horizontal position x.
std::size_t stripcell(double x, std::size_t m);
// The strip read-outs of a colour: "RGB: %3i %3i %3i" and "HSV: %3i %3i %3i".
std::string rgbreadout(double r, double g, double b);
std::string hsvreadout(double r, double g, double b);
// The colour map text file: "%3i %3i %3i \r\n" per row of round(255 * map).
std::string colormaptext(const rt::Matrix& map);

}  // namespace gn
