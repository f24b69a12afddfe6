#include "scene/scenetriangles.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

constexpr std::array<const char*, 7> kKeys{"X",        "Y",        "Z",      "Faces",
                                           "Fnormals", "Frontier", "Indices"};
enum Key { kX, kY, kZ, kFaces, kFnormals, kFrontier, kIndices };

template <std::size_t N>
using Rows = std::vector<std::array<double, N>>;

struct Buffers {
  std::vector<double> X, Y, Z;
  Rows<3> faces, fnormals;
  Rows<2> frontier;
  Rows<10> indices;
};

// One window's set: the buffers, and the values last stored on the window, by which a
// change made to the keys from outside (emptied for a new model, colours rewritten) is seen.
struct State {
  Buffers b;
  std::array<rt::Value, 7> stored;
  bool pending = false;
};

std::unordered_map<double, State>& states() {
  static std::unordered_map<double, State> s;
  return s;
}

bool same_value(const rt::Value& a, const rt::Value& b) {
  if (a.isempty() && b.isempty()) return true;
  return a.class_id() == b.class_id() && a.dims() == b.dims() && a.is_double() &&
         a.data() == b.data();
}

[[noreturn]] void bad_set(const std::string& what) {
  throw rt::RuntimeError("The scene triangle set is malformed: " + what + ".");
}

std::vector<double> column_of(const rt::Value& v, const char* name) {
  if (!v.isempty() && (!v.is_numeric() || !v.is_vector()))
    bad_set(std::string(name) + " is not a column");
  return v.to_doubles();
}

template <std::size_t N>
Rows<N> rows_of(const rt::Value& v, const char* name) {
  Rows<N> out;
  if (v.isempty()) return out;
  if (!v.is_numeric() || v.ndims() != 2 || v.cols() != N)
    bad_set(std::string(name) + " has not " + std::to_string(N) + " columns");
  out.resize(v.rows());
  const std::vector<double> d = v.to_doubles();
  for (std::size_t r = 0; r < out.size(); ++r)
    for (std::size_t c = 0; c < N; ++c) out[r][c] = d[r + c * out.size()];
  return out;
}

template <std::size_t N>
rt::Value value_of(const Rows<N>& rows) {
  if (rows.empty()) return rt::Value();
  std::vector<double> d(rows.size() * N);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < N; ++c) d[r + c * rows.size()] = rows[r][c];
  return rt::Value::matrix(rows.size(), N, d);
}

rt::Value column_value(const std::vector<double>& v) {
  return v.empty() ? rt::Value() : rt::Value::column(v);
}

void rebuild(State& s, const std::array<rt::Value, 7>& keys) {
  Buffers b;
  b.X = column_of(keys[kX], "X");
  b.Y = column_of(keys[kY], "Y");
  b.Z = column_of(keys[kZ], "Z");
  b.faces = rows_of<3>(keys[kFaces], "Faces");
  b.fnormals = rows_of<3>(keys[kFnormals], "Fnormals");
  b.frontier = rows_of<2>(keys[kFrontier], "Frontier");
  b.indices = rows_of<10>(keys[kIndices], "Indices");
  if (b.Y.size() != b.X.size() || b.Z.size() != b.X.size()) bad_set("X, Y and Z differ in length");
  if (b.fnormals.size() != b.faces.size()) bad_set("Faces and Fnormals differ in length");
  s.b = std::move(b);
  s.stored = keys;
  s.pending = false;
}

// The state of hfig, in step with its keys (a missing key raises, as reading it would).
State& state_of(hg::Handle hfig) {
  auto& all = states();
  std::erase_if(all, [](const auto& kv) { return !hg::ishandle(kv.first); });
  std::array<rt::Value, 7> keys;
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    if (!hg::isappdata(hfig, kKeys[k]))
      throw rt::RuntimeError("Reference to non-existent field '" + std::string(kKeys[k]) + "'.");
    keys[k] = hg::getappdata(hfig, kKeys[k]);
  }
  auto [it, fresh] = all.try_emplace(hfig);
  State& s = it->second;
  bool outside = fresh;
  for (std::size_t k = 0; k < kKeys.size() && !outside; ++k)
    outside = !same_value(keys[k], s.stored[k]);
  // What the keys hold wins over changes not stored yet: whoever wrote them meant them.
  if (outside) rebuild(s, keys);
  return s;
}

