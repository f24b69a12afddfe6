// Controls as child widgets of their figure's drawing area, placed by absolute geometry, and
// their input: activation, edit commits, list choices, slider moves, presses and keys.
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyleOptionButton>
#include <QtWidgets/QStylePainter>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/graphics/qt/axesview.hpp"
#include "platform/graphics/qt/realization.hpp"
#include "platform/graphics/slider.hpp"

namespace hgqt {

namespace {

// A slider's position in the toolkit: whole numbers over its range, for drawing it and for
// reading a drag. Its value is the model's double (Value), never read back from this. A
// vertical slider has its Max at the top, where the toolkit's scroll bar has its minimum: its
// positions run the other way.
constexpr int kSliderScale = 100000;

bool upward(const QScrollBar& s) {
  return s.orientation() == Qt::Vertical;
}

int slider_position(const QScrollBar& s, hg::Handle h, double v) {
  const double min = hg::get_double(h, "Min"), max = hg::get_double(h, "Max");
  const double pos = max > min ? (v - min) / (max - min) : 0;
  const int at = px(std::clamp(std::isnan(pos) ? 0.0 : pos, 0.0, 1.0) * kSliderScale);
  return upward(s) ? kSliderScale - at : at;
}

int slider_position(const QScrollBar& s, hg::Handle h) {
  const rt::Value v = hg::get(h, "Value");
  return slider_position(s, h, v.isempty() ? hg::get_double(h, "Min") : v.scalar());
}

// The share of the range from Min that a toolkit position stands for.
double slider_share(const QScrollBar& s, int position) {
  return double(upward(s) ? kSliderScale - position : position) / kSliderScale;
}

// The mouse wheel has no role on a slider, as on the other controls: the scroll bar's own
// wheel steps are refused, and the wheel goes on to the window, which does nothing with it.
class Slider : public QScrollBar {
 public:
  using QScrollBar::QScrollBar;

 protected:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Wheel) {
      e->ignore();
      return false;
    }
    return QScrollBar::event(e);
  }
};

// A push button's picture fills its face, centred, and its label is written over it.
class PictureButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* e) override {
    if (icon().isNull()) return QPushButton::paintEvent(e);
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString label = opt.text;
    opt.text.clear();
    opt.icon = QIcon();
    p.drawControl(QStyle::CE_PushButton, opt);
    const QRect face = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    const QPixmap picture = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
    QRect at(QPoint(0, 0), picture.deviceIndependentSize().toSize());
    at.moveCenter(face.center());
    p.drawPixmap(at, picture);
    p.drawItemText(face, Qt::AlignCenter | Qt::TextShowMnemonic, opt.palette, isEnabled(), label,
                   QPalette::ButtonText);
  }
};

QString escape_ampersands(const QString& s) {
  QString out = s;
  return out.replace("&", "&&");
}

class FrameBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }
};

class LineEdit : public QLineEdit {
 public:
  LineEdit(Session::Impl& impl, hg::Handle h, QWidget* parent) : QLineEdit(parent), impl_(impl), handle_(h) {}

 protected:
  void focusOutEvent(QFocusEvent* e) override {
    QLineEdit::focusOutEvent(e);
    impl_.commit_edit(handle_, false);
  }

 private:
  Session::Impl& impl_;
  hg::Handle handle_;
};

class TextEdit : public QPlainTextEdit {
 public:
  TextEdit(Session::Impl& impl, hg::Handle h, QWidget* parent) : QPlainTextEdit(parent), impl_(impl), handle_(h) {}

 protected:
  void focusOutEvent(QFocusEvent* e) override {
    QPlainTextEdit::focusOutEvent(e);
    impl_.commit_edit(handle_, false);
  }
  void keyPressEvent(QKeyEvent* e) override {
    // Control+Return confirms a multi-line text; Return alone starts a new line.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        e->modifiers().testFlag(Qt::ControlModifier)) {
      impl_.commit_edit(handle_, true);
      return;
    }
    QPlainTextEdit::keyPressEvent(e);
  }

 private:
  Session::Impl& impl_;
  hg::Handle handle_;
};

// The rows a list box shows chosen, 0-based, top first.
std::vector<int> chosen_rows(const QListWidget& l) {
  std::vector<int> rows;
  for (int i = 0; i < l.count(); ++i)
    if (l.item(i)->isSelected()) rows.push_back(i);
  return rows;
}

