#include "platform/graphics/qt/drawlist.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "platform/graphics/axescamera.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/picking.hpp"
#include "platform/graphics/polygons.hpp"
#include "platform/graphics/qt/pixeltiles.hpp"

namespace hgqt {

namespace {

constexpr Rgba kNoColor{0, 0, 0, 0};

// An array's rows, columns and pages (every dimension after the second counted as pages).
void set_shape(const rt::Dims& d, std::size_t& rows, std::size_t& cols, std::size_t& pages) {
  rows = d[0];
  cols = d.size() > 1 ? d[1] : 1;
  pages = 1;
  for (std::size_t k = 2; k < d.size(); ++k) pages *= d[k];
}

// The numbers of a value, column-major, without a copy when it holds doubles.
class Numbers {
 public:
  explicit Numbers(const rt::Value& v) : value_(v) {
    if (!(v.is_numeric() || v.is_logical()) || v.isempty()) return;
    if (v.is_double() && !v.is_complex()) {
      p_ = v.data();
    } else {
      copy_ = v.to_doubles();
      p_ = copy_.data();
    }
    set_shape(v.dims(), rows_, cols_, pages_);
  }
  bool empty() const { return p_ == nullptr; }
  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }
  std::size_t pages() const { return pages_; }
  std::size_t size() const { return rows_ * cols_ * pages_; }
  double operator[](std::size_t i) const { return p_[i]; }
  const double* data() const { return p_; }
  // The value read when its numbers are read in place (doubles), else an empty value.
  rt::Value source() const { return copy_.empty() && p_ ? value_ : rt::Value(); }
  double at(std::size_t r, std::size_t c, std::size_t k = 0) const {
    return p_[r + rows_ * (c + cols_ * k)];
  }

 private:
  rt::Value value_;  // keeps the storage alive
  std::vector<double> copy_;
  const double* p_ = nullptr;
  std::size_t rows_ = 0, cols_ = 0, pages_ = 0;
};

// Colour values (CData, FaceVertexCData, a texture's picture), column-major, read in place
// when they are doubles or bytes: a picture of bytes read as doubles would take eight times its
// size (1.5 GB for a picture of 8000 x 8000 pixels). Other classes are read as doubles.
class ColorValues {
 public:
  explicit ColorValues(const rt::Value& v)
      : bytes_value_(is_bytes(v) ? v : rt::Value()),
        bytes_(is_bytes(v) ? v.typed_data<std::uint8_t>() : nullptr),
        numbers_(bytes_ ? rt::Value() : v) {
    if (bytes_) set_shape(v.dims(), rows_, cols_, pages_);
  }
  bool empty() const { return bytes_ ? false : numbers_.empty(); }
  std::size_t rows() const { return bytes_ ? rows_ : numbers_.rows(); }
  std::size_t cols() const { return bytes_ ? cols_ : numbers_.cols(); }
  std::size_t pages() const { return bytes_ ? pages_ : numbers_.pages(); }
  std::size_t size() const { return rows() * cols() * pages(); }
  double operator[](std::size_t i) const { return bytes_ ? bytes_[i] : numbers_[i]; }
  // A colour component as 0..1 (uint8 true colours count 0..255).
  double unit(std::size_t i) const { return bytes_ ? bytes_[i] / 255.0 : numbers_[i]; }
  // The values when they are uint8, else null.
  const std::uint8_t* bytes() const { return bytes_; }

 private:
  static bool is_bytes(const rt::Value& v) {
    return v.class_id() == rt::ClassId::UInt8 && !v.isempty();
  }
  rt::Value bytes_value_;  // keeps the bytes alive
  const std::uint8_t* bytes_;
  Numbers numbers_;  // any other class
  std::size_t rows_ = 0, cols_ = 0, pages_ = 0;
};

std::uint8_t byte_of(double x) {
  if (!(x > 0)) return 0;
  if (x >= 1) return 255;
  return static_cast<std::uint8_t>(std::lround(x * 255));
}

Rgba rgba(double r, double g, double b, double a = 1) {
  if (std::isnan(r) || std::isnan(g) || std::isnan(b)) return kNoColor;
  return {byte_of(r), byte_of(g), byte_of(b), byte_of(a)};
}

// An RGB triple as a colour; false (and `out` unchanged) for words and anything else.
bool rgb_of(const rt::Value& v, Rgba& out) {
  if (!v.is_numeric() || v.numel() != 3) return false;
  out = rgba(v[0], v[1], v[2]);
  return true;
}

std::string word_of(const rt::Value& v) { return v.is_char() ? hg::lower(v.str()) : std::string(); }

hg::Vec3 point(const Numbers& xyz, std::size_t r) {
  return {xyz.at(r, 0), xyz.at(r, 1), xyz.cols() > 2 ? xyz.at(r, 2) : 0.0};
}

bool finite(const hg::Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

void push(std::vector<float>& out, const hg::Vec3& p) {
  out.push_back(static_cast<float>(p.x));
  out.push_back(static_cast<float>(p.y));
  out.push_back(static_cast<float>(p.z));
}

Material material_of(hg::Handle h) {
  Material m;
  m.ambient = static_cast<float>(hg::get_double(h, "AmbientStrength"));
  m.diffuse = static_cast<float>(hg::get_double(h, "DiffuseStrength"));
  m.specular = static_cast<float>(hg::get_double(h, "SpecularStrength"));
  m.exponent = static_cast<float>(hg::get_double(h, "SpecularExponent"));
  m.reflectance = static_cast<float>(hg::get_double(h, "SpecularColorReflectance"));
  return m;
}

Lighting lighting_of(hg::Handle h) {
  const std::string w = hg::get_string(h, "FaceLighting");
  if (w == "none") return Lighting::None;
  if (w == "flat") return Lighting::Flat;
  return Lighting::Gouraud;  // gouraud, phong
}

BackFace back_face_of(hg::Handle h) {
  const std::string w = hg::get_string(h, "BackFaceLighting");
  if (w == "unlit") return BackFace::Unlit;
  if (w == "lit") return BackFace::Lit;
  return BackFace::ReverseLit;
}

// A scalar alpha property; words (flat, interp) count as opaque here.
double alpha_of(const rt::Value& v) {
  if (v.is_numeric() && v.numel() >= 1) return std::clamp(v[0], 0.0, 1.0);
  return 1.0;
}

// Where the colours of a surface-like object come from, and how to read one.
class ColorSource {
 public:
  enum class Per : std::uint8_t { None, All, Face, Vertex, Corner };

  ColorSource(const ColorContext& cc, bool scaled) : cc_(&cc), scaled_(scaled) {}

  // Patch colours: FaceVertexCData (n x 1 indexed, n x 3 true; per vertex when n equals the
  // vertex count, even when it also equals the face count), else CData (corners x faces),
  // read only then: a patch derives CData from FaceVertexCData when it is first read, a copy
  // of the whole table (a sky mask's millions of faces) that drawing does not need.
  template <class ReadCData>
  void from_patch(const rt::Value& fvc, ReadCData read_cdata, std::size_t nfaces,
                  std::size_t nverts, std::size_t corners) {
    if (!fvc.isempty() && (fvc.is_numeric() || fvc.is_logical())) {
      data_.emplace(fvc);
      const std::size_t n = data_->rows(), c = data_->cols();
      truecolor_ = c == 3;
      plane_ = n;
      if (c != 1 && c != 3) return;
      if (n == nverts) per_ = Per::Vertex;
      else if (n == nfaces) per_ = Per::Face;
      else if (n == 1) per_ = Per::All;
      return;
    }
    const rt::Value cdata = read_cdata();
    if (cdata.isempty() || !(cdata.is_numeric() || cdata.is_logical())) return;
    data_.emplace(cdata);
    const std::size_t r = data_->rows(), c = data_->cols(), k = data_->pages();
    truecolor_ = k == 3;
    plane_ = r * c;
    if (k != 1 && k != 3) return;
    if (r * c == 1) per_ = Per::All;
    else if (c == nfaces && r == 1) per_ = Per::Face;
    else if (c == nfaces && r == corners) per_ = Per::Corner;
  }

  // Grid colours (surfaces): CData m x n (x 3) per grid point.
  void from_grid(const rt::Value& cdata, std::size_t m, std::size_t n) {
    if (cdata.isempty() || !(cdata.is_numeric() || cdata.is_logical())) return;
    data_.emplace(cdata);
    truecolor_ = data_->pages() == 3;
    plane_ = data_->rows() * data_->cols();
    if (data_->rows() == m && data_->cols() == n && (data_->pages() == 1 || truecolor_))
      per_ = Per::Vertex;
    else if (data_->size() == 1) per_ = Per::All;
  }

  Per per() const { return per_; }
  bool indexed() const { return per_ != Per::None && !truecolor_; }
  bool scaled() const { return scaled_; }

  // The indexed value of corner i of face j whose vertex is v (0-based), as `at` maps it.
  double value(std::size_t j, std::size_t i, std::size_t v) const {
    switch (per_) {
      case Per::None: return std::nan("");
      case Per::All: return (*data_)[0];
      case Per::Face: return (*data_)[j];
      case Per::Vertex: return (*data_)[v];
      case Per::Corner: return (*data_)[i + j * data_->rows()];
    }
    return std::nan("");
  }

  // The colour of corner i of face j whose vertex is v (0-based).
  Rgba at(std::size_t j, std::size_t i, std::size_t v) const {
    switch (per_) {
      case Per::None: return kNoColor;
      case Per::All: return color(0);
      case Per::Face: return color(j);
      case Per::Vertex: return color(v);
      case Per::Corner: return color(i + j * data_->rows());
    }
    return kNoColor;
  }

 private:
  // Element `index` of the colour data; true colours have their planes plane_ apart.
  Rgba color(std::size_t index) const {
    if (truecolor_) {
      return rgba(data_->unit(index), data_->unit(index + plane_), data_->unit(index + 2 * plane_));
    }
    return indexed_color(*cc_, (*data_)[index], scaled_);
  }

  const ColorContext* cc_;
  bool scaled_;
  std::optional<ColorValues> data_;
  bool truecolor_ = false;
  Per per_ = Per::None;
  std::size_t plane_ = 0;
};

// The ways of colouring faces or edges: one colour, flat (one per face), interpolated, none.
struct Paint {
  enum class Mode : std::uint8_t { None, Solid, Flat, Interp, Texture } mode = Mode::None;
  Rgba solid{0, 0, 0, 255};
};

Paint paint_of(const rt::Value& v) {
  Paint p;
  if (rgb_of(v, p.solid)) {
    p.mode = Paint::Mode::Solid;
    return p;
  }
  const std::string w = word_of(v);
  if (w == "flat") p.mode = Paint::Mode::Flat;
  else if (w == "interp") p.mode = Paint::Mode::Interp;
  else if (w.rfind("texture", 0) == 0) p.mode = Paint::Mode::Texture;
  return p;
}

void add_segment(DrawItem& it, const hg::Vec3& a, const hg::Vec3& b, Rgba ca, Rgba cb) {
  push(it.seg_xyz, a);
  push(it.seg_xyz, b);
  it.seg_rgba.push_back(ca);
  it.seg_rgba.push_back(cb);
}

void common_flags(DrawItem& it, hg::Handle h) {
  it.handle = h;
  it.visible = hg::get_string(h, "Visible") == "on";
  it.hit_test = hg::get_string(h, "HitTest") == "on";
  it.clipping = hg::get_string(h, "Clipping") == "on";
}

void set_alpha(Rgba& c, double a) { c[3] = static_cast<std::uint8_t>(std::lround(c[3] * std::clamp(a, 0.0, 1.0))); }

// Interpolated faces coloured through the map interpolate the value, not the colour: each
// pixel looks its value up in the map, which the item carries as a texture of one row read at
// the nearest entry. A face spanning the whole map then shows every colour of it, not a blend
// of its corners' colours. The corners are white (only their alpha counts) and give the
// place of their value along the texture.
bool mapped_interp(const Paint& face, const ColorSource& colors) {
  return face.mode == Paint::Mode::Interp && colors.indexed();
}

// Where a value falls along the map texture (0 and 1 its ends): the map's row for the value is
// the texel under that place, as `colormap_row` picks it. Far values are held back so that
// interpolating them stays finite.
float map_coordinate(const ColorContext& cc, double value, bool scaled) {
  if (std::isnan(value)) return 0.f;
  const double m = static_cast<double>(std::max<std::size_t>(cc.colormap.size(), 1));
  const double range = cc.cmax - cc.cmin;
  const double u = !scaled ? (value - 1) / m : range > 0 ? (value - cc.cmin) / range : 0.0;
  return static_cast<float>(std::clamp(u, -1e6, 1e6));
}

// The map as the item's texture; no map at all gives one clear texel (nothing drawn).
void set_map_texture(DrawItem& it, const ColorContext& cc) {
  it.texture.clear();
  for (const auto& c : cc.colormap) it.texture.push_back(rgba(c[0], c[1], c[2]));
  if (it.texture.empty()) it.texture.push_back(kNoColor);
  it.tex_w = static_cast<int>(it.texture.size());
  it.tex_h = 1;
  it.map_texture = true;
}

// One corner of a face coloured through the map texture; a NaN value is clear.
void push_mapped_corner(DrawItem& it, const ColorContext& cc, double value, bool scaled, double alpha) {
  Rgba c = std::isnan(value) ? kNoColor : Rgba{255, 255, 255, 255};
  set_alpha(c, alpha);
  it.tri_rgba.push_back(c);
  it.tri_uv.push_back(map_coordinate(cc, value, scaled));
  it.tri_uv.push_back(0.5f);
}

// Keeps one of each group of vertices that `index` numbers alike (numbers given in order of first
// use, `m` of them) and lists the triangles by these numbers.
void keep_shared(DrawItem& it, std::vector<std::uint32_t> index, std::uint32_t m) {
  const bool normals = !it.tri_normal.empty(), values = !it.tri_cvalue.empty(), uv = !it.tri_uv.empty();
  // Vertex i moves to a place at or before i.
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < index.size(); ++i) {
    if (index[i] != next) continue;
    std::copy_n(&it.tri_xyz[3 * i], 3, &it.tri_xyz[3 * std::size_t{next}]);
    if (normals) std::copy_n(&it.tri_normal[3 * i], 3, &it.tri_normal[3 * std::size_t{next}]);
    if (uv) std::copy_n(&it.tri_uv[2 * i], 2, &it.tri_uv[2 * std::size_t{next}]);
    if (values) it.tri_cvalue[next] = it.tri_cvalue[i];
    it.tri_rgba[next] = it.tri_rgba[i];
    ++next;
  }
  it.tri_xyz.resize(3 * std::size_t{m});
  if (normals) it.tri_normal.resize(3 * std::size_t{m});
  if (values) it.tri_cvalue.resize(m);
  if (uv) it.tri_uv.resize(2 * std::size_t{m});
  it.tri_rgba.resize(m);
  it.tri_index = std::move(index);
}

// True when the item lists 3 corners per triangle that could be shared: colours per corner,
// positions, normals and places in the map texture (if any) in step with them.
bool unshared(const DrawItem& it) {
  const std::size_t n = it.tri_rgba.size();
  return n > 0 && n <= 0xFFFFFFFFu && it.tri_xyz.size() == 3 * n &&
         (it.tri_normal.empty() || it.tri_normal.size() == 3 * n) &&
         (it.tri_cvalue.empty() || it.tri_cvalue.size() == n) &&
         (it.tri_uv.empty() || (it.map_texture && it.tri_uv.size() == 2 * n)) && it.tri_index.empty();
}

// Sharing pays when it saves at least a tenth of the vertices.
bool worth_sharing(std::size_t kept, std::size_t listed) { return 10 * kept <= 9 * listed; }

// Flat-lit faces list three vertices each (a vertex takes its face's normal), yet neighbours
// in one plane, such as the two halves of a flat roof, give equal vertices. Each distinct
// vertex is kept once and the triangles become an index list in the same order: the software
// GL's vertex stage, which lights every vertex on every frame, then does each only once.
// Left as it is when that would spare less than a tenth of the vertices.
void share_equal_vertices(DrawItem& it) {
  const std::size_t n = it.tri_rgba.size();
  if (!unshared(it) || it.tri_normal.size() != 3 * n || !it.tri_cvalue.empty() || !it.tri_uv.empty()) return;
  // A vertex as its bits: equal bits draw alike.
  using Key = std::array<std::uint32_t, 7>;
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      std::uint64_t h = 1469598103934665603ull;
      for (std::uint32_t w : k) h = (h ^ w) * 1099511628211ull;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  auto key_of = [&](std::size_t i) {
    Key k;
    std::memcpy(k.data(), &it.tri_xyz[3 * i], 3 * sizeof(float));
    std::memcpy(k.data() + 3, &it.tri_normal[3 * i], 3 * sizeof(float));
    std::memcpy(k.data() + 6, it.tri_rgba[i].data(), 4);
    return k;
  };
  std::unordered_map<Key, std::uint32_t, KeyHash> seen;
  seen.reserve(n);
  std::vector<std::uint32_t> index(n);
  std::uint32_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto [at, fresh] = seen.try_emplace(key_of(i), m);
    if (fresh) ++m;
    index[i] = at->second;
  }
  if (worth_sharing(m, n)) keep_shared(it, std::move(index), m);
}