void store(hg::Handle hfig, State& s) {
  const Buffers& b = s.b;
  const std::array<rt::Value, 7> v{column_value(b.X),  column_value(b.Y),    column_value(b.Z),
                                   value_of(b.faces),  value_of(b.fnormals), value_of(b.frontier),
                                   value_of(b.indices)};
  for (std::size_t k = 0; k < kKeys.size(); ++k) hg::setappdata(hfig, kKeys[k], v[k]);
  s.stored = v;
  s.pending = false;
}

bool off(const rt::Value& flag) {
  return flag.is_numeric() && flag.is_scalar() && flag.scalar() == 1;
}

void changed(hg::Handle hfig, State& s) {
  s.pending = true;
  if (!updatesoff(hfig)) store(hfig, s);
}

// Every entry of `t` (n x N) a whole number in 1..nv.
template <std::size_t N>
Rows<N> numbered_rows(const rt::Value& t, std::size_t nv, const char* name) {
  Rows<N> rows;
  if (t.isempty()) return rows;
  if (!t.is_numeric() || t.ndims() != 2 || t.cols() != N)
    throw rt::RuntimeError(std::string(name) + " must have " + std::to_string(N) + " columns.");
  rows = rows_of<N>(t, name);
  for (const auto& r : rows)
    for (double k : r)
      if (!(k >= 1 && k <= static_cast<double>(nv) && k == std::floor(k)))
        throw rt::RuntimeError(std::string(name) + " names a vertex the object does not have.");
  return rows;
}

}  // namespace

bool isrealkind(std::string_view kind) {
  return kind == "Hpanel" || kind == "Vpanel" || kind == "Prism" || kind == "STL" ||
         kind == "Spanel";
}

void updatetriangles(hg::Handle hfig, hg::Handle h, const rt::Value& Xt, const rt::Value& Yt,
                     const rt::Value& Zt, const rt::Value& tri, const rt::Value& tabc,
                     const rt::Value& vnor) {
  const std::vector<double> x = Xt.to_doubles(), y = Yt.to_doubles(), z = Zt.to_doubles();
  if (y.size() != x.size() || z.size() != x.size())
    throw rt::RuntimeError("X, Y and Z of an object must have the same length.");
  const Rows<3> faces = numbered_rows<3>(tri, x.size(), "tri");
  const Rows<2> edges = numbered_rows<2>(tabc, x.size(), "tabc");
  const Rows<3> normals = vnor.isempty() ? Rows<3>{} : rows_of<3>(vnor, "vnor");
  if (normals.size() != faces.size())
    throw rt::RuntimeError("vnor must have one row per face of tri.");
  const rt::Value col = getappdata1(h, "couleur");
  if (!col.is_numeric() || col.numel() != 3) throw rt::RuntimeError("couleur must be a colour.");

  State& s = state_of(hfig);
  Buffers& b = s.b;
  const double np0 = static_cast<double>(b.X.size()), nf0 = static_cast<double>(b.faces.size()),
               ns0 = static_cast<double>(b.frontier.size());
  b.X.insert(b.X.end(), x.begin(), x.end());
  b.Y.insert(b.Y.end(), y.begin(), y.end());
  b.Z.insert(b.Z.end(), z.begin(), z.end());
  for (auto f : faces) {
    for (double& k : f) k += np0;
    b.faces.push_back(f);
  }
  b.fnormals.insert(b.fnormals.end(), normals.begin(), normals.end());
  for (auto e : edges) {
    for (double& k : e) k += np0;
    b.frontier.push_back(e);
  }
  b.indices.push_back({np0 + 1, np0 + static_cast<double>(x.size()), nf0 + 1,
                       nf0 + static_cast<double>(faces.size()), ns0 + 1,
                       ns0 + static_cast<double>(edges.size()), col[0], col[1], col[2], h});
  changed(hfig, s);
}

void updatetriangles(hg::Handle hfig, hg::Handle h) {
  removetriangles(hfig, {h});
}

