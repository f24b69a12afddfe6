#include "scene/scenetriangles.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/heldappdata.hpp"
#include "platform/runtime/errors.hpp"
#include "ui/appdata.hpp"

namespace gn {

namespace {

constexpr std::array<const char*, 7> kKeys{"X",        "Y",        "Z",      "Faces",
                                           "Fnormals", "Frontier", "Indices"};
enum Key { kX, kY, kZ, kFaces, kFnormals, kFrontier, kIndices };

template <std::size_t N>
using Rows = std::vector<std::array<double, N>>;

using Set = std::array<rt::Value, 7>;

// A window's set is its seven keys, changed where they are kept. While the window's updates
// are off, the changes go to a set held here: each table held as a column of its rows one
// after the other, so that the many objects added in bulk cost the rows added each (a key's
// own table, by columns, moves its later columns for each row added). The window's keys wait
// for it (hg::holdappdata): the set held is stored on them before anything reads or writes
// them, when the updates come back on, or at the next change made with them on.
struct State {
  Set held;
  bool pending = false;
};

void flushtriangles(hg::Handle hfig);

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
  return rt::Value::matrix(rows.size(), N, std::move(d));
}

// The columns each key has (X, Y, Z one).
constexpr std::array<std::size_t, 7> kColumns{1, 1, 1, 3, 3, 2, 10};

// The keys of hfig (a missing key raises, as reading it would).
Set readkeys(hg::Handle hfig) {
  Set keys;
  for (std::size_t k = 0; k < kKeys.size(); ++k) {
    if (!hg::isappdata(hfig, kKeys[k]))
      throw rt::RuntimeError("Reference to non-existent field '" + std::string(kKeys[k]) + "'.");
    keys[k] = hg::getappdata(hfig, kKeys[k]);
  }
  return keys;
}

// A set's tables checked for their shapes; tables of numbers of another class than double
// are made double, the only change made here.
void checkset(Set& set) {
  for (std::size_t k = 0; k < set.size(); ++k) {
    rt::Value& v = set[k];
    if (v.isempty()) continue;
    const bool column = kColumns[k] == 1;
    if (!v.is_numeric() || v.ndims() != 2 || (column ? !v.is_vector() : v.cols() != kColumns[k]))
      bad_set(
          std::string(kKeys[k]) +
          (column ? " is not a column" : " has not " + std::to_string(kColumns[k]) + " columns"));
    if (!v.is_double() || v.is_complex() || (column && v.cols() != 1))
      v = rt::Value::matrix(v.numel() / kColumns[k], kColumns[k], v.to_doubles());
  }
  if (set[kY].numel() != set[kX].numel() || set[kZ].numel() != set[kX].numel())
    bad_set("X, Y and Z differ in length");
  if (set[kFnormals].rows() != set[kFaces].rows()) bad_set("Faces and Fnormals differ in length");
}

// The state of hfig. Whoever writes its keys from outside has the set held stored first, so
// the keys and a set held never differ but by the changes held.
State& state_of(hg::Handle hfig) {
  auto& all = states();
  std::erase_if(all, [](const auto& kv) { return !hg::ishandle(kv.first); });
  return all[hfig];
}

// The entries of an n x m table stored by columns, stored by rows (that is, by the columns of
// the m x n table).
std::vector<double> transposed(const double* v, std::size_t n, std::size_t m) {
  std::vector<double> d(n * m);
  for (std::size_t r = 0; r < n; ++r)
    for (std::size_t c = 0; c < m; ++c) d[r * m + c] = v[r + c * n];
  return d;
}

// Table m (rows x cols, by columns) as a column of its rows one after the other, and back.
rt::Value byrows(const rt::Value& m, std::size_t cols) {
  if (cols == 1 || m.isempty()) return m;
  return rt::Value::matrix(m.numel(), 1, transposed(m.data(), m.rows(), cols));
}
rt::Value bycolumns(const rt::Value& t, std::size_t cols) {
  if (cols == 1 || t.isempty()) return t;
  const std::size_t n = t.numel() / cols;
  return rt::Value::matrix(n, cols, transposed(t.data(), cols, n));
}

void store(hg::Handle hfig, State& s) {
  hg::releaseappdata(hfig);  // the keys are written here
  for (std::size_t k = 0; k < kKeys.size(); ++k)
    hg::setappdata(hfig, kKeys[k], bycolumns(s.held[k], kColumns[k]));
  s = State{};
}

// A table of the set as it stands now: that of the set held (by rows) or the key's own.
struct Table {
  rt::Value v;
  std::size_t cols;
  bool byrow;
  std::size_t rows() const { return byrow ? v.numel() / cols : v.rows(); }
  double at(std::size_t r, std::size_t c) const {
    return byrow ? v[r * cols + c] : v[r + c * v.rows()];
  }
};
Table current(hg::Handle hfig, const State& s, Key k) {
  if (s.pending) return {s.held[k], kColumns[k], true};
  return {hg::getappdata(hfig, kKeys[k]), kColumns[k], false};
}

// What a change does to one table of the set: table `k`, held by rows or not.
using Change = std::function<void(std::size_t k, rt::Value& v, bool byrow)>;

// Applies `change` to each table of the set, checked first: to the set held while the updates
// are off, else to the keys where they are kept.
void change(hg::Handle hfig, State& s, const Change& change) {
  if (s.pending && !updatesoff(hfig)) store(hfig, s);
  if (updatesoff(hfig)) {
    if (!s.pending) {
      Set keys = readkeys(hfig);
      checkset(keys);
      for (std::size_t k = 0; k < kKeys.size(); ++k) s.held[k] = byrows(keys[k], kColumns[k]);
      s.pending = true;
      hg::holdappdata(hfig, {kKeys.begin(), kKeys.end()}, [hfig] { flushtriangles(hfig); });
    }
    for (std::size_t k = 0; k < kKeys.size(); ++k) change(k, s.held[k], true);
    return;
  }
  Set keys = readkeys(hfig);
  checkset(keys);
  for (std::size_t k = 0; k < kKeys.size(); ++k)
    if (!same_value(keys[k], hg::getappdata(hfig, kKeys[k])))
      hg::setappdata(hfig, kKeys[k], keys[k]);
  keys = Set{};  // the keys' own values alone hold their tables, changed without a copy
  for (std::size_t k = 0; k < kKeys.size(); ++k)
    hg::changeappdata(hfig, kKeys[k], [&](rt::Value& v) { change(k, v, false); });
}

// The set held stored on the window's keys.
void flushtriangles(hg::Handle hfig) {
  State& s = state_of(hfig);
  if (s.pending) store(hfig, s);
}

bool off(const rt::Value& flag) {
  return flag.is_numeric() && flag.is_scalar() && flag.scalar() == 1;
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
  const double np0 = static_cast<double>(current(hfig, s, kX).rows()),
               nf0 = static_cast<double>(current(hfig, s, kFaces).rows()),
               ns0 = static_cast<double>(current(hfig, s, kFrontier).rows());
  std::vector<double> indices{np0 + 1, np0 + static_cast<double>(x.size()),
                              nf0 + 1, nf0 + static_cast<double>(faces.size()),
                              ns0 + 1, ns0 + static_cast<double>(edges.size()),
                              col[0],  col[1],
                              col[2],  h};
  // The object's faces and edges name its vertices after those of the set.
  const auto shifted = [np0](auto rows) {
    for (auto& f : rows)
      for (double& k : f) k += np0;
    return rows;
  };
  const Set added{rt::Value::column(x),
                  rt::Value::column(y),
                  rt::Value::column(z),
                  value_of(shifted(faces)),
                  value_of(normals),
                  value_of(shifted(edges)),
                  rt::Value::matrix(1, 10, std::move(indices))};
  change(hfig, s, [&](std::size_t k, rt::Value& v, bool byrow) {
    v.append_rows(byrow ? byrows(added[k], kColumns[k]) : added[k]);
  });
}

void updatetriangles(hg::Handle hfig, hg::Handle h) {
  removetriangles(hfig, {h});
}

namespace {

// Rows [first, last) of a table.
struct Span {
  std::size_t first, last;
};

// Rows that go from a table: spans sorted and joined where they touch, and how many rows go
// before each span. `from`: the first row of the first object that goes, before which the
// rows keep their places and numbers (an object's rows name its own vertices only).
class Gone {
 public:
  explicit Gone(std::vector<Span> spans) {
    from_ = spans.empty() ? 0 : spans.front().first;
    for (const Span& a : spans) from_ = std::min(from_, a.first);
    std::erase_if(spans, [](const Span& a) { return a.last <= a.first; });
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.first < b.first; });
    for (const Span& a : spans)
      if (!spans_.empty() && a.first <= spans_.back().last)
        spans_.back().last = std::max(spans_.back().last, a.last);
      else
        spans_.push_back(a);
    double n = 0;
    for (const Span& a : spans_) {
      before_.push_back(n);
      n += static_cast<double>(a.last - a.first);
    }
  }
  const std::vector<Span>& spans() const { return spans_; }
  bool empty() const { return spans_.empty(); }
  std::size_t from() const { return from_; }
  // Number k (1-based) once the rows that go before it are taken out.
  double renumbered(double k) const {
    const auto it = std::partition_point(spans_.begin(), spans_.end(), [&](const Span& g) {
      return static_cast<double>(g.first) < k;
    });
    if (it == spans_.begin()) return k;
    const Span& g = *(it - 1);
    const double inside = std::min(static_cast<double>(g.last), k) - static_cast<double>(g.first);
    return k - before_[static_cast<std::size_t>(it - spans_.begin()) - 1] - inside;
  }

