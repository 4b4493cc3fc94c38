// The desktop client's style: Fusion, with disabled text drawn flat, push
// button labels laid out with the icon at the left edge and the text centred
// in the room beside it, and tab shapes as the Windows style draws them.
#pragma once

#include <memory>

#include <QProxyStyle>
#include <QRect>
#include <QSize>

class QtguiStyle : public QProxyStyle {
  Q_OBJECT

 public:
  // The application's style sheet that goes with the style: one font for
  // every window, which the forms' own sheets may override.
  static constexpr const char* kApplicationSheet = "* { font-family: \"Sans-Serif\"; font-size: 12px; }";

  QtguiStyle();
  ~QtguiStyle() override;

  int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;

  // Where a push button label goes on the button's rectangle `r` (left to
  // right; the caller mirrors for right to left): the icon of size `pixmap`
  // sits 4 pixels from the left edge, centred on a button narrower than the
  // icon and 8; the text, `textWidth` wide, starts `gap` pixels right of the
  // icon, gap = max(4, (r.width - icon - 4 - text) / 2), and runs to the
  // button's right edge.
  struct LabelLayout {
    QRect icon;
    QRect text;
  };
  static LabelLayout layoutLabel(const QRect& r, const QSize& pixmap, int textWidth);

 private:
  std::unique_ptr<QStyle> windows_;  // draws the tab shapes
};
