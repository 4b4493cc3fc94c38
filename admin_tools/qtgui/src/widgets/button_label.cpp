/*
 * Lets QLabel handle a mouse release only while the pointer is over a link; linkHovered sends an
 * empty string when it leaves one.
 */
#include "admin_tools/qtgui/src/widgets/button_label.h"

#include <QMouseEvent>

ButtonLabel::ButtonLabel(QWidget* parent) : QLabel(parent) {
  connect(this, &QLabel::linkHovered, this, &ButtonLabel::onLinkHovered);
}

void ButtonLabel::onLinkHovered(const QString& link) { overLink = !link.isEmpty(); }

void ButtonLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (overLink) QLabel::mouseReleaseEvent(event);
  else event->ignore();
}
