#include "maps/maskpieces.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "platform/graphics/graphics.hpp"

namespace gn {

namespace {

constexpr const char* kKeptKey = "ExactMaskPieces";

// The storage each mask patch holds for its next mask (takestorage). Patches that are gone
// let theirs go at the next mask kept.
std::unordered_map<hg::Handle, MaskStorage>& storage() {
  static std::unordered_map<hg::Handle, MaskStorage> held;
  std::erase_if(held, [](const auto& e) { return !hg::ishandle(e.first); });
  return held;
}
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
// [v0, v1), both 0-based (the tool numbers both in 32 bits).
struct Piece {
  std::uint32_t t0 = 0, t1 = 0, v0 = 0, v1 = 0;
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
    p.t0 = static_cast<std::uint32_t>(t);
    p.v0 = static_cast<std::uint32_t>(used);
    auto top = std::int64_t(used);
    for (; t < m.nt && m.tri[4 * t + 3] == face; ++t)
      for (std::size_t c = 0; c < 3; ++c) {
        const std::int64_t k = m.tri[4 * t + c];
        if (k <= std::int64_t(used)) return std::nullopt;
        top = std::max(top, k);
      }
    p.t1 = static_cast<std::uint32_t>(t);
    used = static_cast<std::size_t>(top);
    p.v1 = static_cast<std::uint32_t>(used);
    last = static_cast<std::size_t>(face);
  }
  if (used != m.nv) return std::nullopt;
  return out;
}

// Writes the pieces of faces [f0, f0 + n) of a tool mask that lie together, as those of
// faces [g0, g0 + n) (all 0-based), at vertex row `nv` and triangle row `nt` of `out`, whose
// tables have room for them: one copy, vertex and face numbers shifted.
void place(ToolMask& out, std::size_t nv, std::size_t nt, const Tables& from, const Piece& p,
           std::size_t f0, std::size_t g0) {
  const auto shift = static_cast<std::int64_t>(nv) - std::int64_t(p.v0);
  const auto faceshift = std::int64_t(g0) - std::int64_t(f0);
  std::copy(from.xyr + std::size_t{3} * p.v0, from.xyr + std::size_t{3} * p.v1,
            out.xyr.begin() + std::ptrdiff_t(3 * nv));
  std::int32_t* t = out.triangles.data() + 4 * nt;
  for (std::size_t k = p.t0; k < p.t1; ++k, t += 4) {
    const std::int32_t* s = from.tri + 4 * k;
    for (std::size_t c = 0; c < 3; ++c) t[c] = static_cast<std::int32_t>(s[c] + shift);
    t[3] = static_cast<std::int32_t>(s[3] + faceshift);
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

// Where a face's piece was found: in which kept mask, and which face it is there (0-based).
struct Found {
  static constexpr std::uint32_t kNone = UINT32_MAX;
  std::uint32_t mask = kNone;
  std::uint32_t face = 0;
  explicit operator bool() const { return mask != kNone; }
};

using MaskPieces = std::vector<std::optional<std::vector<Piece>>>;

// The pieces of each kept mask, or nothing for a mask not made of per-face pieces.
MaskPieces piecesofall(const std::vector<KeptMask>& known) {
  MaskPieces out;
  for (const KeptMask& k : known) out.push_back(piecesof(tables(k), k.corners.numel() / kCorner));
  return out;
}

bool samecorners(const double* a, const double* b) {
  return std::memcmp(a, b, kCorner * sizeof(double)) == 0;
}

// Which face of the kept mask each asked face is, where the two lists agree in order: both are
// walked while their faces agree; where they part, the nearest face where they agree again is
// looked for both ways at once (faces left out of the kept list, faces put into the asked one),
// so an object that left or joined the scene costs its own faces. When they never agree again
// the rest is left to the look-up by corners. A face is only ever paired with one of the same
// corners, so the pairing can miss pieces but never give a wrong one.
void alignpieces(const KeptMask& kept, std::size_t no, const std::vector<double>& corners,
                 std::uint32_t mask, std::vector<Found>& out) {
  const double* o = kept.corners.data();
  const double* c = corners.data();
  const std::size_t nf = out.size();
  auto same = [&](std::size_t i, std::size_t j) {
    return samecorners(o + kCorner * i, c + kCorner * j);
  };
  std::size_t i = 0, j = 0;
  while (i < no && j < nf) {
    if (same(i, j)) {
      out[j++] = Found{mask, static_cast<std::uint32_t>(i)};
      ++i;
      continue;
    }
    bool again = false;
    for (std::size_t k = 1; !again && (i + k < no || j + k < nf); ++k) {
      if (i + k < no && same(i + k, j)) i += k, again = true;
      else if (j + k < nf && same(i, j + k)) j += k, again = true;
    }
    if (!again) return;
  }
}

// Looks the faces not found yet up by their corners in the kept masks, the last one first
// (the patch's own, which the pairing has already walked, is the first); stops once every face
// is found.
void lookuppieces(const std::vector<KeptMask>& known, const MaskPieces& pieces,
                  const std::vector<double>& corners, std::vector<Found>& out) {
  const std::size_t nf = out.size();
  // The faces still asked for, by their corners; a repeated face follows the first one.
  std::unordered_map<Corners, std::size_t, CornersHash, SameCorners> asked;
  std::vector<std::size_t> missing;
  for (std::size_t f = 0; f < nf; ++f)
    if (!out[f]) missing.push_back(f);
  if (missing.empty()) return;
  asked.reserve(missing.size());
  for (const std::size_t f : missing) asked.emplace(Corners{&corners[kCorner * f]}, f);
  std::size_t left = asked.size();
  for (std::size_t k = known.size(); k-- > 0 && left > 0;) {
    if (!pieces[k]) continue;
    const std::size_t nk = pieces[k]->size();
    const double* c = known[k].corners.data();
    for (std::size_t f = 0; f < nk && left > 0; ++f) {
      const auto it = asked.find(Corners{c + kCorner * f});
      if (it != asked.end() && !out[it->second]) {
        out[it->second] = Found{static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(f)};
        --left;
      }
    }
  }
  for (const std::size_t f : missing)
    if (!out[f]) out[f] = out[asked.find(Corners{&corners[kCorner * f]})->second];
}

// The pieces of the kept masks, and for each face (corners) where its piece is among them
// (none when no mask holds it). The first kept mask is the one the asked faces are paired with
// in order.
struct FoundPieces {
  MaskPieces pieces;
  std::vector<Found> found;
  const Piece& piece(const Found& f) const { return (*pieces[f.mask])[f.face]; }
};
FoundPieces findpieces(const std::vector<KeptMask>& known, const std::vector<double>& corners) {
  FoundPieces out{piecesofall(known), std::vector<Found>(corners.size() / kCorner)};
  if (!known.empty() && out.pieces[0])
    alignpieces(known[0], out.pieces[0]->size(), corners, 0, out.found);
  lookuppieces(known, out.pieces, corners, out.found);
  return out;
}

}  // namespace

std::vector<double> facecorners(std::span<const double> X, std::span<const double> Y,
                                std::span<const double> Z, rt::MatrixView faces,
                                std::vector<double> into) {
  const std::size_t nf = faces.empty() ? 0 : faces.rows;
  std::vector<double> out = std::move(into);
  out.resize(kCorner * nf);
  double* o = out.data();
  for (std::size_t f = 0; f < nf; ++f)
    for (std::size_t c = 0; c < 3; ++c, o += 3) {
      const std::size_t k = static_cast<std::size_t>(faces(f, c)) - 1;
      if (k >= X.size() || k >= Y.size() || k >= Z.size())
        throw std::out_of_range("facecorners: a face names no vertex");
      o[0] = X[k], o[1] = Y[k], o[2] = Z[k];
    }
  return out;
}

void keepmask(hg::Handle patch, const rt::Value& view, std::vector<double> corners,
              ToolMask mask) {
  // What the patch kept so far is let go of, and its storage held for the next mask.
  MaskStorage spare;
  if (hg::isappdata(patch, kKeptKey)) {
    rt::Value old = hg::getappdata(patch, kKeptKey);
    hg::rmappdata(patch, kKeptKey);
    rt::Value c = old.field("corners"), xyr = old.field("xyr");
    old = rt::Value();
    spare.corners = std::move(c).take_storage();
    spare.mask.xyr = std::move(xyr).take_storage();
  }
  rt::Value v = rt::Value::structure();
  v.set_field("view", view);
  const std::size_t nf = corners.size() / kCorner;
  v.set_field("corners", rt::Value::matrix(1, kCorner * nf, std::move(corners)));
  const std::size_t nxyr = mask.xyr.size(), ntri = mask.triangles.size();
  v.set_field("xyr", rt::Value::matrix(1, nxyr, std::move(mask.xyr)));
  v.set_field("triangles", rt::Value::typed(rt::ClassId::Int32, {1, ntri}, mask.triangles));
  hg::setappdata(patch, kKeptKey, std::move(v));
  spare.mask.triangles = std::move(mask.triangles);
  storage()[patch] = std::move(spare);
}

MaskStorage takestorage(hg::Handle patch) {
  auto& all = storage();
  const auto it = all.find(patch);
  if (it == all.end()) return {};
  MaskStorage out = std::move(it->second);
  all.erase(it);
  return out;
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
                   const std::function<MaskRun(const std::vector<std::size_t>& faces)>& run,
                   ToolMask into) {
  const std::size_t nf = corners.size() / kCorner;
  const FoundPieces where = findpieces(known, corners);
  const std::vector<Found>& found = where.found;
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
  const Tables freshtables = tables(fresh);
  // Each face's piece in turn: from which tables, where, and which face it is there.
  struct From {
    const Tables* t = nullptr;
    Piece p;
    std::size_t face = 0;
  };
  std::size_t next = 0;  // fresh pieces taken so far
  auto from = [&](std::size_t f) {
    if (found[f]) return From{&kept[found[f].mask], where.piece(found[f]), found[f].face};
    const From out{&freshtables, freshpieces[next], next};
    ++next;
    return out;
  };
  std::size_t nv = 0, nt = 0;
  for (std::size_t f = 0; f < nf; ++f) {
    const Piece p = from(f).p;
    nv += p.v1 - p.v0;
    nt += p.t1 - p.t0;
  }
  next = 0;
  // A large mask: its tables are sized once, over the storage given, and every element of
  // them written below.
  ToolMask out = std::move(into);
  out.xyr.resize(3 * nv);
  out.triangles.resize(4 * nt);
  // Faces whose pieces follow each other in one mask, as their faces do, are copied at once.
  std::size_t atv = 0, att = 0;
  From ahead;  // the face that ended the block before (none: no tables)
  for (std::size_t f = 0; f < nf;) {
    const From first = ahead.t ? ahead : from(f);
    ahead = From{};
    Piece block = first.p;
    std::size_t g = f + 1, last = first.face;
    for (; g < nf; ++g) {
      const From at = from(g);
      if (at.t != first.t || at.face != last + 1 || at.p.t0 != block.t1 || at.p.v0 != block.v1) {
        ahead = at;
        break;
      }
      block.t1 = at.p.t1, block.v1 = at.p.v1, last = at.face;
    }
    place(out, atv, att, *first.t, block, first.face, f);
    atv += block.v1 - block.v0;
    att += block.t1 - block.t0;
    f = g;
  }
  return out;
}

}  // namespace gn
