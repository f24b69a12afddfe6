// The progress window of a long file write: the "Running ..." window with a bar, which offers
// to stop: a click in it, or its close request, asks the writer to stop.
#pragma once

#include <string>

#include "mesh/meshfilewriting.hpp"
#include "platform/graphics/callback.hpp"

namespace gn {

class WriterProgressWindow {
 public:
  explicit WriterProgressWindow(std::string texte) : texte_(std::move(texte)) {}
  WriterProgressWindow(const WriterProgressWindow&) = delete;
  WriterProgressWindow& operator=(const WriterProgressWindow&) = delete;
  // Deletes the window when one was opened, and lets pending drawing happen.
  ~WriterProgressWindow();

  // Shows the percentage (the window opens at the first call); false once Stop was asked.
  bool update(double percent);
  WriteProgress progress() {
    return [this](double percent) { return update(percent); };
  }

 private:
  std::string texte_;
  hg::Handle hwb_ = 0;
};

}  // namespace gn
