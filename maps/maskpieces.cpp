#include "maps/maskpieces.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/graphics/graphics.hpp"

namespace gn {

namespace {

constexpr const char* kKeptKey = "ExactMaskPieces";
constexpr std::size_t kCorner = 9;  // coordinates a face

// A tool mask's tables where they lie: vertex rows [x y r], triangle rows [three 1-based
// vertices, 1-based source face].
struct Tables {
  const double* xyr;
  std::size_t nv;
  const std::int32_t* tri;
  std::size_t nt;
};

Tables tables(const ToolMask& m) {
  return {m.xyr.data(), m.xyr.size() / 3, m.triangles.data(), m.triangles.size() / 4};
}
Tables tables(const KeptMask& k) {
  return {k.xyr.isempty() ? nullptr : k.xyr.data(), k.xyr.numel() / 3,
          k.triangles.isempty() ? nullptr : k.triangles.typed_data<std::int32_t>(),
          k.triangles.numel() / 4};
}

// Where the piece of one face lies in a tool mask: triangle rows [t0, t1) on vertex rows
// [v0, v1), both 0-based.
struct Piece {
  std::size_t t0 = 0, t1 = 0, v0 = 0, v1 = 0;
};

// The piece of each of the nf faces, or nothing when the mask is not made as the tool makes
// it: the triangles of each face together, faces in increasing order, on vertices of their
// own that follow those of the face before, and no vertex left over at the end.
std::optional<std::vector<Piece>> piecesof(const Tables& m, std::size_t nf) {
  std::vector<Piece> out(nf);
  std::size_t used = 0, last = 0;  // vertices taken so far; 1-based face of the latest piece
  for (std::size_t t = 0; t < m.nt;) {
    const std::int64_t face = m.tri[4 * t + 3];
    if (face <= std::int64_t(last) || face > std::int64_t(nf)) return std::nullopt;
    Piece& p = out[static_cast<std::size_t>(face) - 1];
    p.t0 = t;
    p.v0 = used;
    auto top = std::int64_t(used);
    for (; t < m.nt && m.tri[4 * t + 3] == face; ++t)
      for (std::size_t c = 0; c < 3; ++c) {
        const std::int64_t k = m.tri[4 * t + c];
        if (k <= std::int64_t(used)) return std::nullopt;
        top = std::max(top, k);
      }
    p.t1 = t;
    p.v1 = used = static_cast<std::size_t>(top);
    last = static_cast<std::size_t>(face);
  }
  if (used != m.nv) return std::nullopt;
  return out;
}

// Appends a piece as the piece of `face` (1-based).
void append(ToolMask& out, const Tables& from, const Piece& p, std::int32_t face) {
  const auto shift = static_cast<std::int64_t>(out.xyr.size() / 3) - std::int64_t(p.v0);
  out.xyr.insert(out.xyr.end(), from.xyr + 3 * p.v0, from.xyr + 3 * p.v1);
  for (std::size_t t = p.t0; t < p.t1; ++t) {
    for (std::size_t c = 0; c < 3; ++c)
      out.triangles.push_back(static_cast<std::int32_t>(from.tri[4 * t + c] + shift));
    out.triangles.push_back(face);
  }
}

// A face as the tool sees it: its nine corner coordinates, compared bit for bit.
struct Corners {
  const double* c;
};
struct CornersHash {
  std::size_t operator()(const Corners& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < kCorner; ++i) {
      std::uint64_t b = 0;
      std::memcpy(&b, k.c + i, sizeof b);
      h = (h ^ b) * 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
struct SameCorners {
  bool operator()(const Corners& a, const Corners& b) const {
    return std::memcmp(a.c, b.c, kCorner * sizeof(double)) == 0;
  }
};

// Where a face's piece was found: in which kept mask, and where in it.
struct Found {
  std::size_t mask = 0;
  Piece piece;
};

// For each face (corners), its piece in the kept masks, or nothing when none holds it.
std::vector<std::optional<Found>> findpieces(const std::vector<KeptMask>& known,
                                             const std::vector<double>& corners) {
  const std::size_t nf = corners.size() / kCorner;
  // The faces asked for, by their corners; a repeated face follows the first one.
  std::unordered_map<Corners, std::size_t, CornersHash, SameCorners> asked;
  asked.reserve(nf);
  std::vector<std::size_t> first(nf);
  for (std::size_t f = 0; f < nf; ++f)
    first[f] = asked.emplace(Corners{&corners[kCorner * f]}, f).first->second;
  std::vector<std::optional<Found>> out(nf);
  for (std::size_t k = 0; k < known.size(); ++k) {
    const std::size_t nk = known[k].corners.numel() / kCorner;
    const std::optional<std::vector<Piece>> pieces = piecesof(tables(known[k]), nk);
    if (nk == 0 || !pieces) continue;
    const double* c = known[k].corners.data();
    for (std::size_t f = 0; f < nk; ++f) {
      const auto it = asked.find(Corners{c + kCorner * f});
      if (it != asked.end() && !out[it->second]) out[it->second] = Found{k, (*pieces)[f]};
    }
  }
  for (std::size_t f = 0; f < nf; ++f) out[f] = out[first[f]];
  return out;
}

}  // namespace

std::vector<double> facecorners(const std::vector<double>& X, const std::vector<double>& Y,
                                const std::vector<double>& Z, const rt::Matrix& faces) {
  const std::size_t nf = faces.empty() ? 0 : faces.rows;
  std::vector<double> out;
  out.reserve(kCorner * nf);
  for (std::size_t f = 0; f < nf; ++f)
    for (std::size_t c = 0; c < 3; ++c) {
      const std::size_t k = static_cast<std::size_t>(faces(f, c)) - 1;
      out.insert(out.end(), {X.at(k), Y.at(k), Z.at(k)});
    }
  return out;
}

void keepmask(hg::Handle patch, const rt::Value& view, std::vector<double> corners,
              ToolMask mask) {
  rt::Value v = rt::Value::structure();
  v.set_field("view", view);
  const std::size_t nf = corners.size() / kCorner;
  v.set_field("corners", rt::Value::matrix(1, kCorner * nf, std::move(corners)));
  const std::size_t nxyr = mask.xyr.size(), ntri = mask.triangles.size();
  v.set_field("xyr", rt::Value::matrix(1, nxyr, std::move(mask.xyr)));
  v.set_field("triangles", rt::Value::typed(rt::ClassId::Int32, {1, ntri}, mask.triangles));
  hg::setappdata(patch, kKeptKey, std::move(v));
}

std::vector<KeptMask> keptmasks(const std::vector<hg::Handle>& patches, const rt::Value& view) {
  std::vector<KeptMask> out;
  for (const hg::Handle p : patches) {
    if (!hg::isappdata(p, kKeptKey)) continue;
    const rt::Value v = hg::getappdata(p, kKeptKey);
    if (v.field("view") == view)
      out.push_back({view, v.field("corners"), v.field("xyr"), v.field("triangles")});
  }
  return out;
}

MaskRun piecedmask(const std::vector<KeptMask>& known, const std::vector<double>& corners,
                   const std::function<MaskRun(const std::vector<std::size_t>& faces)>& run) {
  const std::size_t nf = corners.size() / kCorner;
  const std::vector<std::optional<Found>> found = findpieces(known, corners);
  std::vector<std::size_t> missing;
  for (std::size_t f = 0; f < nf; ++f)
    if (!found[f]) missing.push_back(f);
  if (missing.size() == nf) return run(missing);  // nothing known: the tool's mask as it is
  ToolMask fresh;
  std::vector<Piece> freshpieces;
  if (!missing.empty()) {
    MaskRun r = run(missing);
    if (!std::holds_alternative<ToolMask>(r)) return r;
    fresh = std::move(std::get<ToolMask>(r));
    std::optional<std::vector<Piece>> pieces = piecesof(tables(fresh), missing.size());
    if (!pieces) {  // not made of pieces that can be put together: one run over all
      std::vector<std::size_t> all(nf);
      std::iota(all.begin(), all.end(), std::size_t{0});
      return run(all);
    }
    freshpieces = std::move(*pieces);
  }
  std::vector<Tables> kept;
  for (const KeptMask& k : known) kept.push_back(tables(k));
  std::vector<const Piece*> pieces(nf);
  std::size_t nv = 0, nt = 0, next = 0;
  for (std::size_t f = 0; f < nf; ++f) {
    pieces[f] = found[f] ? &found[f]->piece : &freshpieces[next++];
    nv += pieces[f]->v1 - pieces[f]->v0;
    nt += pieces[f]->t1 - pieces[f]->t0;
  }
  ToolMask out;  // a large mask: its tables are made once, at their size
  out.xyr.reserve(3 * nv);
  out.triangles.reserve(4 * nt);
  for (std::size_t f = 0; f < nf; ++f) {
    const auto face = static_cast<std::int32_t>(f + 1);
    if (found[f]) append(out, kept[found[f]->mask], *pieces[f], face);
    else append(out, tables(fresh), *pieces[f], face);
  }
  return out;
}

}  // namespace gn