// The corners listed for one vertex of the patch (`vertex` gives it, corner by corner) become
// one vertex where they draw alike: same colour, colour value and normal, to the bit; corners
// of a vertex that differ (the faces around it in colours of their own) keep one each. A map
// coloured at its vertices lists each of them once for every face around it, six times on a
// grid; shared, the software GL shades each once and a new colour map recolours each once.
void share_corners_of_vertices(DrawItem& it, const std::vector<std::uint32_t>& vertex,
                               std::size_t nv) {
  const std::size_t n = it.tri_rgba.size();
  if (!unshared(it) || vertex.size() != n) return;
  const bool normals = !it.tri_normal.empty(), values = !it.tri_cvalue.empty(), uv = !it.tri_uv.empty();
  auto alike = [&](std::size_t a, std::size_t b) {
    return it.tri_rgba[a] == it.tri_rgba[b] &&
           (!uv || std::memcmp(&it.tri_uv[2 * a], &it.tri_uv[2 * b], 2 * sizeof(float)) == 0) &&
           std::memcmp(&it.tri_xyz[3 * a], &it.tri_xyz[3 * b], 3 * sizeof(float)) == 0 &&
           (!normals || std::memcmp(&it.tri_normal[3 * a], &it.tri_normal[3 * b], 3 * sizeof(float)) == 0) &&
           (!values || std::memcmp(&it.tri_cvalue[a], &it.tri_cvalue[b], sizeof(double)) == 0);
  };
  // The corners kept for each vertex, newest first: `first` per vertex, then `other` per corner.
  constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::vector<std::uint32_t> first(nv, kNone), other(n, kNone);
  std::vector<std::uint32_t> index(n);
  std::uint32_t m = 0;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t& kept = first[vertex[i]];
    std::uint32_t r = kept;
    while (r != kNone && !alike(r, i)) r = other[r];
    if (r != kNone) {
      index[i] = index[r];
      continue;
    }
    other[i] = kept;
    kept = static_cast<std::uint32_t>(i);
    index[i] = m++;
  }
  if (worth_sharing(m, n)) keep_shared(it, std::move(index), m);
}

// True when two corners of a triangle are one point as drawn (single precision): it covers no
// pixel from any side, as a wall of a model flattened into the plan, and is left out, which
// spares the software GL its vertex work.
bool degenerate(const float* a, const float* b, const float* c) {
  auto same = [](const float* p, const float* q) { return p[0] == q[0] && p[1] == q[1] && p[2] == q[2]; };
  return same(a, b) || same(b, c) || same(a, c);
}

// One triangle face as the per-corner form lists it: its vertices (0-based), points and corners
// in single precision.
struct ListedFace {
  std::size_t j = 0, id[3] = {};
  hg::Vec3 poly[3];
  float corner[3][3] = {};

