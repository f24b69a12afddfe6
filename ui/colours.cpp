/*
 * Chooses black or white to contrast with a background, and draws patches from separate copies of
 * each face's corners. A background given as an object handle is first replaced by that object's
 * colour, then read as a letter or an RGB triple like a direct argument. Both patchopengl
 * overloads end in draw, which builds all corner coordinates, and so checks all vertex numbers,
 * before it creates or changes a patch.
 */
#include "ui/colours.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"

namespace gn {

namespace {

constexpr std::array<double, 3> kBlack{0, 0, 0};
constexpr std::array<double, 3> kWhite{1, 1, 1};

// Only single letters count, in either case; a word such as "red" gives nullopt, which
// foregroundcolor turns into black.
std::optional<std::array<double, 3>> letter_colour(const std::string& s) {
  const std::string l = rt::lower(s);
  if (l == "r") return std::array<double, 3>{1, 0, 0};
  if (l == "g") return std::array<double, 3>{0, 1, 0};
  if (l == "b") return std::array<double, 3>{0, 0, 1};
  if (l == "y") return std::array<double, 3>{1, 1, 0};
  if (l == "m") return std::array<double, 3>{1, 0, 1};
  if (l == "c") return std::array<double, 3>{0, 1, 1};
  if (l == "w") return kWhite;
  if (l == "k") return kBlack;
  return std::nullopt;
}

// The colour an object shows as its background, by type; nullopt for other types.
std::optional<rt::Value> colour_of_object(hg::Handle h) {
  const std::string type = rt::lower(hg::type_of(h));
  if (type == "figure" || type == "axes") return hg::get(h, "Color");
  if (type == "uicontrol") return hg::get(h, "BackgroundColor");
  if (type == "patch") return hg::get(h, "FaceColor");
  return std::nullopt;
}

// Column f of the result holds coordinate `col` of the vertices named in face row f.
rt::Value corners(const rt::Value& faces, const rt::Value& vertices, std::size_t col) {
  const std::size_t m = faces.rows(), nc = faces.cols(), nv = vertices.rows();
  rt::Value out = rt::Value::zeros({nc, m});
  for (std::size_t f = 0; f < m; ++f)
    for (std::size_t c = 0; c < nc; ++c) {
      const double k = faces.at(f, c);
      // Written as a negated range so that NaN, for which both comparisons are false, is refused
      // too. The floor test refuses fractions such as 2.5.
      if (!(k >= 1 && k <= static_cast<double>(nv)) || k != std::floor(k))
        throw rt::RuntimeError("Index exceeds matrix dimensions.");
      // Values are stored column by column: corner c = 2 of face f = 1 with four corners goes to
      // element 2 + 1 * 4 = 6. Vertex numbers count from 1, hence the - 1.
      out.set(c + f * nc, vertices.at(static_cast<std::size_t>(k) - 1, col));
    }
  return out;
}

// A triangle given in a four-column list closes on its first corner.
rt::Value closed_faces(const rt::Value& faces) {
  // Works on a copy, so the caller's list keeps its NaN. A row 1 2 3 NaN becomes 1 2 3 1; left as
  // NaN, it would be refused by corners.
  rt::Value f = rt::Value::matrix(faces.rows(), faces.cols(), faces.to_doubles());
  if (f.cols() == 4)
    for (std::size_t r = 0; r < f.rows(); ++r)
      if (std::isnan(f.at(r, 3))) f.set(r + 3 * f.rows(), f.at(r, 0));
  return f;
}

// Exactly one of `parent` and `patch` is a handle and the other is NaN. A real parent means a new
// patch, a NaN parent means resetting `patch`.
hg::Handle draw(const rt::Value& faces, const rt::Value& vertices, hg::Handle parent,
                hg::Handle patch) {
  const rt::Value f = closed_faces(faces);
  // An empty face list passes even with too few vertex columns, because corners then reads no
  // vertex.
  if (vertices.cols() < 3 && f.numel() > 0)
    throw rt::RuntimeError("Index exceeds matrix dimensions.");
  const rt::Value xx = corners(f, vertices, 0), yy = corners(f, vertices, 1),
                  zz = corners(f, vertices, 2);
  if (!std::isnan(parent)) return hg::patch(parent, {{"XData", xx}, {"YData", yy}, {"ZData", zz}});
  // The patch receives the closed list `f`, not `faces`, and the corner copies follow in a second
  // call.
  hg::set(patch, {{"Faces", f}, {"Vertices", vertices}});
  hg::set(patch, {{"XData", xx}, {"YData", yy}, {"ZData", zz}});
  return patch;
}

}  // namespace

std::array<double, 3> foregroundcolor(const rt::Value& colb) {
  rt::Value c = colb;
  if (c.is_numeric() && c.is_scalar() && hg::ishandle(c)) {
    const std::optional<rt::Value> oc = colour_of_object(c.scalar());
    if (!oc) return kBlack;
    // The property may hold a word instead of RGB values, so it goes through the same reading
    // below as a direct argument.
    c = *oc;
  }
  std::array<double, 3> rgb{};
  if (c.is_char()) {
    const std::optional<std::array<double, 3>> l = letter_colour(c.str());
    if (!l) return kBlack;
    rgb = *l;
  } else {
    const rt::Dims& d = c.dims();
    // Accepts 1x3 and 3x1 only; a 3x3 matrix fails on its smaller dimension, a pair on its larger
    // one.
    if (!c.is_numeric() || d.size() != 2 || std::max(d[0], d[1]) != 3 || std::min(d[0], d[1]) != 1)
      return kBlack;
    rgb = {c[0], c[1], c[2]};
  }
  // The HSV value is the largest component.
  const double value = std::max({rgb[0], rgb[1], rgb[2]});
  // Exactly 0.8 gives black. Only the largest component counts, so pure blue, with value 1, also
  // gets black.
  return value < 0.8 ? kWhite : kBlack;
}

hg::Handle patchopengl(const rt::Value& faces, const rt::Value& vertices) {
  return draw(faces, vertices, hg::gca(), NAN);
}

hg::Handle patchopengl(const rt::Value& faces, const rt::Value& vertices, hg::Handle h) {
  // A handle of any type other than axes is taken as the patch to reset.
  if (rt::lower(hg::type_of(h)) == "axes") return draw(faces, vertices, h, NAN);
  return draw(faces, vertices, NAN, h);
}

}  // namespace gn
