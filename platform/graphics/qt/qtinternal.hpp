// What the files of the Qt realization share: translations between the model's values and
// Qt's (fonts, colours, pictures, pointers, input events). Qt headers stay in this folder.
#pragma once

#include <QtCore/qnamespace.h>
#include <QtCore/QObject>
#include <QtGui/QColor>
#include <QtGui/QCursor>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/events.hpp"
#include "platform/graphics/textmeasure.hpp"
#include "platform/runtime/value.hpp"

namespace hgqt {

// --- fonts and text --------------------------------------------------------------------------
// The family that stands for a font name: "arial" and "helvetica" are drawn with the
// metric-compatible Liberation Sans, "courier"/"fixedsys" with Liberation Mono, "times" with
// Liberation Serif; other names are used as given.
QString font_family(const std::string& name);
QFont qfont_of(const hg::Font& font);
// The font of a control or any object with FontName/FontSize/FontUnits/FontWeight/FontAngle.
hg::Font font_of(hg::Handle h);

class QtTextMeasure : public hg::TextMeasure {
 public:
  hg::TextSize measure(std::string_view line, const hg::Font& font) override;
};

QString qstr(std::string_view utf8);
std::string utf8(const QString& s);

// The lines of a String value: cell items or character-matrix rows (trailing blanks
// removed); a one-row text is split at '|' when `split_bars` (list and pop-up items).
std::vector<std::string> lines_of(const rt::Value& s, bool split_bars);

// --- colours, pictures, pointers -------------------------------------------------------------
// An RGB row in [0,1] as a colour; invalid for anything else ("none", []).
QColor qcolor(const rt::Value& v);
// A true-colour picture (m x n x 3, double in [0,1] or uint8); NaN pixels are transparent.
// A null image for anything else.
QImage image_of(const rt::Value& cdata);
// The pointer of a figure: its Pointer word, or for "custom" the 16 x 16 PointerShapeCData
// (1 black, 2 white, NaN and anything else transparent) with PointerShapeHotSpot [row col].
QCursor cursor_of(const std::string& pointer, const rt::Value& cdata, const rt::Value& hotspot);

// --- input -----------------------------------------------------------------------------------
hg::Modifiers modifiers_of(Qt::KeyboardModifiers m);
hg::Button button_of(Qt::MouseButton b);
// A key as the model sees it: arrows 28..31, Escape 27, Delete 127, Backspace 8, Return and
// Enter 13, Tab 9; function keys and modifiers have no character; other keys take the
// character Qt typed (so "£", "§", "µ" arrive as typed).
hg::KeyEvent key_event_of(int qt_key, Qt::KeyboardModifiers m, const QString& text);

// --- the event loop --------------------------------------------------------------------------
class QtEventLoop : public hg::EventLoop {
 public:
  void process_events() override;
  void run_until(const std::function<bool()>& done, std::string_view what) override;
  void sleep(double seconds) override;
};

// Marks the time a nested loop runs (a wait, a drawnow, a modal dialog): it may run inside
// an event that Qt still delivers to a widget the loop's callbacks delete.
class NestedLoop {
 public:
  NestedLoop();
  ~NestedLoop();
  NestedLoop(const NestedLoop&) = delete;
  NestedLoop& operator=(const NestedLoop&) = delete;
};

// Deletes the Qt object of a deleted graphics object once Qt is done with it: after the event
// being delivered, as QObject::deleteLater does, and never while a nested loop runs, because
// an event of that object may wait underneath (a callback waiting inside the object's own
// press); what goes meanwhile is deleted when the outermost nested loop ends.
void delete_later(QObject* o);

// Runs a call into the model from a Qt event handler: an error is reported through the
// model's error sink instead of escaping into Qt.
void guarded(const std::function<void()>& fn);

}  // namespace hgqt
