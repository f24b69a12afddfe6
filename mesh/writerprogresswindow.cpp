#include "mesh/writerprogresswindow.hpp"

#include <system_error>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "ui/progresswindows.hpp"
#include "ui/stopnotice.hpp"

namespace gn {

namespace {

class WriterProgressWindow {
 public:
  explicit WriterProgressWindow(const std::string& texte) : texte_(texte) {}
  WriterProgressWindow(const WriterProgressWindow&) = delete;
  WriterProgressWindow& operator=(const WriterProgressWindow&) = delete;
  // Deletes the window when one was opened, and lets pending drawing happen.
  ~WriterProgressWindow() {
    if (hwb_ == 0) return;
    try {
      if (hg::ishandle(hwb_)) hg::delete_object(hwb_);
      hg::drawnow();
    } catch (...) {
      // The write's own result stands; a window that cannot be closed changes nothing of it.
    }
  }

  // Shows the percentage (the window opens at the first call); false once Stop was asked.
  bool update(double percent) {
    hwb_ = waitbar1(texte_, percent, WaitStop::offered);
    stopped_ = stopped_ || stopasked(hwb_);
    return !stopped_;
  }
  bool stopped() const { return stopped_; }

 private:
  const std::string& texte_;
  hg::Handle hwb_ = 0;
  bool stopped_ = false;
};

}  // namespace

MeshFileStatus write_with_window(const ShownWrite& shown, const std::filesystem::path& file,
                                 const std::function<MeshFileStatus(const WriteProgress&)>& write) {
  std::error_code ec;
  const bool existed = std::filesystem::exists(file, ec);  // what a stop leaves of it
  MeshFileStatus status;
  bool stopped = false;
  {
    WriterProgressWindow window(shown.texte);
    status = write([&window](double percent) { return window.update(percent); });
    stopped = window.stopped();
  }
  if (stopped)
    saystopped({shown.title,
                shown.what + " was stopped before it was written.",
                {existed ? "The file keeps its former content." : "No file was written."}});
  return status;
}

}  // namespace gn
