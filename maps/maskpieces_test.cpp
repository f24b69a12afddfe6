// Exact masks put together from kept pieces: after any sequence of edits of a scene (objects
// selected, put back, moved, made and deleted) the mask is the one a single run of the tool
// over all the faces returns, and the tool is given only faces it has not turned.
#include "maps/maskpieces.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <random>

namespace {

using Faces = std::vector<std::array<double, 9>>;

// A stand-in for the mask tool: each face turned alone into a piece that depends on its
// corners only, of none to three triangles on vertices of its own (a fan), as the tool writes
// them.
struct FakeTool {
  std::size_t faces = 0;  // faces given to the tool so far

  gn::ToolMask operator()(const std::vector<double>& corners, const std::vector<std::size_t>& some) {
    faces += some.size();
    gn::ToolMask m;
    for (std::size_t i = 0; i < some.size(); ++i) {
      const double* c = &corners[9 * some[i]];
      const auto n = static_cast<std::int32_t>(std::uint64_t(std::abs(c[0] * 7 + c[4] * 3)) % 4);
      const auto v0 = static_cast<std::int32_t>(m.xyr.size() / 3);
      for (std::int32_t k = 0; k < (n > 0 ? n + 2 : 0); ++k)
        m.xyr.insert(m.xyr.end(), {c[0] + k, c[1] - c[3] * k, c[2] + c[8] + k});
      for (std::int32_t k = 0; k < n; ++k)
        m.triangles.insert(m.triangles.end(),
                           {v0 + 1, v0 + k + 2, v0 + k + 3, static_cast<std::int32_t>(i + 1)});
    }
    return m;
  }
};

// An object of the scene: faces kept whole by the cut, and faces split by it, which the cut
// puts after those of every object.
struct Object {
  Faces whole, split;
};

Object object(std::mt19937& rng, double x) {
  std::uniform_int_distribution<int> count(0, 6);
  std::uniform_int_distribution<int> coord(0, 40);
  Object o;
  for (Faces* f : {&o.whole, &o.split}) {
    const int n = f == &o.whole ? 1 + count(rng) : count(rng) / 3;
    for (int k = 0; k < n; ++k) {
      std::array<double, 9> c{};
      for (double& v : c) v = x + coord(rng);
      f->push_back(c);
    }
  }
  return o;
}

std::vector<double> corners(const std::vector<Object>& objects) {
  std::vector<double> out;
  for (Faces Object::*part : {&Object::whole, &Object::split})
    for (const Object& o : objects)
      for (const auto& f : o.*part) out.insert(out.end(), f.begin(), f.end());
  return out;
}

// A mask patch: what it keeps, as the masks keep it, and the storage of its mask before that,
// which the next mask is written over.
struct Patch {
  std::optional<gn::KeptMask> kept;
  gn::ToolMask storage;
};

gn::KeptMask keep(const std::vector<double>& c, const gn::ToolMask& m) {
  return {rt::Value("view"), rt::Value::row(c), rt::Value::row(m.xyr),
          rt::Value::typed(rt::ClassId::Int32, {1, m.triangles.size()}, m.triangles)};
}

// The mask of the faces as the masks make it, the patch's own pieces first; the patch keeps it.
gn::ToolMask pieced(Patch& own, const Patch& other, const std::vector<double>& c, FakeTool& tool) {
  std::vector<gn::KeptMask> known;
  for (const Patch* p : std::initializer_list<const Patch*>{&own, &other})
    if (p->kept) known.push_back(*p->kept);
  gn::MaskRun r = gn::piecedmask(
      known, c, [&](const std::vector<std::size_t>& some) { return gn::MaskRun(tool(c, some)); },
      std::move(own.storage));
  const gn::ToolMask m = std::get<gn::ToolMask>(r);
  own.kept = keep(c, m);
  own.storage = m;  // written over next time, elements and all
  return m;
}

gn::ToolMask onerun(const std::vector<double>& c) {
  FakeTool t;
  std::vector<std::size_t> all(c.size() / 9);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  return t(c, all);
}

TEST(MaskPieces, EditsOfTheSceneGiveTheMaskOfOneRunTurningOnlyWhatIsNew) {
  std::mt19937 rng(84);
  std::vector<Object> scene;
  for (int k = 0; k < 30; ++k) scene.push_back(object(rng, 100.0 * k));
  // A face found twice: a pairing in order must not take one for the other's place.
  scene[3].whole.push_back(scene[7].whole.front());
  std::optional<Object> selected;
  Patch masks, smasks;
  FakeTool tool;
  double x = 1e4;
  const auto refresh = [&](const char* what, std::size_t step, bool toolidle) {
    const std::size_t before = tool.faces;
    if (selected) {  // first, as the masks do
      const std::vector<double> s = corners({*selected});
      const gn::ToolMask sm = pieced(smasks, masks, s, tool);
      ASSERT_EQ(sm.xyr, onerun(s).xyr) << what << " at step " << step;
      ASSERT_EQ(sm.triangles, onerun(s).triangles) << what << " at step " << step;
    }
    const std::vector<double> c = corners(scene);
    const gn::ToolMask m = pieced(masks, smasks, c, tool);
    const gn::ToolMask one = onerun(c);
    ASSERT_EQ(m.xyr, one.xyr) << what << " at step " << step;
    ASSERT_EQ(m.triangles, one.triangles) << what << " at step " << step;
    if (toolidle) {
      EXPECT_EQ(tool.faces, before) << what << " at step " << step;
    }
  };
  refresh("the first mask", 0, false);
  std::uniform_int_distribution<int> pick(0, 4);
  for (std::size_t step = 1; step <= 400; ++step) {
    const auto any = [&] { return std::uniform_int_distribution<std::size_t>(0, scene.size() - 1)(rng); };
    switch (pick(rng)) {
      case 0:  // selected: the object leaves the scene; its pieces are known
        if (selected || scene.empty()) continue;
        {
          const std::size_t k = any();
          selected = scene[k];
          scene.erase(scene.begin() + std::ptrdiff_t(k));
        }
        refresh("a selection", step, true);
        break;
      case 1:  // unselected: the object joins the scene at its end; its pieces are known
        if (!selected) continue;
        scene.push_back(*selected);
        selected.reset();
        refresh("an unselection", step, true);
        break;
      case 2:  // the selected object moved: its faces are new
        if (!selected) continue;
        for (Faces* f : {&selected->whole, &selected->split})
          for (auto& c : *f) c[0] += 0.5, c[4] -= 0.25;
        refresh("a move", step, false);
        break;
      case 3:  // a new object
        scene.push_back(object(rng, x += 100));
        refresh("a creation", step, false);
        break;
      default:  // a deletion
        if (scene.size() < 2) continue;
        scene.erase(scene.begin() + std::ptrdiff_t(any()));
        refresh("a deletion", step, true);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