 private:
  std::vector<Span> spans_;
  std::vector<double> before_;
  std::size_t from_ = 0;
};

// The rows of a table outside `gone` kept in order, each entry changed by `renumber(column,
// entry)`, from the first row of the first object that goes; the table is changed where it is
// kept. `byrow`: the table is held as a column of its rows (of `cols` entries) one after the
// other.
template <class Renumber>
void keeprows(rt::Value& v, const Gone& gone, std::size_t cols, bool byrow, Renumber renumber) {
  if (v.isempty()) return;
  const std::size_t n = byrow ? v.numel() / cols : v.rows();
  double* d = v.mutable_data();
  // Entry (r, c) of the table, and how far apart two rows' entries stand.
  const std::size_t rowstep = byrow ? cols : 1, colstep = byrow ? 1 : n;
  const std::vector<Span>& spans = gone.spans();
  std::size_t out = gone.from(), from = gone.from();
  for (std::size_t g = 0; g <= spans.size(); ++g) {
    const std::size_t to = g < spans.size() ? spans[g].first : n;
    for (std::size_t r = from; r < to; ++r, ++out)
      for (std::size_t c = 0; c < cols; ++c)
        d[out * rowstep + c * colstep] = renumber(c, d[r * rowstep + c * colstep]);
    if (g < spans.size()) from = std::max(from, spans[g].last);
  }
  if (out == 0)
    v = rt::Value();
  else
    v.keep_rows(byrow ? out * cols : out);
}