  // Face j; false when it names no vertex, has a non-finite corner or is degenerate: left out.
  bool read(const Numbers& F, const Numbers& V, std::size_t face) {
    j = face;
    const std::size_t nf = F.rows(), nv = V.rows();
    for (std::size_t c = 0; c < 3; ++c) {
      // A whole number within the vertices (the cast is exact for one, and spares a call of floor).
      const double k = F.data()[j + nf * c];
      if (!(k >= 1 && k <= static_cast<double>(nv))) return false;
      id[c] = static_cast<std::size_t>(k) - 1;
      if (static_cast<double>(id[c] + 1) != k) return false;
    }
    for (std::size_t c = 0; c < 3; ++c) {
      poly[c] = point(V, id[c]);
      if (!finite(poly[c])) return false;
      corner[c][0] = static_cast<float>(poly[c].x);
      corner[c][1] = static_cast<float>(poly[c].y);
      corner[c][2] = static_cast<float>(poly[c].z);
    }
    return !degenerate(corner[0], corner[1], corner[2]);
  }
  // `flat` gives a colour per face, else the face has `solid`.
  Rgba color(const ColorSource* flat, Rgba solid, double alpha) const {
    if (!flat) return solid;
    Rgba col = flat->at(j, 0, id[0]);
    set_alpha(col, alpha);
    return col;
  }
  // The face's own normal, for lighting without vertex normals.
  hg::Vec3 normal(bool lit, const std::vector<hg::Vec3>& vnormal) const {
    return lit && vnormal.empty() ? -1.0 * hg::newell(poly, 3) : hg::Vec3{};
  }
  void corner_normal(std::size_t c, const hg::Vec3& fn, const std::vector<hg::Vec3>& vnormal,
                     float* out) const {
    const hg::Vec3& n = vnormal.empty() ? fn : vnormal[id[c]];
    out[0] = static_cast<float>(n.x);
    out[1] = static_cast<float>(n.y);
    out[2] = static_cast<float>(n.z);
  }
};

// Bitwise equality of a colour and of a corner, as equal vertices are found, inlined.
bool same_bits(Rgba a, Rgba b) {
  std::uint32_t x, y;
  std::memcpy(&x, a.data(), 4);
  std::memcpy(&y, b.data(), 4);
  return x == y;
}
bool same_bits(const float* a, const float* b) {
  std::uint32_t x[3], y[3];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  return x[0] == y[0] && x[1] == y[1] && x[2] == y[2];
}

// A patch redrawn with new vertices, its faces as many as before (a shadow moving with the
// sun): when the previous build listed every face, three corners each in face order, and
// still none is left out, each corner's new place, normal and colour are written over its
// old ones; the index list that shares equal corners stays, so equal vertices need no new
// search and the index buffer no new upload. False, the item to be built anew, when a face is
// left out now or corners drawn from one shared vertex no longer draw alike.
bool move_listed_corners(DrawItem& it, const Numbers& F, const Numbers& V, const ColorSource* flat,
                         Rgba solid, double alpha, bool lit, const std::vector<hg::Vec3>& vnormal) {
  const std::size_t nf = F.rows(), corners = 3 * nf;
  const bool shared = !it.tri_index.empty();
  const std::size_t slots = it.tri_rgba.size();
  if (!it.every_face_listed || (shared ? it.tri_index.size() : slots) != corners ||
      it.tri_xyz.size() != 3 * slots || (lit && it.tri_normal.size() != 3 * slots))
    return false;
  float* xyz = it.tri_xyz.data();
  float* nrm = it.tri_normal.data();
  Rgba* rgba = it.tri_rgba.data();
  bool recoloured = false;
  // Shared vertices are numbered in the order of their first corner (keep_shared): a corner
  // whose number is the next one writes the vertex, a later corner must find it alike.
  std::uint32_t next = 0;
  ListedFace face;
  float n[3] = {};
  for (std::size_t j = 0, t = 0; j < nf; ++j) {
    if (!face.read(F, V, j)) return false;
    const Rgba col = face.color(flat, solid, alpha);
    const hg::Vec3 fn = face.normal(lit, vnormal);
    for (std::size_t c = 0; c < 3; ++c, ++t) {
      const std::uint32_t s = shared ? it.tri_index[t] : static_cast<std::uint32_t>(t);
      if (lit) face.corner_normal(c, fn, vnormal, n);
      if (s == next) {
        ++next;
        std::copy_n(face.corner[c], 3, xyz + 3 * std::size_t{s});
        if (lit) std::copy_n(n, 3, nrm + 3 * std::size_t{s});
        recoloured = recoloured || !same_bits(rgba[s], col);
        rgba[s] = col;
      } else if (s > next || !same_bits(rgba[s], col) ||
                 !same_bits(face.corner[c], xyz + 3 * std::size_t{s}) ||
                 (lit && !same_bits(n, nrm + 3 * std::size_t{s}))) {
        return false;
      }
    }
  }
  it.kept_index = shared;
  it.kept_rgba = !recoloured;
  it.every_face_listed = true;
  return true;
}

// Triangle faces of one colour each and no outline, written straight into the item: the
// common case of large models, and of the shadows redrawn on every step of a sun drag. `flat`
// gives a colour per face, else every face has `solid`. Faces naming no vertex or with a
// non-finite corner are left out, as in the general path, and so are degenerate ones.
void build_triangles(DrawItem& it, const Numbers& F, const Numbers& V, const ColorSource* flat,
                     Rgba solid, double alpha, bool lit, const std::vector<hg::Vec3>& vnormal,
                     DrawItem* spare) {
  const std::size_t nf = F.rows(), nv = V.rows();
  const double* f = F.data();
  set_alpha(solid, alpha);
  // The arrays of the item's previous build, written over in place: a patch redrawn on
  // every step of a drag keeps its size, so nothing is allocated or cleared again.
  if (spare) {
    it.tri_xyz.swap(spare->tri_xyz);
    it.tri_rgba.swap(spare->tri_rgba);
    it.tri_index.swap(spare->tri_index);
    it.index_source = std::move(spare->index_source);
    it.every_face_listed = spare->every_face_listed;
    if (lit) it.tri_normal.swap(spare->tri_normal);
  }
  // One colour and normals per vertex (or none): the triangles share the patch's vertices.
  const std::size_t old_nv = it.tri_xyz.size() / 3;
  if (!flat && (!lit || !vnormal.empty()) && nv <= 0xFFFFFFFFu) {
    it.every_face_listed = false;
    const bool same_colors = it.tri_rgba.size() == nv &&
                             std::all_of(it.tri_rgba.begin(), it.tri_rgba.end(), [&](Rgba c) { return c == solid; });
    if (!same_colors) it.tri_rgba.assign(nv, solid);
    it.kept_rgba = same_colors;
    it.tri_xyz.resize(nv * 3);
    if (lit) it.tri_normal.resize(nv * 3);
    const double* x = V.data();
    const double* y = x + nv;
    const double* z = V.cols() > 2 ? y + nv : nullptr;
    bool all_usable = true;
    for (std::size_t r = 0; r < nv; ++r) {
      const double zr = z ? z[r] : 0.0;
      all_usable = all_usable && std::isfinite(x[r]) && std::isfinite(y[r]) && std::isfinite(zr);
      it.tri_xyz[3 * r] = static_cast<float>(x[r]);
      it.tri_xyz[3 * r + 1] = static_cast<float>(y[r]);
      it.tri_xyz[3 * r + 2] = static_cast<float>(zr);
      if (lit) {
        it.tri_normal[3 * r] = static_cast<float>(vnormal[r].x);
        it.tri_normal[3 * r + 1] = static_cast<float>(vnormal[r].y);
        it.tri_normal[3 * r + 2] = static_cast<float>(vnormal[r].z);
      }
    }
    // The same face table as before (the very storage, held since), every vertex usable then
    // and now: the index list stands as it is. Shadows moving with the sun keep their faces.
    const rt::Value source = all_usable ? F.source() : rt::Value();
    if (!source.isempty() && !it.index_source.isempty() && it.index_source.data() == source.data() &&
        it.index_source.dims() == source.dims() && old_nv == nv && !it.tri_index.empty()) {
      it.kept_index = true;
      return;
    }
    std::vector<char> usable;
    if (!all_usable) {
      usable.resize(nv);
      for (std::size_t r = 0; r < nv; ++r)
        usable[r] = std::isfinite(x[r]) && std::isfinite(y[r]) && std::isfinite(z ? z[r] : 0.0);
    }
    it.tri_index.resize(nf * 3);
    std::uint32_t* out = it.tri_index.data();
    const float* xyz = it.tri_xyz.data();
    std::size_t t = 0;
    bool left_flat = false;
    for (std::size_t j = 0; j < nf; ++j) {
      bool ok = true;
      std::uint32_t id[3];
      for (std::size_t c = 0; c < 3 && ok; ++c) {
        const double k = f[j + nf * c];
        ok = k >= 1 && k <= static_cast<double>(nv) && k == std::floor(k) &&
             (all_usable || usable[static_cast<std::size_t>(k) - 1]);
        if (ok) id[c] = static_cast<std::uint32_t>(k - 1);
      }
      if (!ok) continue;
      if (degenerate(xyz + 3 * id[0], xyz + 3 * id[1], xyz + 3 * id[2])) {
        left_flat = true;
        continue;
      }
      out[t++] = id[0], out[t++] = id[1], out[t++] = id[2];
    }
    it.tri_index.resize(t);
    // A list without degenerate faces serves other vertices only if they leave out none: one
    // left out now might not be degenerate then.
    it.index_source = t > 0 && !left_flat ? source : rt::Value();
    if (t == 0) it.tri_xyz.clear(), it.tri_rgba.clear(), it.tri_normal.clear();
    return;
  }
  if (move_listed_corners(it, F, V, flat, solid, alpha, lit, vnormal)) return;
  it.tri_index.clear();
  it.index_source = rt::Value();
  it.tri_xyz.resize(nf * 9);
  it.tri_rgba.resize(nf * 3);
  if (lit) it.tri_normal.resize(nf * 9);
  float* xyz = it.tri_xyz.data();
  float* nrm = it.tri_normal.data();
  Rgba* rgba = it.tri_rgba.data();
  std::size_t t = 0;
  ListedFace face;
  for (std::size_t j = 0; j < nf; ++j) {
    if (!face.read(F, V, j)) continue;
    const Rgba col = face.color(flat, solid, alpha);
    const hg::Vec3 fn = face.normal(lit, vnormal);
    for (std::size_t c = 0; c < 3; ++c, ++t) {
      std::copy_n(face.corner[c], 3, xyz + 3 * t);
      rgba[t] = col;
      if (lit) face.corner_normal(c, fn, vnormal, nrm + 3 * t);
    }
  }
  it.tri_xyz.resize(3 * t);
  it.tri_rgba.resize(t);
  it.every_face_listed = t == 3 * nf;
  if (lit) {
    it.tri_normal.resize(3 * t);
    share_equal_vertices(it);
  }
}

// Whether every edge has the colour of its own face: one colour for both, or flat colours
// given per face (or one for all).
bool edges_as_faces(const Paint& face, const Paint& edge, ColorSource::Per per) {
  if (face.mode == Paint::Mode::Solid && edge.mode == Paint::Mode::Solid)
    return face.solid == edge.solid;
  return face.mode == Paint::Mode::Flat && edge.mode == Paint::Mode::Flat &&
         (per == ColorSource::Per::Face || per == ColorSource::Per::All);
}

