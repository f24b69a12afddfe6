#include "ui/taggedchildren.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/graphics/childwatch.hpp"
#include "platform/graphics/graphics.hpp"

namespace gn {

namespace {

class TagWatch : public hg::ChildWatch {
 public:
  std::vector<hg::Handle> children(hg::Handle ax, const char* tag) {
    auto it = axes_.find(ax);
    if (it == axes_.end()) {
      std::erase_if(axes_, [](const auto& e) { return !hg::ishandle(e.first); });
      it = axes_.emplace(ax, Axes{}).first;
      watch(ax);
    }
    Axes& a = it->second;
    if (a.reordered) {
      // Kept in the order they joined, so read again in the new order.
      a = Axes{};
      const std::vector<hg::Handle> all = hg::allchild(ax);
      for (auto c = all.rbegin(); c != all.rend(); ++c) joined(ax, *c);
    }
    const auto t = a.bytag.find(tag);
    if (t == a.bytag.end()) return {};
    return {t->second.rbegin(), t->second.rend()};
  }

 private:
  // Each tag's children in the order they joined, the last the newest.
  struct Axes {
    std::unordered_map<std::string, std::vector<hg::Handle>> bytag;
    std::unordered_map<hg::Handle, std::string> tagof;
    bool reordered = false;
  };

  void joined(hg::Handle ax, hg::Handle h) override {
    Axes& a = axes_.at(ax);
    std::string tag = hg::get_string(h, "Tag");
    a.bytag[tag].push_back(h);
    a.tagof.emplace(h, std::move(tag));
  }
  void left(hg::Handle ax, hg::Handle h) override {
    Axes& a = axes_.at(ax);
    const auto it = a.tagof.find(h);
    if (it == a.tagof.end()) return;
    std::vector<hg::Handle>& hs = a.bytag.at(it->second);
    hs.erase(std::find(hs.rbegin(), hs.rend(), h).base() - 1);
    a.tagof.erase(it);
  }
  void childchanged(hg::Handle ax, hg::Handle h, std::string_view property) override {
    if (property != "Tag") return;
    left(ax, h);
    // A retagged child keeps its place among the children: the order is read again.
    joined(ax, h);
    axes_.at(ax).reordered = true;
  }
  void reordered(hg::Handle ax) override { axes_.at(ax).reordered = true; }
  void gone(hg::Handle ax) override { axes_.erase(ax); }

  std::unordered_map<hg::Handle, Axes> axes_;
};

}  // namespace

std::vector<hg::Handle> taggedchildren(hg::Handle ax, const char* tag) {
  static TagWatch watch;
  return watch.children(ax, tag);
}

}  // namespace gn