// As keeprows, for a table whose entries stay as they are: nothing to do when no row goes.
template <class Same>
void gone_rows(rt::Value& v, const Gone& gone, std::size_t cols, bool byrow, Same same) {
  if (!gone.empty()) keeprows(v, gone, cols, byrow, same);
}

}  // namespace

void removetriangles(hg::Handle hfig, const std::vector<hg::Handle>& hs) {
  if (hs.empty()) return;
  State& s = state_of(hfig);
  const std::unordered_set<double> gone(hs.begin(), hs.end());
  // Which vertices, faces, frontier edges and rows of Indices go: those of the objects that go.
  std::vector<Span> vgone, fgone, egone, rgone;
  {
    const Table ix = current(hfig, s, kIndices);
    const std::size_t rows = ix.v.isempty() ? 0 : ix.rows();
    const double nv = static_cast<double>(current(hfig, s, kX).rows()),
                 nf = static_cast<double>(current(hfig, s, kFaces).rows()),
                 ne = static_cast<double>(current(hfig, s, kFrontier).rows());
    for (std::size_t r = 0; r < rows; ++r) {
      const auto at = [&](std::size_t c) { return ix.at(r, c); };
      if (!gone.contains(at(9))) continue;
      if (at(1) > nv || at(3) > nf || at(5) > ne || at(0) < 1 || at(2) < 1 || at(4) < 1 ||
          at(1) < at(0) - 1 || at(3) < at(2) - 1 || at(5) < at(4) - 1)
        bad_set("a row of Indices reaches past the arrays");
      const auto span = [&](std::size_t c) {
        return Span{static_cast<std::size_t>(at(c)) - 1, static_cast<std::size_t>(at(c + 1))};
      };
      vgone.push_back(span(0));
      fgone.push_back(span(2));
      egone.push_back(span(4));
      rgone.push_back({r, r + 1});
    }
  }
  if (rgone.empty()) return;
  const Gone vertices(std::move(vgone)), faces(std::move(fgone)), edges(std::move(egone)),
      rows(std::move(rgone));
  const auto vertex = [&](std::size_t, double k) { return vertices.renumbered(k); };
  // Columns 1-6 of Indices: first and last vertex, face and edge numbers.
  const auto index = [&](std::size_t j, double k) {
    if (j >= 6) return k;
    const Gone& g = j < 2 ? vertices : j < 4 ? faces : edges;
    return j % 2 == 0 ? g.renumbered(k - 1) + 1 : g.renumbered(k);
  };
  const auto same = [](std::size_t, double k) { return k; };
  change(hfig, s, [&](std::size_t k, rt::Value& v, bool byrow) {
    const std::size_t cols = kColumns[k];
    switch (k) {
      case kFaces:
        return keeprows(v, faces, cols, byrow, vertex);
      case kFnormals:
        return gone_rows(v, faces, cols, byrow, same);
      case kFrontier:
        return keeprows(v, edges, cols, byrow, vertex);
      case kIndices:
        return keeprows(v, rows, cols, byrow, index);
      default:
        return gone_rows(v, vertices, cols, byrow, same);
    }
  });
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
  hg::releaseappdata(hfig);
  for (const char* k : kKeys) hg::setappdata(hfig, k, rt::Value());
}

}  // namespace gn