// A list box's action runs for every click on a row, whether or not the row was chosen
// already, with the press that made it: a click once it is done (a multi-choice list settles
// some choices on the release), the second click of a double click as it comes (as "open").
// A double click is one only on one row: a second press on another row is a plain click on
// its own, as in the toolkit's own lists. Shift- and control-clicks keep their kind. Keys
// that move the choice run it as they move it. A single-choice list always shows its row: no
// press takes it away.
class ListBox : public QListWidget {
 public:
  ListBox(Session::Impl& impl, hg::Handle h, QWidget* parent)
      : QListWidget(parent), impl_(impl), handle_(h) {
    QObject::connect(this, &QListWidget::itemSelectionChanged, [this] {
      if (!press_) impl_.list_chosen(handle_, {});  // a click reports when it is done
    });
  }

  // The clicks a press of the viewport counts on this list: 2 for the second press of a
  // double click on the row of the first, else 1.
  int clicks(const QMouseEvent* e) const {
    if (e->type() != QEvent::MouseButtonDblClick) return 1;
    const int row = indexAt(e->position().toPoint()).row();
    return row >= 0 && row == pressed_row_ ? 2 : 1;
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    if (!in_double_click_) {
      begin(e, 1);
      pressed_row_ = indexAt(e->position().toPoint()).row();
    }
    QListWidget::mousePressEvent(e);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (clicks(e) == 1) {
      QMouseEvent press(QEvent::MouseButtonPress, e->position(), e->scenePosition(),
                        e->globalPosition(), e->button(), e->buttons(), e->modifiers(),
                        e->pointingDevice());
      mousePressEvent(&press);
      return;
    }
    begin(e, 2);
    // Qt takes the second press as a first one when the row under it changed meanwhile.
    in_double_click_ = true;
    QListWidget::mouseDoubleClickEvent(e);
    in_double_click_ = false;
    if (!press_) return;
    const Press p = *press_;
    press_.reset();  // its release ends nothing
    if (p.on_row) impl_.list_chosen(handle_, p.event);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    QListWidget::mouseReleaseEvent(e);  // a multi-choice list settles some choices here
    if (!press_ || e->button() != press_->button) return;
    const Press p = *press_;
    press_.reset();
    // A press below the rows runs nothing, unless it cleared a multi-choice list.
    if (p.on_row || chosen_rows(*this) != p.rows) impl_.list_chosen(handle_, p.event);
  }
  void keyPressEvent(QKeyEvent* e) override {
    press_.reset();
    QListWidget::keyPressEvent(e);
  }
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* e) const override {
    const QItemSelectionModel::SelectionFlags f = QListWidget::selectionCommand(index, e);
    // Qt lets a control-click take a single-choice list's row away.
    if (selectionMode() == SingleSelection &&
        (!index.isValid() || !f.testFlag(QItemSelectionModel::Select)))
      return QItemSelectionModel::NoUpdate;
    return f;
  }

 private:
  struct Press {
    hg::PointerEvent event;
    Qt::MouseButton button;
    bool on_row;
    std::vector<int> rows;
  };

  void begin(const QMouseEvent* e, int clicks) {
    press_.reset();
    if (!hg::ishandle(handle_)) return;
    const hg::Handle fig = hg::ancestor_figure(handle_);
    if (!hg::ishandle(fig)) return;
    press_ = Press{impl_.pointer_event(fig, e, clicks), e->button(),
                   indexAt(e->position().toPoint()).isValid(), chosen_rows(*this)};
  }

  Session::Impl& impl_;
  hg::Handle handle_;
  std::optional<Press> press_;  // the press of the click under way
  int pressed_row_ = -1;        // the row under the last press that was no double click's
  bool in_double_click_ = false;
};

bool multiline_edit(hg::Handle h) {
  return hg::get_double(h, "Max") - hg::get_double(h, "Min") > 1;
}

std::string edit_text(QWidget* w) {
  if (auto* le = dynamic_cast<QLineEdit*>(w)) return utf8(le->text());
  if (auto* te = dynamic_cast<QPlainTextEdit*>(w)) return utf8(te->toPlainText());
  return {};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string t;
  for (std::size_t i = 0; i < lines.size(); ++i) t += (i ? "\n" : "") + lines[i];
  return t;
}

}  // namespace

