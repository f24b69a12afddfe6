// The model's EventLoop on Qt: drawnow delivers pending events and paints, waits run nested
// loops that deliver events until their condition holds.
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <cmath>
#include <vector>

#include "platform/graphics/qt/qtinternal.hpp"

namespace hgqt {

namespace {

int nesting = 0;  // nested loops running

// The objects deleted while a nested loop runs, held until the outermost one ends.
std::vector<QPointer<QObject>>& held() {
  static std::vector<QPointer<QObject>> objects;
  return objects;
}

}  // namespace

NestedLoop::NestedLoop() {
  ++nesting;
}

NestedLoop::~NestedLoop() {
  if (--nesting > 0) return;
  std::vector<QPointer<QObject>> gone;
  gone.swap(held());
  for (const QPointer<QObject>& o : gone)
    if (o) o->deleteLater();
}

void delete_later(QObject* o) {
  if (!o) return;
  if (nesting > 0)
    held().emplace_back(o);
  else
    o->deleteLater();
}

void QtEventLoop::process_events() {
  const NestedLoop nested;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventLoop::run_until(const std::function<bool()>& done, std::string_view) {
  const NestedLoop nested;
  QEventLoop loop;
  while (!done()) loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtEventLoop::sleep(double seconds) {
  if (!(seconds > 0)) {
    process_events();
    return;
  }
  const NestedLoop nested;
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(std::lround(std::min(seconds, 1e6) * 1000)), &loop,
                     &QEventLoop::quit);
  loop.exec();
}

}  // namespace hgqt
