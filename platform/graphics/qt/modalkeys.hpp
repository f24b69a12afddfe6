// Keys typed for a window that a modal window blocks, in the moment before the window manager
// hands the modal window the keyboard, go to the modal window instead of being lost.
#pragma once

#include <QtCore/QAbstractNativeEventFilter>

namespace hgqt {

class ModalKeys final : public QAbstractNativeEventFilter {
 public:
  ModalKeys();
  ~ModalKeys() override;
  ModalKeys(const ModalKeys&) = delete;
  ModalKeys& operator=(const ModalKeys&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;
};

}  // namespace hgqt
