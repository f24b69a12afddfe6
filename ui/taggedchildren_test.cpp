#include "ui/taggedchildren.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/testing/headless_app.hpp"

namespace {

// The children of ax bearing tag, newest first, by a reading of every child.
std::vector<hg::Handle> scanned(hg::Handle ax, const char* tag) {
  std::vector<hg::Handle> out;
  for (hg::Handle h : hg::allchild(ax))
    if (hg::get_string(h, "Tag") == tag) out.push_back(h);
  return out;
}

// Children made, deleted, retagged, hidden, moved to another axes and back, and restacked in
// a random order: after each change the children found by tag are those a reading of every
// child finds, in the same order.
TEST(TaggedChildren, AreThoseAReadingOfEveryChildFindsAfterEveryChange) {
  hg::HeadlessApp app;
  const hg::Handle fig = hg::figure();
  const hg::Handle ax = hg::axes(fig), other = hg::axes(fig);
  const std::vector<const char*> tags{"shadowcopy", "controlpoints", "Prism"};
  std::mt19937 random(84);
  const auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  for (int step = 0; step < 300; ++step) {
    const std::vector<hg::Handle> kids = hg::allchild(ax);
    const hg::Handle pick = kids.empty() ? 0 : kids[below(kids.size())];
    const char* tag = tags[below(tags.size())];
    switch (kids.size() < 4 ? 0 : below(7)) {
      case 0:
        hg::line(ax, {{"Tag", tag}});
        break;
      case 1:
        hg::delete_object(pick);
        break;
      case 2:
        hg::set(pick, "Tag", tag);
        break;
      case 3:
        hg::set(pick, "HandleVisibility", "off");
        break;
      case 4: {
        hg::set(pick, "Parent", other);
        if (below(2) == 0) hg::set(pick, "Parent", ax);
        break;
      }
      case 5:
        hg::uistack(pick, below(2) == 0 ? "top" : "bottom");
        break;
      default:
        hg::patch(ax, {{"Tag", tag}});
        break;
    }
    for (const char* t : tags)
      ASSERT_EQ(gn::taggedchildren(ax, t), scanned(ax, t)) << t << " at step " << step;
  }
}

}  // namespace