// Whether every face names three vertices, all with finite coordinates: the triangles then
// hold every edge a face has (a face of no area gives its edges to its neighbours' lines).
bool every_face_usable(const Numbers& F, const Numbers& V) {
  const std::size_t nf = F.rows(), nv = V.rows();
  std::vector<char> finite_vertex(nv);
  for (std::size_t r = 0; r < nv; ++r) finite_vertex[r] = finite(point(V, r));
  for (std::size_t i = 0; i < 3 * nf; ++i) {
    const double k = F.data()[i];
    if (!(k >= 1 && k <= static_cast<double>(nv)) || k != std::floor(k) ||
        !finite_vertex[static_cast<std::size_t>(k) - 1])
      return false;
  }
  return true;
}

// Segments the outline draws for the faces whose edge bits these are.
std::size_t drawn_edges(const std::uint8_t* edges, std::size_t n) {
  std::size_t out = 0;
  for (std::size_t j = 0; j < n; ++j) out += static_cast<std::size_t>(std::popcount(edges[j]));
  return out;
}

// Corner c's vertex (0-based) of triangle face j (c taken round the face), and the colour of
// the face's edges when they have its colour.
std::uint32_t corner_vertex(const Numbers& F, std::size_t j, std::size_t c) {
  return static_cast<std::uint32_t>(F.data()[j + F.rows() * (c % 3)]) - 1;
}
Rgba face_edge_colour(const Numbers& F, const ColorSource* flat, Rgba solid, double alpha,
                      std::size_t j) {
  Rgba c = flat ? flat->at(j, 0, corner_vertex(F, j, 0)) : solid;
  set_alpha(c, alpha);
  return c;
}

// The segments of faces [a, a + n) that their bytes `edges` name (bit k: edge k), in their
// faces' colours; the bytes go to `face_edges`.
void draw_edges(DrawItem& it, const Numbers& F, const Numbers& V, const ColorSource* flat,
                Rgba solid, double alpha, std::size_t a, const std::uint8_t* edges, std::size_t n) {
  const std::size_t segments = drawn_edges(edges, n);
  it.seg_xyz.reserve(it.seg_xyz.size() + 6 * segments);
  it.seg_rgba.reserve(it.seg_rgba.size() + 2 * segments);
  it.face_edges.insert(it.face_edges.end(), edges, edges + n);
  for (std::size_t j = a; j < a + n; ++j) {
    const Rgba c = face_edge_colour(F, flat, solid, alpha, j);
    for (std::size_t k = 0; k < 3; ++k)
      if (edges[j - a] & (1u << k))
        add_segment(it, point(V, corner_vertex(F, j, k)), point(V, corner_vertex(F, j, k + 1)), c,
                    c);
  }
}

// The edges of triangle faces [a, b) whose edges have their faces' colours, as segments: all
// but those that two faces of one colour share (named by the same two vertices), which would
// be drawn in that colour over that colour. A sky mask's pieces keep their outlines, not the
// inner edges of their subdivision. The faces outside [a, b) are taken to share no vertex
// with those inside.
void outline_segments(DrawItem& it, const Numbers& F, const Numbers& V, const ColorSource* flat,
                      Rgba solid, double alpha, std::size_t a, std::size_t b) {
  if (a >= b) return;
  it.outlined_faces += b - a;
  auto vertex = [&](std::size_t j, std::size_t c) { return corner_vertex(F, j, c); };
  auto colour = [&](std::size_t j) { return face_edge_colour(F, flat, solid, alpha, j); };
  // The vertices the faces name lie within [lo, hi].
  std::uint32_t lo = UINT32_MAX, hi = 0;
  for (std::size_t j = a; j < b; ++j)
    for (std::size_t c = 0; c < 3; ++c)
      lo = std::min(lo, vertex(j, c)), hi = std::max(hi, vertex(j, c));
  // Slot 3 k + e is edge e of face a + k. The slots are listed by their lower vertex (a
  // counting sort, linear in the faces), so that the edges two faces share, named by the
  // same two vertices, meet in the short list of that vertex.
  const std::size_t nv = std::size_t{hi} - lo + 1, ns = 3 * (b - a);
  auto ends = [&](std::size_t slot) {
    const std::size_t j = a + slot / 3;
    const std::uint32_t p = vertex(j, slot % 3) - lo, q = vertex(j, slot % 3 + 1) - lo;
    return std::pair{std::min(p, q), std::max(p, q)};
  };
  std::vector<std::uint32_t> first(nv + 1, 0), slots(ns);
  for (std::size_t e = 0; e < ns; ++e) ++first[ends(e).first + 1];
  for (std::size_t v = 0; v < nv; ++v) first[v + 1] += first[v];
  {
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (std::size_t e = 0; e < ns; ++e)
      slots[next[ends(e).first]++] = static_cast<std::uint32_t>(e);
  }
  // Within a vertex's list the slots are ordered by their other vertex; an edge named exactly
  // twice, by faces of one colour, is inner to both: it leaves its faces' bytes.
  std::vector<std::uint8_t> edges(b - a, 7);
  for (std::size_t v = 0; v < nv; ++v) {
    const auto s = slots.begin() + first[v], e = slots.begin() + first[v + 1];
    if (e - s < 2) continue;
    std::sort(s, e, [&](std::uint32_t x, std::uint32_t y) {
      return std::pair{ends(x).second, x} < std::pair{ends(y).second, y};
    });
    for (auto i = s; i != e;) {
      auto j = i + 1;
      while (j != e && ends(*j).second == ends(*i).second) ++j;
      if (j - i == 2 && same_bits(colour(a + *i / 3), colour(a + *(i + 1) / 3)))
        for (const std::uint32_t slot : {*i, *(i + 1)})
          edges[slot / 3] = static_cast<std::uint8_t>(edges[slot / 3] & ~(1u << (slot % 3)));
      i = j;
    }
  }
  draw_edges(it, F, V, flat, solid, alpha, a, edges.data(), b - a);
}

// The vertex of each corner, kept with an outline drawn from a list of every face (unlit), so
// that a later build can find the faces that stayed (`relist_changed_faces`).
void keep_corner_vertices(DrawItem& it, const Numbers& F) {
  it.tri_vertex.clear();
  if (!it.every_face_listed || !it.tri_normal.empty() || !it.tri_index.empty()) {
    it.face_edges.clear();
    return;
  }
  const std::size_t nf = F.rows();
  it.tri_vertex.resize(3 * nf);
  for (std::size_t j = 0; j < nf; ++j)
    for (std::size_t c = 0; c < 3; ++c)
      it.tri_vertex[3 * j + c] = static_cast<std::uint32_t>(F.data()[j + nf * c]) - 1;
}

// Replaces elements [at, at + was) of `v` by the `n` of `mid`, moving those after them.
template <class T>
void replace_range(std::vector<T>& v, std::size_t at, std::size_t was, const T* mid,
                   std::size_t n) {
  const auto b = static_cast<std::ptrdiff_t>(at), e = static_cast<std::ptrdiff_t>(at + was);
  if (n > was) {
    const std::size_t size = v.size();
    v.resize(size + n - was);
    std::move_backward(v.begin() + e, v.begin() + static_cast<std::ptrdiff_t>(size), v.end());
  } else if (n < was) {
    v.erase(v.begin() + b + static_cast<std::ptrdiff_t>(n), v.begin() + e);
  }
  std::copy_n(mid, n, v.begin() + b);
}

// Faces of a patch that draw as faces of its previous build (every face listed, unlit) did:
// new faces [at, at + n) are the old faces [from, from + n), with the same corners and colours
// and, when the outline is drawn, the same vertices `shift` further on.
struct KeptRun {
  std::size_t at = 0, from = 0, n = 0;
  std::int64_t shift = 0;
};

// What a build reads of the new faces and the previous build it compares them with.
struct FaceMatch {
  const DrawItem& old;
  const Numbers &F, &V;
  const ColorSource* flat;
  Rgba solid;  // alpha applied
  double alpha;
  bool outline;
  // False: the faces' corners are not compared, only their vertices and colours (faces that
  // keep their outline while their vertices move).
  bool corners = true;
  ListedFace face;

  // Whether new face j draws as old face i, its vertices `shift` further on.
  bool same(std::size_t j, std::size_t i, std::int64_t shift) {
    if (!corners) return same_shape(j, i, shift);
    if (!face.read(F, V, j)) return false;
    const Rgba col = face.color(flat, solid, alpha);
    for (std::size_t c = 0; c < 3; ++c) {
      if (!same_bits(face.corner[c], old.tri_xyz.data() + 9 * i + 3 * c) ||
          !same_bits(col, old.tri_rgba[3 * i + c]))
        return false;
      if (outline && std::int64_t(face.id[c]) != std::int64_t(old.tri_vertex[3 * i + c]) + shift)
        return false;
    }
    return true;
  }
  // Whether new face j names the vertices of old face i, `shift` further on, and has its
  // colour (an outlined face: every face names vertices).
  bool same_shape(std::size_t j, std::size_t i, std::int64_t shift) const {
    for (std::size_t c = 0; c < 3; ++c)
      if (std::int64_t(corner_vertex(F, j, c)) != std::int64_t(old.tri_vertex[3 * i + c]) + shift)
        return false;
    Rgba col = solid;
    if (flat) col = flat->at(j, 0, corner_vertex(F, j, 0)), set_alpha(col, alpha);
    return same_bits(col, old.tri_rgba[3 * i]);
  }
  // The same with whatever shift its first vertex gives; `shift` set when so.
  bool same_shifted(std::size_t j, std::size_t i, std::int64_t& shift) {
    const std::int64_t s =
        outline ? std::int64_t(corner_vertex(F, j, 0)) - std::int64_t(old.tri_vertex[3 * i]) : 0;
    if (!same(j, i, s)) return false;
    shift = s;
    return true;
  }
};