void Session::Impl::make_control(hg::Handle h) {
  Canvas* canvas = canvas_of(h);
  if (!canvas) return;
  const std::string style = hg::get_string(h, "Style");
  QWidget* w = nullptr;
  bool multiline = false;
  if (style == "pushbutton" || style == "togglebutton") {
    auto* b = new PictureButton(canvas);
    b->setCheckable(style == "togglebutton");
    QObject::connect(b, &QAbstractButton::clicked, [h] { guarded([h] { hg::activate(h); }); });
    w = b;
  } else if (style == "radiobutton" || style == "checkbox") {
    QAbstractButton* b = style == "checkbox" ? static_cast<QAbstractButton*>(new QCheckBox(canvas))
                                             : new QRadioButton(canvas);
    b->setAutoExclusive(false);  // radio buttons of a window are independent
    b->setAutoFillBackground(true);
    QObject::connect(b, &QAbstractButton::clicked, [h] { guarded([h] { hg::activate(h); }); });
    w = b;
  } else if (style == "edit") {
    multiline = multiline_edit(h);
    if (multiline) {
      w = new TextEdit(*this, h, canvas);
    } else {
      auto* le = new LineEdit(*this, h, canvas);
      QObject::connect(le, &QLineEdit::returnPressed, [this, h] { commit_edit(h, true); });
      w = le;
    }
  } else if (style == "text") {
    auto* l = new QLabel(canvas);
    l->setAutoFillBackground(true);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    w = l;
  } else if (style == "slider") {
    auto* s = new Slider(Qt::Horizontal, canvas);
    s->setRange(0, kSliderScale);
    // Arrows, trough and keys step the model's value; a drag gives its value on release.
    QObject::connect(s, &QAbstractSlider::actionTriggered,
                     [this, h](int action) { slider_stepped(h, action); });
    QObject::connect(s, &QAbstractSlider::sliderReleased, [this, h] { slider_moved(h); });
    w = s;
  } else if (style == "listbox") {
    auto* l = new ListBox(*this, h, canvas);
    l->viewport()->installEventFilter(this);
    w = l;
  } else if (style == "popupmenu") {
    auto* c = new QComboBox(canvas);
    QObject::connect(c, &QComboBox::activated, [h](int i) {
      guarded([&] { hg::activate_with_value(h, i + 1); });
    });
    w = c;
  } else {  // frame
    w = new FrameBox(canvas);
  }
  w->setProperty(kHandleProperty, h);
  w->setContextMenuPolicy(Qt::NoContextMenu);
  w->installEventFilter(this);
  Node& n = nodes[h];
  n.type = hg::Type::UIControl;
  n.widget = w;
  n.style = style;
  n.multiline = multiline;
  apply_control(h, {});
}

void Session::Impl::make_axes(hg::Handle h) {
  Canvas* canvas = canvas_of(h);
  if (!canvas) return;
  // The axes view lets presses through to the figure, where the model finds what was hit.
  QWidget* w = create_axes_view(h, canvas);
  w->setProperty(kHandleProperty, h);
  w->setObjectName("axes");
  Node& n = nodes[h];
  n.type = hg::Type::Axes;
  n.widget = w;
  apply_control_geometry(h);
  // Over the older axes, under the controls.
  restack(hg::ancestor_figure(h));
  w->show();
}

void Session::Impl::apply_control_geometry(hg::Handle h) {
  Node* n = node(h);
  if (!n || !n->widget) return;
  // An axes view adds the margins of its labels itself.
  if (auto* v = dynamic_cast<AxesView*>(n->widget.data())) {
    v->place();
    return;
  }
  const hg::Handle fig = hg::ancestor_figure(h);
  const double fig_h = hg::pixel_position(fig)[3];
  const hg::Rect r = hg::pixel_position(h);
  // Figure pixels from the bottom-left (1-based) to the drawing area's top-left.
  int width = std::max(0, px(r[2]));
  // A text laid out at its measured width must not push its last word to a hidden second
  // line: Qt's line layout rounds what the measure keeps in fractions of a pixel.
  if (qobject_cast<QLabel*>(n->widget.data()))
    width = std::max(0, static_cast<int>(std::ceil(r[2])) + 1);
  n->widget->setGeometry(px(r[0] - 1), px(fig_h - (r[1] - 1) - r[3]), width,
                         std::max(0, px(r[3])));
  if (auto* s = dynamic_cast<QScrollBar*>(n->widget.data())) {
    const bool vertical = r[3] > r[2];
    if (upward(*s) != vertical) {
      s->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
      s->setValue(slider_position(*s, h));
    }
    // A scroll bar's up and down keys work its arrows, which a vertical slider turns round: its
    // up key raises the value as its top arrow does; a horizontal slider's right arrow and up
    // key raise it.
    s->setInvertedControls(vertical);
  }
}