void removetriangles(hg::Handle hfig, const std::vector<hg::Handle>& hs) {
  if (hs.empty()) return;
  State& s = state_of(hfig);
  Buffers& b = s.b;
  const std::unordered_set<double> gone(hs.begin(), hs.end());
  // Which vertices, faces and frontier edges go, marked by the rows of the objects that go.
  std::vector<char> vgone(b.X.size()), fgone(b.faces.size()), egone(b.frontier.size());
  const auto mark = [](std::vector<char>& v, double first, double last) {
    std::fill(v.begin() + static_cast<std::ptrdiff_t>(first) - 1,
              v.begin() + static_cast<std::ptrdiff_t>(last), 1);
  };
  bool any = false;
  for (const auto& row : b.indices) {
    if (!gone.contains(row[9])) continue;
    if (row[1] > static_cast<double>(b.X.size()) || row[3] > static_cast<double>(b.faces.size()) ||
        row[5] > static_cast<double>(b.frontier.size()) || row[0] < 1 || row[2] < 1 ||
        row[4] < 1 || row[1] < row[0] - 1 || row[3] < row[2] - 1 || row[5] < row[4] - 1)
      bad_set("a row of Indices reaches past the arrays");
    mark(vgone, row[0], row[1]);
    mark(fgone, row[2], row[3]);
    mark(egone, row[4], row[5]);
    any = true;
  }
  if (!any) return;
  // gonebefore[k]: how many of the first k entries go, by which the kept numbers shift.
  const auto gonebefore = [](const std::vector<char>& g) {
    std::vector<double> out(g.size() + 1, 0);
    for (std::size_t k = 0; k < g.size(); ++k) out[k + 1] = out[k] + g[k];
    return out;
  };
  const std::vector<double> dv = gonebefore(vgone), df = gonebefore(fgone), de = gonebefore(egone);
  // Number k (1-based) after the entries before it that go are taken out.
  const auto renumber = [](const std::vector<double>& d, double k) {
    const auto i = static_cast<std::size_t>(std::clamp(k, 0.0, static_cast<double>(d.size() - 1)));
    return k - d[i];
  };
  const auto keep = [](auto& v, const std::vector<char>& g, auto change) {
    std::size_t out = 0;
    for (std::size_t k = 0; k < v.size(); ++k)
      if (!g[k]) v[out++] = change(v[k]);
    v.resize(out);
  };
  const auto same = [](const auto& x) { return x; };
  const auto vertices = [&](auto r) {
    for (double& k : r) k = renumber(dv, k);
    return r;
  };
  for (auto* v : {&b.X, &b.Y, &b.Z}) keep(*v, vgone, same);
  keep(b.faces, fgone, vertices);
  keep(b.fnormals, fgone, same);
  keep(b.frontier, egone, vertices);
  std::erase_if(b.indices, [&](const auto& row) { return gone.contains(row[9]); });
  for (auto& row : b.indices) {
    const std::array<const std::vector<double>*, 3> d{&dv, &df, &de};
    for (std::size_t j = 0; j < 3; ++j) {
      row[2 * j] = renumber(*d[j], row[2 * j] - 1) + 1;
      row[2 * j + 1] = renumber(*d[j], row[2 * j + 1]);
    }
  }
  changed(hfig, s);
}

void flushtriangles(hg::Handle hfig) {
  State& s = state_of(hfig);
  if (s.pending) store(hfig, s);
}

bool updatesoff(hg::Handle hfig) {
  return off(hg::getappdata(hfig, "NoUpdates"));
}

void setnoupdates(hg::Handle hfig, const rt::Value& flag) {
  hg::setappdata(hfig, "NoUpdates", flag);
  if (!off(flag)) flushtriangles(hfig);
}

void putbacknoupdates(hg::Handle hfig, const rt::Value& flag) noexcept {
  try {
    setnoupdates(hfig, flag);
  } catch (const std::exception&) {
    // The flag is set before the set is stored: only the storing failed.
  }
}

UpdatesHeld::UpdatesHeld(hg::Handle hfig)
    : hfig_(hfig), saved_(hg::getappdata(hfig, "NoUpdates")), errors_(std::uncaught_exceptions()) {
  setnoupdates(hfig_, rt::Value(1.0));
}

UpdatesHeld::~UpdatesHeld() noexcept(false) {
  if (!hg::ishandle(hfig_)) return;
  if (std::uncaught_exceptions() > errors_)
    putbacknoupdates(hfig_, saved_);
  else
    setnoupdates(hfig_, saved_);
}

void emptytriangles(hg::Handle hfig) {
  states().erase(hfig);
  for (const char* k : kKeys) hg::setappdata(hfig, k, rt::Value());
}

}  // namespace gn