// The runs of faces that stayed, in order: from where the two lists part, the nearest faces
// where they agree again are looked for (faces taken out, put in, or replaced by others),
// within a bounded distance, so that a patch whose faces all changed (a moving shadow) costs
// little more than its fresh build (nothing is looked for when the first and the last face
// both changed); the last faces are first matched from the end. A face
// is only ever paired with one that draws alike, so a pairing can miss faces that stayed but
// never keeps a wrong one.
constexpr std::size_t kNearChange = 64;
std::vector<KeptRun> kept_runs(FaceMatch& m) {
  const std::size_t nf = m.F.rows(), was = m.old.tri_rgba.size() / 3;
  KeptRun last{nf, was, 0, 0};
  while (last.n < std::min(nf, was) &&
         (last.n > 0 ? m.same(nf - 1 - last.n, was - 1 - last.n, last.shift)
                     : m.same_shifted(nf - 1, was - 1, last.shift)))
    ++last.n;
  last.at -= last.n, last.from -= last.n;
  const std::size_t reach = std::max<std::size_t>(1024, (nf + was) / 64);
  std::vector<KeptRun> out;
  std::size_t i = 0, j = 0;
  std::int64_t shift = 0;
  while (i < last.from && j < last.at) {
    bool again = m.same_shifted(j, i, shift);
    // The first and the last face changed: most likely every face did (a moving shadow).
    if (!again && out.empty() && last.n == 0 && i == 0 && j == 0) break;
    // a faces taken out and b put in, a + b = d: every pair while d is small (faces replaced
    // by others), then faces only taken out or only put in.
    for (std::size_t d = 1; !again && d <= reach && (i + d < last.from || j + d < last.at); ++d)
      for (std::size_t a = 0; !again && a <= d; a += d <= kNearChange ? 1 : d) {
        const std::size_t b = d - a;
        if (i + a < last.from && j + b < last.at && m.same_shifted(j + b, i + a, shift))
          i += a, j += b, again = true;
      }
    if (!again) break;
    KeptRun r{j, i, 0, shift};
    while (i < last.from && j < last.at && m.same(j, i, shift)) ++i, ++j, ++r.n;
    out.push_back(r);
  }
  if (last.n > 0) out.push_back(last);
  return out;
}

// Where a list of faces can be cut without parting faces that share a vertex: cut k (before
// face k, 0 to nf) is clean when every vertex of the faces before it is lower than every
// vertex of the faces after it. `vertex(j, c)` is corner c's vertex of face j.
template <class Vertex>
std::vector<char> clean_cuts(std::size_t nf, Vertex vertex) {
  std::vector<char> clean(nf + 1, 1);
  std::vector<std::int64_t> top(nf + 1, -1);  // the highest vertex before each cut
  for (std::size_t j = 0; j < nf; ++j)
    top[j + 1] = std::max({top[j], vertex(j, 0), vertex(j, 1), vertex(j, 2)});
  std::int64_t bottom = INT64_MAX;  // the lowest vertex after the cut
  for (std::size_t j = nf; j-- > 0;) {
    bottom = std::min({bottom, vertex(j, 0), vertex(j, 1), vertex(j, 2)});
    clean[j] = top[j] < bottom;
  }
  return clean;
}

// With an outline, a run keeps its outline only when it shares no vertex with the other
// faces, now and before: each run shrinks to the clean cuts within it, in both lists.
void keep_runs_apart(std::vector<KeptRun>& runs, const DrawItem& old, const Numbers& F) {
  const std::size_t nf = F.rows(), was = old.tri_rgba.size() / 3;
  const double* f = F.data();
  const std::vector<char> now =
      clean_cuts(nf, [&](std::size_t j, std::size_t c) { return std::int64_t(f[j + nf * c]) - 1; });
  const std::vector<char> before = clean_cuts(
      was, [&](std::size_t i, std::size_t c) { return std::int64_t(old.tri_vertex[3 * i + c]); });
  for (KeptRun& r : runs) {
    for (; r.n > 0 && !(now[r.at] && before[r.from]); --r.n) ++r.at, ++r.from;
    for (; r.n > 0 && !(now[r.at + r.n] && before[r.from + r.n]);) --r.n;
  }
  std::erase_if(runs, [](const KeptRun& r) { return r.n == 0; });
}

// Whether a previous build can be compared face by face: every face listed, unlit, no index
// list, and with an outline its vertices and edges kept (else none).
bool listed_face_by_face(const DrawItem& old, bool outline) {
  const std::size_t was = old.tri_rgba.size() / 3;
  return old.every_face_listed && old.tri_index.empty() && old.tri_normal.empty() &&
         old.tri_xyz.size() == 9 * was &&
         (outline ? old.tri_vertex.size() == 3 * was && old.face_edges.size() == was
                  : old.seg_xyz.empty());
}

// The edges an outline draws of each face (a byte a face, `face_edges`) when faces of the
// previous build stayed on their vertices, in their colours, though the vertices moved (a sky
// mask's depths spread anew over a farther obstacle): those faces draw the edges they drew,
// and only the others are outlined anew. Empty when no face stayed so.
std::vector<std::uint8_t> reshaped_edges(DrawItem& it, const DrawItem& old, const Numbers& F,
                                         const Numbers& V, const ColorSource* flat, Rgba solid,
                                         double alpha) {
  if (!listed_face_by_face(old, true)) return {};
  Rgba listed = solid;
  set_alpha(listed, alpha);
  FaceMatch m{old, F, V, flat, listed, alpha, true, false, {}};
  std::vector<KeptRun> runs = kept_runs(m);
  keep_runs_apart(runs, old, F);
  if (runs.empty()) return {};
  const std::size_t nf = F.rows();
  std::vector<std::uint8_t> edges(nf);
  std::size_t next = 0;
  auto outline_gap = [&](std::size_t end) {
    if (next >= end) return;
    DrawItem gap;
    outline_segments(gap, F, V, flat, solid, alpha, next, end);
    it.outlined_faces += gap.outlined_faces;
    std::copy(gap.face_edges.begin(), gap.face_edges.end(),
              edges.begin() + static_cast<std::ptrdiff_t>(next));
  };
  for (const KeptRun& r : runs) {
    outline_gap(r.at);
    std::copy_n(old.face_edges.begin() + static_cast<std::ptrdiff_t>(r.from), r.n,
                edges.begin() + static_cast<std::ptrdiff_t>(r.at));
    next = r.at + r.n;
  }
  outline_gap(nf);
  return edges;
}

// Units moved from one place to another (first unit and count, `per` elements a unit).
struct Place {
  std::size_t from = 0, at = 0, n = 0;
};

// Rewrites `v` (`per` elements a unit) to `size` units: the units of each run move from
// `from` to `at`, and those of each gap (from `mid`, at `from`) fill the places between. The
// runs are in order both ways, so those moving towards the front go front first and the
// others back first, and none is written over before it moved.
template <class T>
void rearrange(std::vector<T>& v, std::size_t per, const std::vector<Place>& runs,
               const std::vector<Place>& gaps, const std::vector<T>& mid, std::size_t size) {
  auto at = [&](std::size_t unit) { return v.begin() + static_cast<std::ptrdiff_t>(per * unit); };
  v.resize(std::max(v.size(), per * size));
  for (const Place& p : runs)
    if (p.at < p.from) std::copy(at(p.from), at(p.from + p.n), at(p.at));
  for (auto p = runs.rbegin(); p != runs.rend(); ++p)
    if (p->at > p->from) std::copy_backward(at(p->from), at(p->from + p->n), at(p->at + p->n));
  for (const Place& g : gaps)
    std::copy_n(mid.begin() + static_cast<std::ptrdiff_t>(per * g.from), per * g.n, at(g.at));
  v.resize(per * size);
}

// A patch built again on mostly the same faces (a sky mask with an object's pieces put in or
// taken out): the faces that draw as they did keep their triangles and outline in the
// previous build's arrays, moved to their new places, and only the others are listed (and
// outlined) anew. False, nothing changed, when the previous build cannot be written over that
// way, no face stayed, or a new face is left out.
bool relist_changed_faces(DrawItem& it, DrawItem& spare, const Numbers& F, const Numbers& V,
                          const ColorSource* flat, Rgba solid, double alpha, bool outline) {
  const std::size_t nf = F.rows();
  if (!listed_face_by_face(spare, outline)) return false;

  Rgba listed = solid;  // the colour of every face without flat colours
  set_alpha(listed, alpha);
  FaceMatch m{spare, F, V, flat, listed, alpha, outline, true, {}};
  std::vector<KeptRun> runs = kept_runs(m);
  if (outline) keep_runs_apart(runs, spare, F);
  if (runs.empty()) return false;
  // The faces between the runs, listed on their own one gap after another (faces, segments).
  DrawItem mid;
  std::vector<Place> face_gaps, seg_gaps;
  auto list = [&](std::size_t j, std::size_t end) {
    if (j >= end) return true;
    face_gaps.push_back({mid.tri_rgba.size() / 3, j, end - j});
    const std::size_t segments = mid.seg_rgba.size() / 2;
    for (std::size_t k = j; k < end; ++k) {
      if (!m.face.read(F, V, k)) return false;
      const Rgba col = m.face.color(flat, listed, alpha);
      for (std::size_t c = 0; c < 3; ++c) {
        mid.tri_xyz.insert(mid.tri_xyz.end(), m.face.corner[c], m.face.corner[c] + 3);
        mid.tri_rgba.push_back(col);
        if (outline) mid.tri_vertex.push_back(static_cast<std::uint32_t>(m.face.id[c]));
      }
    }
    if (outline) outline_segments(mid, F, V, flat, solid, alpha, j, end);
    seg_gaps.push_back({segments, 0, mid.seg_rgba.size() / 2 - segments});
    return true;
  };
  std::size_t next = 0;
  for (const KeptRun& r : runs) {
    if (!list(next, r.at)) return false;
    next = r.at + r.n;
  }
  if (!list(next, nf)) return false;
  // Where each run's faces and segments lie before and now, and each gap's segments now.
  std::vector<Place> face_runs, seg_runs;
  std::size_t seg_before = 0, seg_now = 0, face_before = 0, g = 0;
  for (const KeptRun& r : runs) {
    face_runs.push_back({r.from, r.at, r.n});
    if (!outline) continue;
    for (; g < face_gaps.size() && face_gaps[g].at < r.at; ++g)
      seg_gaps[g].at = seg_now, seg_now += seg_gaps[g].n;
    seg_before += drawn_edges(spare.face_edges.data() + face_before, r.from - face_before);
    const std::size_t n = drawn_edges(spare.face_edges.data() + r.from, r.n);
    seg_runs.push_back({seg_before, seg_now, n});
    seg_before += n, seg_now += n, face_before = r.from + r.n;
  }
  for (; outline && g < face_gaps.size(); ++g) seg_gaps[g].at = seg_now, seg_now += seg_gaps[g].n;
  it.tri_xyz.swap(spare.tri_xyz);
  it.tri_rgba.swap(spare.tri_rgba);
  rearrange(it.tri_xyz, 9, face_runs, face_gaps, mid.tri_xyz, nf);
  rearrange(it.tri_rgba, 3, face_runs, face_gaps, mid.tri_rgba, nf);
  if (outline) {
    it.tri_vertex.swap(spare.tri_vertex);
    it.face_edges.swap(spare.face_edges);
    it.seg_xyz.swap(spare.seg_xyz);
    it.seg_rgba.swap(spare.seg_rgba);
    rearrange(it.tri_vertex, 3, face_runs, face_gaps, mid.tri_vertex, nf);
    // The vertices of the faces that stayed moved with those put in or taken out before them.
    for (const KeptRun& r : runs)
      for (std::size_t k = 3 * r.at; r.shift != 0 && k < 3 * (r.at + r.n); ++k)
        it.tri_vertex[k] = static_cast<std::uint32_t>(std::int64_t(it.tri_vertex[k]) + r.shift);
    rearrange(it.face_edges, 1, face_runs, face_gaps, mid.face_edges, nf);
    rearrange(it.seg_xyz, 6, seg_runs, seg_gaps, mid.seg_xyz, seg_now);
    rearrange(it.seg_rgba, 2, seg_runs, seg_gaps, mid.seg_rgba, seg_now);
  }
  it.every_face_listed = true;
  it.patched_from = spare.serial;
  it.relisted_corners = mid.tri_rgba.size();
  it.outlined_faces = mid.outlined_faces;
  return true;
}