void Session::Impl::drop_focus(QWidget* w) {
  // Focus leaves to the window itself, so that the next keys reach its key handler rather
  // than Qt's next control.
  if (w && w->hasFocus())
    if (Canvas* c = dynamic_cast<Canvas*>(w->parentWidget())) c->setFocus(Qt::OtherFocusReason);
}

void Session::Impl::apply_control(hg::Handle h, std::string_view prop) {
  Node* n = node(h);
  if (!n || !n->widget) return;
  const bool all = prop.empty();
  // A new style or a single/multi-line change needs another widget.
  if (prop == "Style" || ((prop == "Max" || prop == "Min") && n->style == "edit" &&
                          multiline_edit(h) != n->multiline)) {
    deleted(h);
    make_control(h);
    restack(hg::ancestor_figure(h));
    return;
  }
  QWidget* w = n->widget;
  const QSignalBlocker block(w);
  const std::string& style = n->style;
  if (all || prop == "Position" || prop == "Units") apply_control_geometry(h);
  if (all || prop == "BackgroundColor" || prop == "ForegroundColor") {
    QPalette pal = w->palette();
    const QColor bg = qcolor(hg::get(h, "BackgroundColor"));
    const QColor fg = qcolor(hg::get(h, "ForegroundColor"));
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
      if (bg.isValid()) pal.setColor(role, bg);
    // The text colour of an enabled control only: a disabled one keeps the style's greyed text,
    // so that it looks disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
      for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        if (fg.isValid()) pal.setColor(group, role, fg);
    w->setPalette(pal);
  }
  if (all || prop.starts_with("Font")) w->setFont(qfont_of(font_of(h)));
  if (all || prop == "TooltipString") w->setToolTip(qstr(hg::get_string(h, "TooltipString")));
  if (all || prop == "HorizontalAlignment") {
    const std::string a = hg::get_string(h, "HorizontalAlignment");
    const Qt::Alignment ha = a == "left" ? Qt::AlignLeft : a == "right" ? Qt::AlignRight : Qt::AlignHCenter;
    if (auto* l = dynamic_cast<QLabel*>(w)) l->setAlignment(ha | Qt::AlignTop);
    if (auto* le = dynamic_cast<QLineEdit*>(w)) le->setAlignment(ha | Qt::AlignVCenter);
  }
  if (all || prop == "String") {
    const rt::Value s = hg::get(h, "String");
    if (auto* b = dynamic_cast<QAbstractButton*>(w)) {
      b->setText(escape_ampersands(qstr(joined(lines_of(s, false)))));
    } else if (auto* l = dynamic_cast<QLabel*>(w)) {
      l->setText(qstr(joined(lines_of(s, false))));
    } else if (auto* le = dynamic_cast<QLineEdit*>(w)) {
      const std::vector<std::string> lines = lines_of(s, false);
      const QString t = qstr(lines.empty() ? std::string() : lines.front());
      if (le->text() != t) le->setText(t);
    } else if (auto* te = dynamic_cast<QPlainTextEdit*>(w)) {
      const QString t = qstr(joined(lines_of(s, false)));
      if (te->toPlainText() != t) te->setPlainText(t);
    } else if (auto* lw = dynamic_cast<QListWidget*>(w)) {
      QStringList items;
      for (const std::string& i : lines_of(s, true)) items << qstr(i);
      QStringList now;
      for (int i = 0; i < lw->count(); ++i) now << lw->item(i)->text();
      if (now != items) {
        lw->clear();
        lw->addItems(items);
      }
    } else if (auto* cb = dynamic_cast<QComboBox*>(w)) {
      QStringList items;
      for (const std::string& i : lines_of(s, true)) items << qstr(i);
      QStringList now;
      for (int i = 0; i < cb->count(); ++i) now << cb->itemText(i);
      if (now != items) {
        cb->clear();
        cb->addItems(items);
      }
    }
  }
  if (all || prop == "String" || prop == "Value" || prop == "Min" || prop == "Max" ||
      prop == "SliderStep" || prop == "ListboxTop") {
    const rt::Value v = hg::get(h, "Value");
    const double min = hg::get_double(h, "Min"), max = hg::get_double(h, "Max");
    if (auto* b = dynamic_cast<QAbstractButton*>(w); b && b->isCheckable()) {
      b->setChecked(!v.isempty() && v.scalar() == max);  // toggle, radio, check box
    } else if (auto* s = dynamic_cast<QScrollBar*>(w)) {
      const rt::Value step = hg::get(h, "SliderStep");
      s->setValue(slider_position(*s, h));
      if (step.numel() == 2) {
        s->setSingleStep(std::max(1, px(step[0] * kSliderScale)));
        s->setPageStep(std::max(1, px(step[1] * kSliderScale)));
      }
    } else if (auto* lw = dynamic_cast<QListWidget*>(w)) {
      lw->setSelectionMode(max - min > 1 ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
      // The rows chosen: the user's scroll position stays, and a choice that is already
      // shown is not made again (which would move the list under a double click).
      std::vector<int> want;
      for (double d : v.to_doubles())
        if (const int i = px(d) - 1; i >= 0 && i < lw->count()) want.push_back(i);
      if (want != chosen_rows(*lw)) {
        const int scrolled = lw->verticalScrollBar()->value();
        lw->clearSelection();
        for (int i : want) {
          lw->item(i)->setSelected(true);
          lw->setCurrentRow(i, QItemSelectionModel::NoUpdate);
        }
        lw->verticalScrollBar()->setValue(scrolled);
      }
      // Scrolled where ListboxTop says only when it is set (or the list made).
      const int top = px(hg::get_double(h, "ListboxTop")) - 1;
      if ((all || prop == "ListboxTop") && top >= 0 && top < lw->count())
        lw->scrollToItem(lw->item(top), QAbstractItemView::PositionAtTop);
    } else if (auto* cb = dynamic_cast<QComboBox*>(w)) {
      const int i = v.isempty() ? -1 : px(v.scalar()) - 1;
      cb->setCurrentIndex(i >= 0 && i < cb->count() ? i : -1);
    }
  }
  if (all || prop == "CData") {
    if (auto* b = dynamic_cast<QPushButton*>(w)) {
      const QImage img = image_of(hg::get(h, "CData"));
      b->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
      if (!img.isNull()) b->setIconSize(img.size());
    }
  }
  if (all || prop == "Enable") {
    const std::string e = hg::get_string(h, "Enable");
    if (e != "on") drop_focus(w);
    w->setEnabled(e != "off");
    // Inactive: drawn as enabled, but takes neither focus nor input (presses go to the
    // model, which runs the ButtonDownFcn).
    const bool inactive = e == "inactive";
    if (auto* le = dynamic_cast<QLineEdit*>(w)) le->setReadOnly(inactive);
    if (auto* te = dynamic_cast<QPlainTextEdit*>(w)) te->setReadOnly(inactive);
    w->setFocusPolicy(inactive || style == "text" || style == "frame" ? Qt::NoFocus : Qt::StrongFocus);
  }
  if (all || prop == "Visible") {
    const bool visible = is_on(h, "Visible");
    if (!visible) drop_focus(w);
    w->setVisible(visible);
  }
}

bool Session::Impl::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type t = event->type();
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::KeyPress)
    return false;
  const hg::Handle h = handle_property(watched);
  Node* n = node(h);
  if (!n || n->type != hg::Type::UIControl) return false;
  QPointer<QObject> alive(watched);
  if (t == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    const hg::KeyEvent key = key_event_of(ke->key(), ke->modifiers(), ke->text());
    // The model runs the control's own KeyPressFcn, or the window's for a key the control
    // does not use. Only a key the control uses reaches the widget: one key, one effect.
    bool uses = false;
    guarded([&] {
      uses = hg::control_uses_key(h, key);
      if (uses && hg::get_callback(h, "KeyPressFcn").empty()) return;
      hg::key(h, key);
    });
    if (uses && alive && hg::ishandle(h)) static_cast<QObject*>(watched)->event(ke);
    // Handled here either way: a key the field ignores (a modifier, Return in a one-line
    // field) would otherwise go on to the window's key handler as well.
    ke->accept();
    return true;
  }
  auto* me = static_cast<QMouseEvent*>(event);
  const hg::Handle fig = hg::ancestor_figure(h);
  const std::string enable = hg::get_string(h, "Enable");
  const bool right = me->button() == Qt::RightButton;
  guarded([&] {
    int clicks = t == QEvent::MouseButtonDblClick ? 2 : 1;
    if (const auto* list = dynamic_cast<const ListBox*>(n->widget.data()))
      clicks = list->clicks(me);
    hg::PointerEvent pe = pointer_event(fig, me, clicks);
    // A control that is not hit-testable lets the press through to what lies below it,
    // which the model's hit test finds.
    if (is_on(h, "HitTest"))
      hg::press_on(h, pe);
    else
      hg::press(fig, pe);
  });
  if (!alive || !hg::ishandle(h) || right) return true;  // the model opened any context menu
  // Inactive controls take no action of their own; texts and frames have none, and their
  // presses must not reach the window a second time.
  return enable != "on" || n->style == "text" || n->style == "frame";
}

