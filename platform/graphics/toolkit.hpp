// What the subsystems need of the windowing toolkit beside windows and dialogs: picture files
// and what the graphics library says of the graphics adapter. Plain C++: the Qt session
// installs the toolkit's own services (as it installs the event loop, the text measure and
// the standard dialogs); headless tests install scripted answers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/callback.hpp"
#include "platform/runtime/value.hpp"

namespace hg {

// A picture as read from a file, its first row the top row of the file. True colour:
// uint8 rows x columns x 3; grey: uint8 rows x columns; indexed: uint8 rows x columns of
// 0-based indices into `colormap` (n x 3, values in 0..1), which is [] for the other kinds.
struct Picture {
  rt::Value pixels;
  rt::Value colormap;
};

// Pictures larger than this many pixels are refused from their size alone, before any
// pixel is read, so that a file cannot make the program allocate without bound.
inline constexpr double kMaxPicturePixels = 64e6;
// Picture files larger than this are refused from their size alone, before they are opened:
// a decoder may read a whole file looking for what ends a picture (a JPEG file of 1 GB whose
// data stops early took 30 s). It is 16 bytes for each pixel of the largest picture read,
// twice the most a pixel takes in a file (four channels of 16 bits, uncompressed), which
// leaves room for what a file holds besides its first picture.
inline constexpr std::uint64_t kMaxPictureFileBytes = 16 * 64'000'000;

// The pixels a figure's window takes around its Position (the drawing area): the borders on
// the left, bottom and right, and on top the title bar with the window's menu bar and tool
// bars. The defaults stand for a usual frame when the window system tells nothing.
struct WindowFrame {
  double left = 4, bottom = 4, right = 4, top = 30;  // top: a border and a 26-pixel title bar
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;
  // The first picture of a file. Throws rt::RuntimeError when it cannot be read, when the
  // file is cut short (picture_is_cut: a reader would fill in what it lacks), when it is a
  // damaged JPEG file (jpeg_damage: its reader would fill in what is damaged) or when it holds
  // more than kMaxPicturePixels pixels. This and picture_info refuse a file that is not a
  // regular file (a named pipe, a device, a socket, a folder) or one of more than
  // kMaxPictureFileBytes at once, without opening it.
  virtual Picture read_picture(const std::string& file) = 0;
  // 1 x n struct, one element per picture of the file: Filename, FileSize, Format (lower
  // case: "png", "jpg", "bmp", "tif", "gif", ...), Width, Height, BitDepth, ColorType
  // ("truecolor", "grayscale" or "indexed"). Throws rt::RuntimeError when unreadable.
  virtual rt::Value picture_info(const std::string& file) = 0;
  // Struct of texts Version, Vendor, Renderer, Visual, then MaxTextureSize (a number),
  // Software (logical) and Extensions (a cell column), as the graphics library reports them.
  virtual rt::Value renderer_info() = 0;
  // The frame of a figure's window as shown (or as it will be when shown).
  virtual WindowFrame window_frame(Handle fig) { return {}; }
  // Where the pointer is now, in screen pixels from the bottom left (1-based); none when the
  // window system does not say (the model's last pointer event stands then).
  virtual std::optional<std::array<double, 2>> pointer_location() { return std::nullopt; }
  // The part of the screen windows may take (panels and task bars left out), as a Position
  // in screen pixels from the bottom left (1-based); none when the window system does not say
  // (the whole ScreenSize stands then).
  virtual std::optional<std::array<double, 4>> work_area() { return std::nullopt; }
};

// The services in use; until some are installed, each raises rt::RuntimeError.
Toolkit& toolkit();
void set_toolkit(Toolkit* t);  // nullptr: none

// The platform's names for them.
Picture imread(const std::string& file);
rt::Value imfinfo(const std::string& file);
rt::Value opengl_data();  // opengl('data')

}  // namespace hg