void build_patch(DrawItem& it, hg::Handle h, const ColorContext& cc, DrawItem* spare) {
  const Numbers F(hg::get(h, "Faces")), V(hg::get(h, "Vertices"));
  if (F.empty() || V.empty() || V.cols() < 2) return;
  const std::size_t nf = F.rows(), m = F.cols(), nv = V.rows();

  ColorSource colors(cc, hg::get_string(h, "CDataMapping") == "scaled");
  colors.from_patch(hg::get(h, "FaceVertexCData"), [h] { return hg::get(h, "CData"); }, nf, nv, m);
  it.uses_colormap = colors.indexed();

  const Paint face = paint_of(hg::get(h, "FaceColor"));
  const Paint edge = paint_of(hg::get(h, "EdgeColor"));
  const rt::Value face_alpha_v = hg::get(h, "FaceAlpha");
  const double face_alpha = alpha_of(face_alpha_v);
  const double edge_alpha = alpha_of(hg::get(h, "EdgeAlpha"));
  // Per-face or per-vertex alpha (FaceAlpha flat/interp with FaceVertexAlphaData).
  const Numbers alpha_data(hg::get(h, "FaceVertexAlphaData"));
  const std::string alpha_word = word_of(face_alpha_v);
  const bool per_alpha = (alpha_word == "flat" || alpha_word == "interp") && !alpha_data.empty();
  auto alpha_at = [&](std::size_t j, std::size_t v) {
    if (!per_alpha) return face_alpha;
    const std::size_t n = alpha_data.size();
    if (n == nv && v < n) return alpha_data[v];
    if (n == nf && j < n) return alpha_data[j];
    return n >= 1 ? alpha_data[0] : 1.0;
  };

  it.lighting = lighting_of(h);
  it.back_face = back_face_of(h);
  it.material = material_of(h);
  it.offset_bias = static_cast<float>(hg::get_double(h, "FaceOffsetBias"));
  it.line_width = static_cast<float>(hg::get_double(h, "LineWidth"));
  it.dash = dash_pattern(hg::get_string(h, "LineStyle"));

  it.bounds = hg::kept_data_bounds(h);  // read once with the automatic limits

  const bool fill = face.mode != Paint::Mode::None && face.mode != Paint::Mode::Texture;
  const bool edges = edge.mode != Paint::Mode::None && it.dash != 0;
  const bool lit = fill && it.lighting != Lighting::None;

  // Vertex normals for Gouraud shading: sums of the normals of the faces around a vertex.
  // The platform's face normal follows the left-hand rule (faces listed clockwise seen from
  // their front), hence the minus sign.
  std::vector<hg::Vec3> vnormal;
  std::vector<hg::Vec3> poly;
  std::vector<std::size_t> ids;
  std::vector<std::array<std::size_t, 3>> tris;
  std::vector<hg::Crossing> crossings;
  auto corners_of = [&](std::size_t j) { return hg::face_corners(F.data(), nf, m, j, nv, ids); };
  if (lit && it.lighting == Lighting::Gouraud) {
    vnormal.assign(nv, hg::Vec3{});
    for (std::size_t j = 0; j < nf; ++j) {
      if (!corners_of(j) || ids.size() < 3) continue;
      poly.clear();
      for (std::size_t v : ids) poly.push_back(point(V, v));
      const hg::Vec3 n = -1.0 * hg::newell(poly);
      if (!finite(n)) continue;
      for (std::size_t v : ids) vnormal[v] = vnormal[v] + n;
    }
  }

  const bool triangles = fill && m == 3 && face.mode != Paint::Mode::Interp && !per_alpha &&
                         alpha_word != "interp";
  // Unlit edges coloured as their faces: the faces as one-colour triangles, and of the edges
  // those that show (`outline_segments`), unless a face left out of the triangles (a
  // non-finite corner) still has edges to show.
  it.edges_as_faces =
      edges && fill && !lit && edge_alpha == face_alpha && edges_as_faces(face, edge, colors.per());
  const bool outline = it.edges_as_faces && triangles && every_face_usable(F, V);
  if (triangles && (!edges || outline)) {
    const ColorSource* flat = face.mode == Paint::Mode::Flat ? &colors : nullptr;
    if (!lit && spare &&
        relist_changed_faces(it, *spare, F, V, flat, face.solid, face_alpha, outline))
      return;
    const std::vector<std::uint8_t> edges =
        outline && spare ? reshaped_edges(it, *spare, F, V, flat, face.solid, face_alpha)
                         : std::vector<std::uint8_t>{};
    build_triangles(it, F, V, flat, face.solid, face_alpha, lit, vnormal, spare);
    if (outline) {
      if (edges.empty())
        outline_segments(it, F, V, flat, face.solid, face_alpha, 0, nf);
      else
        draw_edges(it, F, V, flat, face.solid, face_alpha, 0, edges.data(), nf);
      keep_corner_vertices(it, F);
    }
    return;
  }
  if (fill) {
    it.tri_xyz.reserve(nf * 9);
    it.tri_rgba.reserve(nf * 3);
    if (lit) it.tri_normal.reserve(nf * 9);
  }
  // Faces coloured through the map, edges not: a change of map or limits recolours only.
  const bool face_mapped = (face.mode == Paint::Mode::Flat || face.mode == Paint::Mode::Interp);
  const bool edge_mapped = (edge.mode == Paint::Mode::Flat || edge.mode == Paint::Mode::Interp);
  const bool keep_values = fill && colors.indexed() && face_mapped && !(edges && edge_mapped);
  const bool textured = fill && mapped_interp(face, colors);
  if (keep_values) {
    it.tri_cvalue.reserve(nf * 3);
    it.cvalue_scaled = colors.scaled();
  }
  std::vector<std::uint32_t> corner_vertex;  // the patch's vertex of each corner listed
  if (fill && nv <= 0xFFFFFFFFu) corner_vertex.reserve(nf * 3);
  for (std::size_t j = 0; j < nf; ++j) {
    if (!corners_of(j) || ids.empty()) continue;
    poly.clear();
    bool has_nan = false;
    for (std::size_t v : ids) {
      poly.push_back(point(V, v));
      has_nan = has_nan || !finite(poly.back());
    }
    if (fill && !has_nan && ids.size() >= 3) {
      Rgba flat = face.solid;
      if (face.mode == Paint::Mode::Flat) flat = colors.at(j, 0, ids[0]);
      const hg::Vec3 fn = lit ? -1.0 * hg::newell(poly) : hg::Vec3{};
      hg::triangulate(poly, tris, crossings);
      const std::size_t n = poly.size();
      for (const auto& t : tris)
        for (std::size_t corner : t) {
          // A point where edges cross takes the colour and vertex of its nearest corner.
          const std::size_t c = corner < n ? corner : crossings[corner - n].corner;
          push(it.tri_xyz, corner < n ? poly[c] : crossings[corner - n].at);
          if (nv <= 0xFFFFFFFFu) corner_vertex.push_back(static_cast<std::uint32_t>(ids[c]));
          if (keep_values)
            it.tri_cvalue.push_back(face.mode == Paint::Mode::Interp ? colors.value(j, c, ids[c])
                                                                     : colors.value(j, 0, ids[0]));
          const double a = alpha_at(j, face.mode == Paint::Mode::Interp || alpha_word == "interp" ? ids[c] : ids[0]);
          if (textured) {
            push_mapped_corner(it, cc, colors.value(j, c, ids[c]), colors.scaled(), a);
          } else {
            Rgba col = face.mode == Paint::Mode::Interp ? colors.at(j, c, ids[c]) : flat;
            set_alpha(col, a);
            it.tri_rgba.push_back(col);
          }
          if (lit) push(it.tri_normal, it.lighting == Lighting::Gouraud ? vnormal[ids[c]] : fn);
        }
    }
    if (edges) {
      // A closed outline, except when NaN vertices break it into open pieces.
      const std::size_t n = poly.size();
      const std::size_t count = hg::outline_edges(n, has_nan);
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t k2 = (k + 1) % n;
        if (!finite(poly[k]) || !finite(poly[k2])) continue;
        Rgba ca = edge.solid, cb = edge.solid;
        if (edge.mode == Paint::Mode::Flat) ca = cb = colors.at(j, k, ids[k]);
        else if (edge.mode == Paint::Mode::Interp)
          ca = colors.at(j, k, ids[k]), cb = colors.at(j, k2, ids[k2]);
        set_alpha(ca, edge_alpha);
        set_alpha(cb, edge_alpha);
        add_segment(it, poly[k], poly[k2], ca, cb);
      }
    }
  }
  if (textured && !it.tri_rgba.empty()) set_map_texture(it, cc);
  if (fill) share_corners_of_vertices(it, corner_vertex, nv);
}

