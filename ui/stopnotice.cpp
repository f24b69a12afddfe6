/*
 * Shows a stop notice in a box, or hands it to the innermost HeldStops while one lives. The scopes
 * form a stack through one shared pointer: each saves its predecessor and restores it at its end,
 * so they must end in reverse order.
 */
#include "ui/stopnotice.hpp"

#include <utility>

#include "platform/runtime/value.hpp"
#include "ui/messageboxes.hpp"

namespace gn {

namespace {

// The innermost holding scope; none outside a series.
HeldStops* holding = nullptr;

}  // namespace

std::vector<std::string> stoplines(const StopNotice& n) {
  std::vector<std::string> lines;
  if (!n.stopped.empty()) lines.push_back(n.stopped);
  for (std::size_t i = 0; i < n.kept.size(); ++i) {
    // Without a `stopped` text the first kept line starts the list.
    if (i == 0 && !lines.empty())
      lines.back() += " " + n.kept[i];
    else
      lines.push_back(n.kept[i]);
  }
  return lines;
}

void saystopped(const StopNotice& n) {
  if (holding) {
    holding->held_.push_back(n);
    return;
  }
  infodialog(rt::Value::cellstr(stoplines(n)), n.title);
}

HeldStops::HeldStops() : outer_(holding) {
  holding = this;
}

HeldStops::~HeldStops() {
  // Notices not taken by now are dropped, not passed outwards.
  holding = outer_;
}

std::vector<StopNotice> HeldStops::take() {
  return std::exchange(held_, {});
}

}  // namespace gn
