/*
 * Lists the children of an axes that carry a tag, newest first, from an index kept current by
 * child notifications instead of reading every child's tag on each call. Joining children get
 * rising numbers; one map sorts them by number under their tag, the other leads from a child back
 * to its tag and number. The two must change together.
 */
#include "ui/taggedchildren.hpp"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/graphics/childwatch.hpp"
#include "platform/graphics/graphics.hpp"

namespace gn {

namespace {

class TagWatch : public hg::ChildWatch {
 public:
  std::vector<hg::Handle> children(hg::Handle ax, const char* tag) {
    Axes& a = keptfor(axes_, ax);
    if (a.reordered) {
      // Kept in the order they joined: read again in the new order.
      a = Axes{};
      // allchild is read from its end, so that its first child gets the highest number and comes
      // out first again.
      const std::vector<hg::Handle> all = hg::allchild(ax);
      for (auto c = all.rbegin(); c != all.rend(); ++c) joined(ax, *c);
    }
    const auto t = a.bytag.find(tag);
    if (t == a.bytag.end()) return {};
    std::vector<hg::Handle> out;
    out.reserve(t->second.size());
    for (auto c = t->second.rbegin(); c != t->second.rend(); ++c) out.push_back(c->second);
    return out;
  }

 private:
  // Each tag's children by the order they joined in, the last the newest.
  struct Axes {
    std::unordered_map<std::string, std::map<std::size_t, hg::Handle>> bytag;
    std::unordered_map<hg::Handle, std::pair<std::string, std::size_t>> of;  // tag, order
    std::size_t joins = 0;
    bool reordered = false;
  };

  // Child h under `tag`, in the place its order of joining gives.
  static void file(Axes& a, hg::Handle h, std::string tag, std::size_t order) {
    a.bytag[tag].emplace(order, h);
    a.of[h] = {std::move(tag), order};
  }
  static void unfile(Axes& a, hg::Handle h) {
    const auto it = a.of.find(h);
    if (it == a.of.end()) return;
    // The old tag comes from the index, because the object itself may already carry the new one.
    a.bytag.at(it->second.first).erase(it->second.second);
    a.of.erase(it);
  }

  void joined(hg::Handle ax, hg::Handle h) override {
    Axes& a = axes_.at(ax);
    file(a, h, hg::get_string(h, "Tag"), a.joins++);
  }
  void left(hg::Handle ax, hg::Handle h) override { unfile(axes_.at(ax), h); }
  void childchanged(hg::Handle ax, hg::Handle h, std::string_view property) override {
    if (property != "Tag") return;
    Axes& a = axes_.at(ax);
    const auto it = a.of.find(h);
    if (it == a.of.end()) return;
    // A child given a new tag keeps its number, and so its place among the others.
    const std::size_t order = it->second.second;
    unfile(a, h);
    file(a, h, hg::get_string(h, "Tag"), order);
  }
  // Only marks the index; the next query rebuilds it.
  void reordered(hg::Handle ax) override { axes_.at(ax).reordered = true; }
  void gone(hg::Handle ax) override { axes_.erase(ax); }

  std::unordered_map<hg::Handle, Axes> axes_;
};

}  // namespace

std::vector<hg::Handle> taggedchildren(hg::Handle ax, const char* tag) {
  // One watch for the whole run, so the index lasts between calls.
  static TagWatch watch;
  return watch.children(ax, tag);
}

}  // namespace gn