// The item's texture from a picture: true colours (three planes) as they are, one plane
// through the colour map, each value `offset` on (an image's 0-based integer indices). Row 0
// of the texture is the picture's first row. Byte values have at most 256 colours: each is
// looked up once.
void set_picture_texture(DrawItem& it, const ColorValues& pic, const ColorContext& cc, bool scaled,
                         double offset) {
  const std::size_t m = pic.rows(), n = pic.cols(), plane = m * n;
  const bool rgb = pic.pages() == 3;
  it.tex_w = static_cast<int>(n);
  it.tex_h = static_cast<int>(m);
  it.texture.resize(m * n);
  Rgba* out = it.texture.data();
  const std::uint8_t* b = pic.bytes();
  if (b && rgb) {
    each_pixel_in_tiles(m, n, [&](std::size_t r, std::size_t c) {
      const std::size_t k = r + c * m;
      out[r * n + c] = {b[k], b[k + plane], b[k + 2 * plane], 255};
    });
  } else if (b) {
    std::array<Rgba, 256> table;
    for (std::size_t v = 0; v < table.size(); ++v)
      table[v] = indexed_color(cc, static_cast<double>(v) + offset, scaled);
    each_pixel_in_tiles(
        m, n, [&](std::size_t r, std::size_t c) { out[r * n + c] = table[b[r + c * m]]; });
  } else if (rgb) {
    each_pixel_in_tiles(m, n, [&](std::size_t r, std::size_t c) {
      const std::size_t k = r + c * m;
      out[r * n + c] = rgba(pic.unit(k), pic.unit(k + plane), pic.unit(k + 2 * plane));
    });
  } else {
    each_pixel_in_tiles(m, n, [&](std::size_t r, std::size_t c) {
      const std::size_t k = r + c * m;
      out[r * n + c] = indexed_color(cc, pic[k] + offset, scaled);
    });
  }
  it.uses_colormap = !rgb;
}

void build_surface(DrawItem& it, hg::Handle h, const ColorContext& cc) {
  const hg::SurfaceGrid grid(h);
  if (!grid.valid()) return;  // shapes that do not fit draw nothing
  const std::size_t m = grid.rows(), n = grid.cols();
  auto at = [&](std::size_t i, std::size_t j) { return grid.at(i, j); };

  const rt::Value cdata = hg::get(h, "CData");
  Paint face = paint_of(hg::get(h, "FaceColor"));
  const Paint edge = paint_of(hg::get(h, "EdgeColor"));
  const bool scaled = hg::get_string(h, "CDataMapping") == "scaled";
  ColorSource colors(cc, scaled);
  // Colours come from CData, or the heights when there is none.
  colors.from_grid(cdata.isempty() ? hg::get(h, "ZData") : cdata, m, n);
  const double face_alpha = alpha_of(hg::get(h, "FaceAlpha"));
  const double edge_alpha = alpha_of(hg::get(h, "EdgeAlpha"));

  it.lighting = lighting_of(h);
  it.back_face = back_face_of(h);
  it.material = material_of(h);
  it.line_width = static_cast<float>(hg::get_double(h, "LineWidth"));
  it.dash = dash_pattern(hg::get_string(h, "LineStyle"));

  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j) it.bounds.add(at(i, j));

  if (face.mode == Paint::Mode::Texture) {
    // The whole picture over the grid: its first row along the grid's first row.
    const ColorValues pic(cdata);
    if (!pic.empty()) {
      set_picture_texture(it, pic, cc, scaled, 0);
    } else {
      face.mode = Paint::Mode::None;
    }
  } else {
    it.uses_colormap = colors.indexed();
  }

  const bool fill = face.mode != Paint::Mode::None;
  const bool lit = fill && it.lighting != Lighting::None && face.mode != Paint::Mode::Texture;
  const bool textured = fill && mapped_interp(face, colors);
  // Grid normals: cross product of the column and row directions (outwards for `sphere`).
  std::vector<hg::Vec3> normal;
  if (lit) {
    normal.resize(m * n);
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        const hg::Vec3 dc = at(i, std::min(j + 1, n - 1)) - at(i, j > 0 ? j - 1 : 0);
        const hg::Vec3 dr = at(std::min(i + 1, m - 1), j) - at(i > 0 ? i - 1 : 0, j);
        normal[i + j * m] = cross(dc, dr);
      }
  }
  for (std::size_t i = 0; i + 1 < m; ++i)
    for (std::size_t j = 0; j + 1 < n; ++j) {
      const std::size_t gi[4] = {i, i, i + 1, i + 1}, gj[4] = {j, j + 1, j + 1, j};
      hg::Vec3 p[4];
      bool ok = true;
      for (int k = 0; k < 4; ++k) ok = ok && finite(p[k] = at(gi[k], gj[k]));
      if (!fill || !ok) continue;
      const Rgba flat = face.mode == Paint::Mode::Solid ? face.solid : colors.at(0, 0, i + j * m);
      const hg::Vec3 fn = lit ? cross(p[1] - p[0], p[3] - p[0]) + cross(p[3] - p[2], p[1] - p[2]) : hg::Vec3{};
      for (int k : {0, 1, 2, 0, 2, 3}) {
        push(it.tri_xyz, p[k]);
        if (lit) push(it.tri_normal, it.lighting == Lighting::Gouraud ? normal[gi[k] + gj[k] * m] : fn);
        if (textured) {
          push_mapped_corner(it, cc, colors.value(0, 0, gi[k] + gj[k] * m), scaled, face_alpha);
          continue;
        }
        Rgba c = face.mode == Paint::Mode::Interp ? colors.at(0, 0, gi[k] + gj[k] * m) : flat;
        if (face.mode == Paint::Mode::Texture) {
          c = {255, 255, 255, 255};
          it.tri_uv.push_back(n > 1 ? static_cast<float>(gj[k]) / static_cast<float>(n - 1) : 0.f);
          it.tri_uv.push_back(m > 1 ? static_cast<float>(gi[k]) / static_cast<float>(m - 1) : 0.f);
        }
        set_alpha(c, face_alpha);
        it.tri_rgba.push_back(c);
      }
    }
  if (textured && !it.tri_rgba.empty()) set_map_texture(it, cc);
  if (edge.mode != Paint::Mode::None && it.dash != 0) {
    const std::string mesh = hg::get_string(h, "MeshStyle");
    auto seg = [&](std::size_t i1, std::size_t j1, std::size_t i2, std::size_t j2) {
      const hg::Vec3 a = at(i1, j1), b = at(i2, j2);
      if (!finite(a) || !finite(b)) return;
      Rgba ca = edge.solid, cb = edge.solid;
      if (edge.mode != Paint::Mode::Solid) {
        ca = colors.at(0, 0, i1 + j1 * m);
        cb = edge.mode == Paint::Mode::Interp ? colors.at(0, 0, i2 + j2 * m) : ca;
      }
      set_alpha(ca, edge_alpha);
      set_alpha(cb, edge_alpha);
      add_segment(it, a, b, ca, cb);
    };
    for (std::size_t i = 0; i < m; ++i)
      for (std::size_t j = 0; j < n; ++j) {
        if (j + 1 < n && mesh != "column") seg(i, j, i, j + 1);
        if (i + 1 < m && mesh != "row") seg(i, j, i + 1, j);
      }
  }
}

MarkerShape marker_of(const std::string& w) {
  if (w == "none") return MarkerShape::None;
  if (w == "o") return MarkerShape::Circle;
  if (w == "s" || w == "square") return MarkerShape::Square;
  if (w == ".") return MarkerShape::Point;
  if (w == "+") return MarkerShape::Plus;
  return MarkerShape::Other;
}

void build_line(DrawItem& it, hg::Handle h) {
  const Numbers X(hg::get(h, "XData")), Y(hg::get(h, "YData")), Z(hg::get(h, "ZData"));
  const std::size_t n = std::min(X.size(), Y.size());
  if (X.empty() || Y.empty()) return;
  auto at = [&](std::size_t k) -> hg::Vec3 {
    return {X[k], Y[k], !Z.empty() && k < Z.size() ? Z[k] : 0.0};
  };
  Rgba color{0, 0, 0, 255};
  rgb_of(hg::get(h, "Color"), color);
  it.line_width = static_cast<float>(hg::get_double(h, "LineWidth"));
  it.dash = dash_pattern(hg::get_string(h, "LineStyle"));
  for (std::size_t k = 0; k < n; ++k) it.bounds.add(at(k));
  if (it.dash != 0)
    for (std::size_t k = 0; k + 1 < n; ++k) {
      const hg::Vec3 a = at(k), b = at(k + 1);
      if (finite(a) && finite(b)) add_segment(it, a, b, color, color);  // NaN breaks the line
    }
  it.marker = marker_of(hg::get_string(h, "Marker"));
  if (it.marker == MarkerShape::None) return;
  it.marker_size = static_cast<float>(hg::get_double(h, "MarkerSize"));
  Rgba edge = kNoColor, face = kNoColor;
  const rt::Value ev = hg::get(h, "MarkerEdgeColor"), fv = hg::get(h, "MarkerFaceColor");
  if (!rgb_of(ev, edge) && word_of(ev) == "auto") edge = color;
  if (!rgb_of(fv, face) && word_of(fv) == "auto") {
    // "auto" fills with the axes colour.
    const hg::Handle ax = hg::get(h, "Parent").scalar();
    if (!rgb_of(hg::get(ax, "Color"), face)) face = kNoColor;
  }
  if (it.marker == MarkerShape::Point) face = edge;  // a dot is filled with the line colour
  for (std::size_t k = 0; k < n; ++k) {
    const hg::Vec3 p = at(k);
    if (!finite(p)) continue;
    push(it.mark_xyz, p);
    it.mark_edge.push_back(edge);
    it.mark_face.push_back(face);
  }
}

void build_image(DrawItem& it, hg::Handle h, const ColorContext& cc) {
  const rt::Value cdata = hg::get(h, "CData");
  const ColorValues C(cdata);
  if (C.empty()) return;
  const bool scaled = hg::get_string(h, "CDataMapping") == "scaled";
  // Integer indices count from 0, double ones from 1.
  const double base = cdata.is_numeric() && !cdata.is_double() && cdata.class_id() != rt::ClassId::Single ? 1 : 0;
  const std::array<hg::Vec3, 4> p = *hg::image_corners(h);
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const hg::Vec3& q : p) it.bounds.add(q);
  for (int k : {0, 1, 2, 0, 2, 3}) {
    push(it.tri_xyz, p[k]);
    it.tri_rgba.push_back({255, 255, 255, 255});
    it.tri_uv.push_back(uv[k][0]);
    it.tri_uv.push_back(uv[k][1]);
  }
  set_picture_texture(it, C, cc, scaled, scaled ? 0 : base);
}

bool translucent(const DrawItem& it) {
  for (const Rgba& c : it.tri_rgba)
    if (c[3] < 255) return true;
  for (const Rgba& c : it.seg_rgba)
    if (c[3] < 255) return true;
  return false;
}

std::array<double, 2> limits_prop(hg::Handle ax, const char* name) {
  const rt::Value v = hg::get(ax, name);
  if (v.is_numeric() && v.numel() == 2 && v[0] < v[1]) return {v[0], v[1]};
  return {0, 1};
}

}  // namespace

