// What the axes renderer draws, as plain arrays: every child of an axes turned into
// triangles, line segments, markers, a texture or a text anchor, ready to upload to the GPU
// (picking works on the model: picking.hpp). An item is rebuilt only when its object changed, or when the
// colours it took from the colour map and the colour limits changed. No Qt here, so the
// building is tested without a display.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/graphics/camera.hpp"
#include "platform/graphics/navigation.hpp"
#include "platform/graphics/properties.hpp"
#include "platform/runtime/value.hpp"

namespace hgqt {

using Rgba = std::array<std::uint8_t, 4>;

enum class Lighting : std::uint8_t { None, Flat, Gouraud };
enum class BackFace : std::uint8_t { Unlit, Lit, ReverseLit };
enum class MarkerShape : std::uint8_t { None, Circle, Square, Point, Plus, Other };

// Dash pattern of a line style: 16 bits, one per pixel step, low bit first; 0 draws nothing.
std::uint16_t dash_pattern(const std::string& line_style);

struct Material {
  float ambient = 0.3f, diffuse = 0.6f, specular = 0.9f, exponent = 10.f, reflectance = 1.f;
};

struct LightSource {
  hg::Vec3 position{1, 0, 1};  // data units; a direction for an infinite light
  bool local = false;
  std::array<float, 3> color{1, 1, 1};
};

// Everything one object draws. Triangles and segments list their vertices (3 and 2 per
// primitive); colours are RGBA bytes per vertex.
struct DrawItem {
  hg::Handle handle = 0;
  hg::Type type = hg::Type::Patch;
  bool visible = true;
  bool hit_test = true;
  bool clipping = true;

  std::vector<float> tri_xyz;     // 3 floats per vertex
  // When not empty, the triangles as 0-based numbers of the vertices above (3 per triangle),
  // which are then shared between triangles instead of listed 3 per triangle.
  std::vector<std::uint32_t> tri_index;
  std::vector<float> tri_normal;  // 3 floats per vertex, data units; empty when unlit
  std::vector<Rgba> tri_rgba;     // per vertex
  std::vector<float> tri_uv;      // 2 floats per vertex when textured
  Lighting lighting = Lighting::None;
  BackFace back_face = BackFace::ReverseLit;
  Material material;
  float offset_bias = 0;  // FaceOffsetBias: pulls faces towards the viewer
  // Every edge has its own face's colour: the edges only fill out the faces (the pixels along
  // a seam between two of them), and a line of another object along them shows as over the
  // faces (the renderer sets the whole item a few depth steps back).
  bool edges_as_faces = false;

  std::vector<float> seg_xyz;  // 3 floats per vertex, 2 vertices per segment
  std::vector<Rgba> seg_rgba;
  float line_width = 0.5f;  // points
  std::uint16_t dash = 0xFFFF;

  std::vector<float> mark_xyz;  // 3 floats per marker
  std::vector<Rgba> mark_edge, mark_face;  // per marker; alpha 0 draws nothing
  MarkerShape marker = MarkerShape::None;
  float marker_size = 6;  // points

  // Texture picture (row 0 at v = 0), RGBA bytes row by row. A picture's texels (not a colour
  // map's) are given up by the renderer once its GPU holds them, so that a picture is not held
  // twice (256 MB a copy at 8000 x 8000 pixels); the item's size stays in tex_w and tex_h.
  mutable std::vector<Rgba> texture;
  int tex_w = 0, tex_h = 0;
  // The texture is the colour map, read at its nearest entry: interpolated faces coloured
  // through the map look up their interpolated value (the corners are white, `tri_uv` the
  // place of their value along the map).
  bool map_texture = false;

