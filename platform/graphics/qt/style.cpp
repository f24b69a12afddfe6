#include "platform/graphics/qt/style.hpp"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProxyStyle>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QWidget>

#include <algorithm>

namespace hgqt {

namespace {

constexpr int kMarkSpacing = 3;  // between a check or radio mark and its text

// Dialogs give a check box or a radio button the width of its text plus one text height,
// so the mark and the gap before the text must fit in that height.
class ProgramStyle : public QProxyStyle {
 public:
  explicit ProgramStyle(QStyle* base) : QProxyStyle(base) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    switch (metric) {
      case PM_CheckBoxLabelSpacing:
      case PM_RadioButtonLabelSpacing:
        return kMarkSpacing;
      case PM_IndicatorWidth:
      case PM_IndicatorHeight:
      case PM_ExclusiveIndicatorWidth:
      case PM_ExclusiveIndicatorHeight: {
        const int line = widget    ? widget->fontMetrics().height()
                         : option ? option->fontMetrics.height()
                                  : QFontMetrics(QApplication::font()).height();
        const int fits = line - kMarkSpacing - 1;
        return std::clamp(fits, 8, QProxyStyle::pixelMetric(metric, option, widget));
      }
      default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
  }
};

}  // namespace

void install_program_style() {
  QStyle* base = QStyleFactory::create("Fusion");
  QApplication::setStyle(new ProgramStyle(base));  // the application owns the style
}

}  // namespace hgqt
