// What a realization of the model (the Qt layer) watches to stay in step with it.
#pragma once

#include <string_view>

#include "platform/graphics/callback.hpp"

namespace hg {

class Observer {
 public:
  virtual ~Observer() = default;
  virtual void created(Handle h) {}
  virtual void deleted(Handle h) {}                             // before the object is freed
  virtual void changed(Handle h, std::string_view property) {}  // property as the table spells it
  virtual void appdata_changed(Handle h, std::string_view key) {}  // set or removed
  virtual void raised(Handle fig) {}                            // brought to the front
  virtual void focused(Handle control) {}                       // given the keyboard focus
  virtual void drawing_resumed(Handle fig) {}  // its last DrawingHold ended: draw what waited
};

void add_observer(Observer* o);
void remove_observer(Observer* o);

}  // namespace hg