std::uint16_t dash_pattern(const std::string& style) {
  if (style == "-") return 0xFFFF;
  if (style == "--") return 0x00FF;
  if (style == ":") return 0x3333;
  if (style == "-.") return 0x18FF;
  return 0;  // none
}

namespace {
// The 0-based row of the map that colours an indexed value; -1 for none (NaN, no map).
std::ptrdiff_t colormap_row(const ColorContext& cc, double value, bool scaled) {
  const std::size_t m = cc.colormap.size();
  if (m == 0 || std::isnan(value)) return -1;
  double index = 0;
  if (scaled) {
    const double range = cc.cmax - cc.cmin;
    index = range > 0 ? std::floor((value - cc.cmin) / range * static_cast<double>(m)) : 0;
  } else {
    index = std::floor(value) - 1;
  }
  return static_cast<std::ptrdiff_t>(std::clamp(index, 0.0, static_cast<double>(m - 1)));
}
}  // namespace

Rgba indexed_color(const ColorContext& cc, double value, bool scaled) {
  const std::ptrdiff_t row = colormap_row(cc, value, scaled);
  if (row < 0) return kNoColor;
  const auto& c = cc.colormap[static_cast<std::size_t>(row)];
  return rgba(c[0], c[1], c[2]);
}

namespace {
// Whether the triangles of the item lie in one plane, within what float positions keep.
void find_plane(DrawItem& it) {
  const std::vector<float>& v = it.tri_xyz;
  const std::size_t nv = v.size() / 3;
  if (nv < 3 || it.bounds.empty()) return;
  auto at = [&](std::size_t k) { return hg::Vec3{v[3 * k], v[3 * k + 1], v[3 * k + 2]}; };
  const hg::Vec3 span = it.bounds.hi - it.bounds.lo;
  double big = 0;
  for (int a = 0; a < 3; ++a)
    big = std::max({big, std::abs(it.bounds.lo[a]), std::abs(it.bounds.hi[a])});
  const double tol = 1e-6 * std::sqrt(dot(span, span)) + 1e-6 * big;
  // The normal of the first triangle that has one (corners as the triangles list them).
  auto corner = [&](std::size_t k) {
    return it.tri_index.empty() ? at(k) : at(it.tri_index[k]);
  };
  const std::size_t corners = it.tri_index.empty() ? nv : it.tri_index.size();
  hg::Vec3 n{};
  hg::Vec3 p0{};
  for (std::size_t t = 0; t + 2 < corners; t += 3) {
    p0 = corner(t);
    const hg::Vec3 c = cross(corner(t + 1) - p0, corner(t + 2) - p0);
    const double len = std::sqrt(dot(c, c));
    if (len > 0 && std::isfinite(len)) {
      n = (1.0 / len) * c;
      break;
    }
  }
  if (dot(n, n) == 0) return;
  int major = 0;
  for (int a = 1; a < 3; ++a)
    if (std::abs(n[a]) > std::abs(n[major])) major = a;
  if (n[major] < 0) n = -1.0 * n;
  const double d = dot(n, p0);
  for (std::size_t k = 0; k < nv; ++k)
    if (std::abs(dot(n, at(k)) - d) > tol) return;
  it.planar = true;
  it.plane = {n.x, n.y, n.z, d};
}
}  // namespace

bool recolor(DrawItem& it, const ColorContext& cc) {
  if (it.tri_cvalue.empty() || it.tri_cvalue.size() != it.tri_rgba.size()) return false;
  if (it.map_texture) {
    // The new map is the texture; only the places of the values along it move.
    if (it.tri_uv.size() != 2 * it.tri_cvalue.size()) return false;
    set_map_texture(it, cc);
    for (std::size_t t = 0; t < it.tri_cvalue.size(); ++t)
      it.tri_uv[2 * t] = map_coordinate(cc, it.tri_cvalue[t], it.cvalue_scaled);
    return true;
  }
  // The map's colours as bytes once; each value then only picks its row.
  std::vector<Rgba> rows;
  rows.reserve(cc.colormap.size());
  for (const auto& c : cc.colormap) rows.push_back(rgba(c[0], c[1], c[2]));
  for (std::size_t t = 0; t < it.tri_rgba.size(); ++t) {
    const std::ptrdiff_t row = colormap_row(cc, it.tri_cvalue[t], it.cvalue_scaled);
    const Rgba& c = row < 0 ? kNoColor : rows[static_cast<std::size_t>(row)];
    it.tri_rgba[t] = {c[0], c[1], c[2], row < 0 ? std::uint8_t{0} : it.tri_rgba[t][3]};
  }
  return true;
}

DrawItem build_item(hg::Handle h, const ColorContext& cc, DrawItem* spare) {
  DrawItem it;
  const std::string type = hg::type_of(h);
  common_flags(it, h);
  if (type == "patch") {
    it.type = hg::Type::Patch;
    build_patch(it, h, cc, spare);
  } else if (type == "surface") {
    it.type = hg::Type::Surface;
    build_surface(it, h, cc);
  } else if (type == "line") {
    it.type = hg::Type::Line;
    build_line(it, h);
  } else if (type == "image") {
    it.type = hg::Type::Image;
    build_image(it, h, cc);
  }
  if (type == "patch" || type == "surface") find_plane(it);
  it.translucent = translucent(it);
  it.clear_corners = it.translucent && std::any_of(it.tri_rgba.begin(), it.tri_rgba.end(),
                                                   [](const Rgba& c) { return c[3] == 0; });
  return it;
}

std::vector<double> nice_ticks(double lo, double hi, int count) {
  std::vector<double> out;
  if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) return out;
  const double raw = (hi - lo) / std::max(count - 1, 1);
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  double step = p;
  for (double k : {1.0, 2.0, 5.0, 10.0})
    if (k * p >= raw * 0.999) {
      step = k * p;
      break;
    }
  const double first = std::ceil(lo / step - 1e-9) * step;
  for (double t = first; t <= hi + step * 1e-9; t += step)
    out.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
  return out;
}

hg::ViewState view_state_of(hg::Handle ax, const std::array<double, 2>& xl,
                            const std::array<double, 2>& yl, const std::array<double, 2>& zl) {
  hg::ViewState s = hg::view_state(ax);
  s.xlim = xl, s.ylim = yl, s.zlim = zl;
  hg::update_camera(s);
  return s;
}

bool DrawList::colours_through_map() const {
  return all_dirty_ || !dirty_.empty() ||
         std::any_of(order_.begin(), order_.end(), [](const DrawItem* it) { return it->uses_colormap; });
}

const AxesLook& DrawList::update() {
  rebuilt_ = 0;
  const hg::Handle fig = hg::ancestor_figure(axes_);
  ColorContext cc;
  const Numbers cmap(hg::get(fig, "Colormap"));
  if (cmap.cols() == 3)
    for (std::size_t r = 0; r < cmap.rows(); ++r)
      cc.colormap.push_back({cmap.at(r, 0), cmap.at(r, 1), cmap.at(r, 2)});
  // Automatic colour limits come from the model, like the automatic axis limits.
  const rt::Value cl = hg::get(axes_, "CLim");
  if (cl.is_numeric() && cl.numel() == 2) cc.cmin = cl[0], cc.cmax = cl[1];

  std::vector<hg::Handle> kids = hg::allchild(axes_);
  std::reverse(kids.begin(), kids.end());  // oldest first: the drawing order
  texts_.clear();
  look_.lights.clear();
  std::vector<hg::Handle> drawable;
  for (hg::Handle h : kids) {
    const std::string type = hg::type_of(h);
    if (type == "text") {
      texts_.push_back(h);
      continue;
    }
    if (type == "light") {
      if (hg::get_string(h, "Visible") != "on") continue;
      LightSource l;
      const rt::Value p = hg::get(h, "Position");
      if (p.is_numeric() && p.numel() == 3) l.position = {p[0], p[1], p[2]};
      l.local = hg::get_string(h, "Style") == "local";
      Rgba c{255, 255, 255, 255};
      rgb_of(hg::get(h, "Color"), c);
      l.color = {c[0] / 255.f, c[1] / 255.f, c[2] / 255.f};
      look_.lights.push_back(l);
      continue;
    }
    if (type != "patch" && type != "surface" && type != "line" && type != "image") continue;
    drawable.push_back(h);
  }

  // Items coloured through the map also follow a change of the map or of the limits.
  const bool colors_changed = !(cc == look_.colors);
  order_.clear();
  for (hg::Handle h : drawable) {
    auto found = items_.find(h);
    const bool changed = all_dirty_ || dirty_.count(h) || found == items_.end();
    if (!changed && colors_changed && recolor(found->second, cc)) {
      DrawItem& item = found->second;
      item.serial = item.rgba_serial = ++serial_;
      ++rebuilt_;
    } else if (changed || (colors_changed && found->second.uses_colormap)) {
      const bool had = found != items_.end();
      DrawItem item = build_item(h, cc, had ? &found->second : nullptr);
      item.serial = ++serial_;
      item.index_serial = had && item.kept_index ? found->second.index_serial : item.serial;
      item.rgba_serial = had && item.kept_rgba ? found->second.rgba_serial : item.serial;
      item.shape_serial = item.serial;
      if (had)
        found->second = std::move(item);
      else
        found = items_.emplace(h, std::move(item)).first;
      ++rebuilt_;
    }
    order_.push_back(&found->second);  // items stay where they are in the map
  }
  look_.colors = cc;
  all_dirty_ = false;
  dirty_.clear();
  // The items of objects no longer drawn go; while none went, every item is listed once.
  if (items_.size() > order_.size()) {
    const std::unordered_set<hg::Handle> alive(drawable.begin(), drawable.end());
    for (auto it = items_.begin(); it != items_.end();)
      it = alive.count(it->first) ? std::next(it) : items_.erase(it);
  }
  // Automatic limits come from the model, so that presses are hit-tested with the limits
  // the picture is drawn with.
  std::array<double, 2> lim[3];
  const char* names[3] = {"XLim", "YLim", "ZLim"};
  for (int k = 0; k < 3; ++k) lim[k] = limits_prop(axes_, names[k]);
  look_.view = view_state_of(axes_, lim[0], lim[1], lim[2]);
  look_.is_2d = look_.view.view[1] == 90 || look_.view.view[1] == -90;
  Rgba amb{255, 255, 255, 255};
  rgb_of(hg::get(axes_, "AmbientLightColor"), amb);
  look_.ambient_color = {amb[0] / 255.f, amb[1] / 255.f, amb[2] / 255.f};
  look_.lit = !look_.lights.empty();
  return look_;
}

}  // namespace hgqt
