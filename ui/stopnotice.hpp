// What a run the user stopped says. Every run a wait window can stop (the file writers, the
// animations, the maps, their series, the masks, the values at points, the perspective) says it
// here, once the window is closed: one information box, what was stopped, then what is kept. A
// series of runs holds what the runs inside it say and says it once, with its own words.
#pragma once

#include <string>
#include <vector>

namespace gn {

struct StopNotice {
  std::string title;              // the box's: "Map stopped"
  std::string stopped;            // "The map of A was stopped before it was computed."
  std::vector<std::string> kept;  // what stays, a line each: "The map stays empty."
};

// The box's lines: what was stopped followed by the first line of what is kept, then the
// other lines of what is kept.
std::vector<std::string> stoplines(const StopNotice& n);

// Shows the notice in an information box and returns once it is closed; held instead while a
// HeldStops lives.
void saystopped(const StopNotice& n);

// For the length of a scope, what saystopped is given is held here, not shown: the series that
// made it says it once, together with what the stop did to the series.
class HeldStops {
 public:
  HeldStops();
  ~HeldStops();
  HeldStops(const HeldStops&) = delete;
  HeldStops& operator=(const HeldStops&) = delete;
  // What was held, oldest first; the holding goes on.
  std::vector<StopNotice> take();

 private:
  HeldStops* outer_;
  std::vector<StopNotice> held_;
  friend void saystopped(const StopNotice& n);
};

}  // namespace gn
