// The model's EventLoop on Qt: drawnow delivers pending events and paints, waits run nested
// loops that deliver events until their condition holds.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <cmath>

#include "platform/graphics/qt/qtinternal.hpp"

namespace hgqt {

void QtEventLoop::process_events() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventLoop::run_until(const std::function<bool()>& done, std::string_view) {
  QEventLoop loop;
  while (!done()) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtEventLoop::sleep(double seconds) {
  if (!(seconds > 0)) {
    process_events();
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(std::lround(std::min(seconds, 1e6) * 1000)), &loop,
                     &QEventLoop::quit);
  loop.exec();
}

}  // namespace hgqt
