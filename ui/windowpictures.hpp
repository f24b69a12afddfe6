// Pictures of windows ("print" in this program): the file asked for, the window captured
// as shown or drawn again at a multiple of its size and reduced (anti-aliasing), and the
// picture written in the format that the file's extension names.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace gn {

// Where and how a picture is written.
struct PictureFile {
  std::string file;         // the name given, with ".png" appended for another extension
  std::string format;       // "png", "bmp", "tif" or "jpeg"
  std::string compression;  // "packbits" for TIFF, else empty
  int quality = 0;          // 100 for JPEG, else 0
};
// The rules of the extension, compared in lower case: .png, .bmp, .tif (PackBits),
// .jpg/.jpeg (quality 100); anything else, also none, is PNG under the name + ".png".
PictureFile picturefile(const std::string& file);

// The toolkit's side, installed by the program at start-up (tests install their own).
struct PictureHooks {
  // The window's own pixels as shown: uint8 rows x columns x 3.
  std::function<rt::Value(hg::Handle fig)> getframe;
  // The window drawn again at `factor` times its size in pixels: uint8 rows x columns x 3.
  std::function<rt::Value(hg::Handle fig, double factor)> render;
  // Writes a true-colour picture; raises rt::RuntimeError on failure.
  std::function<void(const rt::Value& picture, const PictureFile& target)> imwrite;
};
void set_picture_hooks(PictureHooks hooks);

// The window's picture as shown. rt::RuntimeError without a toolkit.
rt::Value getframe(hg::Handle fig);
// Writes a picture by the rules of picturefile; returns the file actually written. A picture
// that cannot be written is reported here, for every caller: picturefailure shows the lines
// "Unable to save picture file <file>.", the toolkit's reason (which names the system's:
// "Permission denied", "No space left on device", ...) and then `outcome` (what the caller
// kept), the old file stays, and nullopt is returned.
std::optional<std::string> writepicture(const rt::Value& picture, const std::string& file,
                                        const std::vector<std::string>& outcome = {});
// Says that pictures could not be written: an error box of `lines` and the same text on the
// console (standard error).
void picturefailure(const std::vector<std::string>& lines);

// 1: the anti-aliased picture is available (it is our own: drawn larger, then reduced).
int param_checkantialiasing();

// The window drawn at `factor` times its size and reduced back to the window's size with
// bilinear interpolation (pixel centres kept): rows x columns x 3 uint8.
rt::Value antialiasing(hg::Handle hfig, double factor);
// A uint8 rows x columns x 3 picture reduced by 1/factor: round(rows / factor) x
// round(columns / factor), each pixel interpolated bilinearly at its centre.
rt::Value reducepicture(const rt::Value& picture, double factor);

// Saves a picture of a window. An empty `file` asks for it in the save dialog, started in
// the folder of the last picture or model (the main window's `Directory`), which then keeps
// the chosen folder. The window's `AntiAliasing` (0 when absent) above 1 takes the
// anti-aliased picture, else the window as shown.
void gnomaraprint(hg::Handle hfig, const std::string& file = {});
void gnomaraprint();  // the current window

}  // namespace gn
