#include "mesh/writerprogresswindow.hpp"

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/appdata.hpp"
#include "ui/progresswindows.hpp"

namespace gn {

WriterProgressWindow::~WriterProgressWindow() {
  if (hwb_ == 0) return;
  try {
    if (hg::ishandle(hwb_)) hg::delete_object(hwb_);
    hg::drawnow();
  } catch (...) {
    // The write's own result stands; a window that cannot be closed changes nothing of it.
  }
}

bool WriterProgressWindow::update(double percent) {
  hwb_ = waitbar1(texte_, percent, WaitStop::offered);
  const rt::Value stop = getappdata1(hwb_, "Stop");
  return stop.isempty() || stop.scalar() == 0;
}

}  // namespace gn