  bool translucent = false;  // some alpha below 1: drawn after the opaque items
  bool clear_corners = false;  // some triangle corner of alpha 0 (its pixels are not drawn)
  bool uses_colormap = false;
  // When every colour of the triangles comes from the colour map (and nothing else of the
  // item does), the value each triangle vertex was coloured from: a new map or new limits
  // then only map these again (`recolor`) instead of building the item anew.
  std::vector<double> tri_cvalue;
  bool cvalue_scaled = true;
  hg::Bounds bounds;  // of the finite data points, for the automatic limits
  // When all the triangles lie in one plane: its unit normal (largest component positive) and
  // its offset d (normal . point = d). Surfaces in one plane are drawn in their order.
  bool planar = false;
  std::array<double, 4> plane{};
  std::uint64_t serial = 0;  // changes whenever the item is rebuilt (GPU buffers follow)
  // Change only when `tri_index` and `tri_rgba` change: a shadow moving with the sun keeps
  // its faces and colour, and their buffers are not uploaded again.
  std::uint64_t index_serial = 0, rgba_serial = 0;
  // Changes when anything but the triangles' colours changes: a recoloured item keeps its
  // positions, index list and the rest on the GPU, and only its colours go up again.
  std::uint64_t shape_serial = 0;
  // Set by a build that left `tri_index` or `tri_rgba` as the previous build made them.
  bool kept_index = false, kept_rgba = false;
  // The face table `tri_index` was made from when every vertex was usable (else empty); held,
  // so that its storage is not written over while the index list stands for it.
  rt::Value index_source;
  // Set by a build that listed the corners of every face, three a face in face order (shared
  // through `tri_index` or not): the next build on as many faces may write over them.
  bool every_face_listed = false;
  // With an outline drawn from a list of every face (unlit): each corner's vertex of the patch
  // (0-based) and, a byte a face, which of its edges the outline draws (bit k: edge k). A
  // build that finds the leading and trailing faces as they were keeps their triangles and
  // outline and lists only the faces between (a sky mask with pieces put in or taken out).
  std::vector<std::uint32_t> tri_vertex;
  std::vector<std::uint8_t> face_edges;
  // Set by such a build: the item was written over that of serial `patched_from`, in which
  // it listed `relisted_corners` triangle corners anew (the others moved or stayed).
  std::uint64_t patched_from = 0;
  std::size_t relisted_corners = 0;
  // Faces whose outline edges the build looked for anew among their neighbours (the others
  // drew the edges they drew before).
  std::size_t outlined_faces = 0;
};

// The colour context of an axes: the figure colour map and the colour limits.
struct ColorContext {
  std::vector<std::array<double, 3>> colormap;
  double cmin = 0, cmax = 1;
  bool operator==(const ColorContext&) const = default;
};

// One colour of the map for an indexed value: `scaled` through the limits, or `direct`
// (1-based, floored). NaN gives no colour (alpha 0).
Rgba indexed_color(const ColorContext& cc, double value, bool scaled);

// New colours of the triangles from `tri_cvalue` through `cc`, alphas kept (for a map texture:
// the new map and the values' places along it); false (and nothing changed) when the item's
// colours cannot be mapped again that way.
bool recolor(DrawItem& it, const ColorContext& cc);

// Builders, one per drawable type. `cc` is used for indexed colours. `spare`, the object's
// previous item, lends its arrays to the new one where they can be written over.
DrawItem build_item(hg::Handle h, const ColorContext& cc, DrawItem* spare = nullptr);

// The view of an axes as it is drawn: limits (automatic ones from the children's data),
// colour limits and the camera, as the model gives them.
struct AxesLook {
  hg::ViewState view;
  ColorContext colors;
  std::vector<LightSource> lights;
  std::array<float, 3> ambient_color{1, 1, 1};
  bool lit = false;  // some visible light
  bool is_2d = true;
};

// Tick values at "nice" steps (1, 2, 5 times a power of ten) covering [lo hi], about `count`.
std::vector<double> nice_ticks(double lo, double hi, int count = 6);

// The view state of an axes (the camera's reading of its properties) with the limits it is
// drawn with.
hg::ViewState view_state_of(hg::Handle ax, const std::array<double, 2>& xl,
                            const std::array<double, 2>& yl, const std::array<double, 2>& zl);

// The draw list of one axes: one item per drawable child, kept up to date incrementally.
class DrawList {
 public:
  explicit DrawList(hg::Handle axes) : axes_(axes) {}

  // Marks an object as changed (any property); the next update rebuilds it.
  void invalidate(hg::Handle h) { dirty_.insert(h); }
  // Marks everything changed (colour map, axes properties that reach every item).
  void invalidate_all() { all_dirty_ = true; }
  // Brings the items in line with the model; returns the look of the axes.
  const AxesLook& update();

  const AxesLook& look() const { return look_; }
  // Items in drawing order: the children of the axes oldest first.
  const std::vector<const DrawItem*>& items() const { return order_; }
  // Whether an object has an item.
  bool holds(hg::Handle h) const { return items_.count(h) != 0; }
  // Text children, oldest first (drawn by the painter, over the picture).
  const std::vector<hg::Handle>& texts() const { return texts_; }
  // How many items the last update rebuilt.
  std::size_t rebuilt() const { return rebuilt_; }
  // False when a new colour map changes none of the items (none takes its colours from it and
  // none waits to be built).
  bool colours_through_map() const;
  hg::Handle axes() const { return axes_; }

 private:
  hg::Handle axes_;
  std::unordered_map<hg::Handle, DrawItem> items_;
  std::unordered_set<hg::Handle> dirty_;
  bool all_dirty_ = true;
  std::vector<const DrawItem*> order_;
  std::vector<hg::Handle> texts_;
  AxesLook look_;
  std::size_t rebuilt_ = 0;
  std::uint64_t serial_ = 0;
};

}  // namespace hgqt
