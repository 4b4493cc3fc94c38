/*
 * Draws push button labels itself and passes other controls on: tab shapes to a separately owned
 * Windows style, the rest to the Fusion style that the proxy wraps. For a label, drawControl gets
 * left-to-right rectangles from layoutLabel, mirrors them when the button runs right to left,
 * moves icon and text by the pressed shift, and last takes the menu arrow's room off the text.
 */
#include "admin_tools/qtgui/src/widgets/qtgui_style.h"

#include <algorithm>

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

QtguiStyle::QtguiStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      windows_(QStyleFactory::create(QStringLiteral("Windows"))) {}

QtguiStyle::~QtguiStyle() = default;

int QtguiStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                          QStyleHintReturn* returnData) const {
  if (hint == SH_EtchDisabledText) return 0;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QtguiStyle::LabelLayout QtguiStyle::layoutLabel(const QRect& r, const QSize& pixmap, int textWidth) {
  LabelLayout layout;
  // On a 100 px button at x = 0 with a 16 px icon and 40 px text, the icon sits at 4, the gap is
  // (100 - 16 - 4 - 40) / 2 = 20, and the text starts at 40 with 60 px left. A 90 px text would
  // make the gap negative, so it stays at 4.
  layout.icon = QRect(r.x() + std::min(4, (r.width() - pixmap.width()) / 2),
                      r.y() + (r.height() - pixmap.height()) / 2, pixmap.width(), pixmap.height());
  const int gap = std::max(4, (r.width() - pixmap.width() - 4 - textWidth) / 2);
  const int left = layout.icon.x() + layout.icon.width() + gap;
  layout.text = QRect(left, r.y(), r.x() + r.width() - left, r.height());
  return layout;
}

void QtguiStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  // The style factory returns null for a style it does not know; tabs then fall through to Fusion
  // below.
  if (element == CE_TabBarTabShape && windows_) {
    windows_->drawControl(element, option, painter, widget);
    return;
  }
  const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
  if (element != CE_PushButtonLabel || !button) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }

  const QRect r = button->rect;
  const Qt::LayoutDirection direction = button->direction;
  const bool shifted = button->state & (State_Sunken | State_On);
  const int shiftX = shifted ? proxy()->pixelMetric(PM_ButtonShiftHorizontal, option, widget) : 0;
  const int shiftY = shifted ? proxy()->pixelMetric(PM_ButtonShiftVertical, option, widget) : 0;
  int flags = Qt::AlignVCenter | Qt::TextShowMnemonic;
  if (!proxy()->styleHint(SH_UnderlineShortcut, button, widget)) flags |= Qt::TextHideMnemonic;

  QRect textRect = r;
  if (!button->icon.isNull()) {
    const QIcon::Mode mode = !(button->state & State_Enabled) ? QIcon::Disabled
                             : (button->state & State_HasFocus) ? QIcon::Active
                                                                : QIcon::Normal;
    const QIcon::State state = (button->state & State_On) ? QIcon::On : QIcon::Off;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = button->icon.pixmap(button->iconSize, ratio, mode, state);
    // An icon may deliver a pixmap smaller than iconSize, so the layout uses the real size, in
    // logical pixels.
    const QSize size = pixmap.deviceIndependentSize().toSize();
    const int textWidth = button->fontMetrics.horizontalAdvance(button->text);
    const LabelLayout layout = layoutLabel(r, size, textWidth);
    QRect iconRect = visualRect(direction, r, layout.icon);
    if (direction == Qt::RightToLeft) {
      // Mirrored, the 100 px example has its icon at 80 and, with the gap of 20, its text from 0
      // to 60.
      const int gap = layout.text.x() - (layout.icon.x() + layout.icon.width());
      textRect = QRect(r.x(), r.y(), iconRect.x() - gap - r.x(), r.height());
    } else {
      textRect = layout.text;
    }
    flags |= Qt::AlignLeft;
    iconRect.translate(shiftX, shiftY);
    painter->drawPixmap(iconRect, pixmap);
  } else {
    flags |= Qt::AlignHCenter;
  }
  textRect.translate(shiftX, shiftY);
  if (button->features & QStyleOptionButton::HasMenu) {
    const int indicator = proxy()->pixelMetric(PM_MenuButtonIndicator, button, widget);
    if (direction == Qt::LeftToRight) textRect.setRight(textRect.right() - indicator);
    else textRect.setLeft(textRect.left() + indicator);
  }
  proxy()->drawItemText(painter, textRect, flags, button->palette, button->state & State_Enabled,
                        button->text, QPalette::ButtonText);
}