void Session::Impl::commit_edit(hg::Handle h, bool forced) {
  Node* n = node(h);
  if (!n || !n->widget || !hg::ishandle(h) || hg::get_string(h, "Enable") != "on") return;
  const std::string text = edit_text(n->widget);
  guarded([&] {
    const rt::Value now = hg::get(h, "String");
    if (n->multiline) {
      if (!forced && joined(lines_of(now, false)) == text) return;
      std::vector<std::string> lines;
      std::size_t start = 0;
      while (true) {
        const std::size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl == std::string::npos ? nl : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
      hg::set(h, "String", rt::Value::cellstr(lines));
      hg::activate(h);
      return;
    }
    const std::vector<std::string> lines = lines_of(now, false);
    if (!forced && (lines.empty() ? std::string() : lines.front()) == text) return;
    hg::activate_with_text(h, text);
  });
}

void Session::Impl::list_chosen(hg::Handle h, const hg::PointerEvent& press) {
  Node* n = node(h);
  if (!n || !n->widget) return;
  std::vector<double> rows;
  for (int i : chosen_rows(*static_cast<QListWidget*>(n->widget.data()))) rows.push_back(i + 1.0);
  guarded([&] {
    if (rows.size() == 1)
      hg::activate_with_value(h, rows.front(), press);
    else
      hg::activate_with_values(h, rows, press);
  });
}

void Session::Impl::slider_moved(hg::Handle h) {
  Node* n = node(h);
  if (!n || !n->widget) return;
  const auto* s = static_cast<QScrollBar*>(n->widget.data());
  guarded([&] {
    // A handle let go where the value draws it (pressed, not moved) keeps the value itself.
    const rt::Value now = hg::get(h, "Value");
    const double min = hg::get_double(h, "Min"), max = hg::get_double(h, "Max");
    hg::activate_with_value(h, !now.isempty() && s->value() == slider_position(*s, h)
                                   ? now.scalar()
                                   : min + (max - min) * slider_share(*s, s->value()));
  });
}

void Session::Impl::slider_stepped(hg::Handle h, int action) {
  Node* n = node(h);
  if (!n || !n->widget) return;
  auto* s = static_cast<QScrollBar*>(n->widget.data());
  // The toolkit adds toward the right end, which raises the value, or toward the bottom, which
  // lowers a vertical slider's.
  const bool raises = !upward(*s);
  hg::SliderMove move{};
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      move = raises ? hg::SliderMove::ArrowUp : hg::SliderMove::ArrowDown;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      move = raises ? hg::SliderMove::ArrowDown : hg::SliderMove::ArrowUp;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      move = raises ? hg::SliderMove::PageUp : hg::SliderMove::PageDown;
      break;
    case QAbstractSlider::SliderPageStepSub:
      move = raises ? hg::SliderMove::PageDown : hg::SliderMove::PageUp;
      break;
    case QAbstractSlider::SliderToMinimum:
      move = hg::SliderMove::ToMin;
      break;
    case QAbstractSlider::SliderToMaximum:
      move = hg::SliderMove::ToMax;
      break;
    default:
      return;  // a drag: its value comes on release
  }
  guarded([&] {
    const rt::Value now = hg::get(h, "Value");
    const double v = hg::slider_step(h, move);
    // The toolkit has moved its position by its own rounded step: put it where the value is.
    s->setSliderPosition(slider_position(*s, h, v));
    if (now.isempty() || v != now.scalar()) hg::activate_with_value(h, v);
  });
}

}  // namespace hgqt
