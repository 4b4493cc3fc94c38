// A label inside a frame button that may carry a link: a click on the link
// activates it, a click anywhere else goes on to the button under it.
#pragma once

#include <QLabel>

class ButtonLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ButtonLabel(QWidget* parent = nullptr);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private slots:
  void onLinkHovered(const QString& link);

 private:
  bool overLink = false;
};
