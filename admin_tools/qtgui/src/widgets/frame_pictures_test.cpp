// The protection tab's frame pictures as drawn into the image bundle: white
// texts (and #dedede disabled ones) stay readable over every pixel, and a
// frame shows its picture once, without seams where copies would meet.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QImage>
#include <QPushButton>
#include <QTest>

#include "admin_tools/qtgui/src/widgets/protection_tab.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"

namespace {

// WCAG 2's relative luminance and contrast ratio.
double Luminance(QRgb pixel) {
  auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(qRed(pixel)) + 0.7152 * linear(qGreen(pixel)) + 0.0722 * linear(qBlue(pixel));
}
double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int Difference(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace

class FramePicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folder_.setUp());
  }

  void framePictures_data() {
    QTest::addColumn<QString>("name");
    for (const char* colour : {"green", "yellow", "red"})
      for (const char* shade : {"dark", "light", "click"}) {
        const QString name = QString("backgnd-%1-%2").arg(colour, shade);
        QTest::newRow(qPrintable(name)) << name;
      }
  }

  // Every pixel, since a frame's texts may stand anywhere on it: white at
  // least 4.5:1 (WCAG AA for normal text), the disabled grey at least 3:1.
  void framePictures() {
    QFETCH(QString, name);
    const QImage picture = QImage(":/images/" + name + ".png").convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), QSize(258, 120));  // the frames' size: nothing is tiled
    double white = 100, grey = 100;
    QPoint worst;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb pixel = picture.pixel(x, y);
        QCOMPARE(qAlpha(pixel), 255);
        const double ratio = Contrast(qRgb(255, 255, 255), pixel);
        if (ratio < white) {
          white = ratio;
          worst = QPoint(x, y);
        }
        grey = std::min(grey, Contrast(qRgb(0xde, 0xde, 0xde), pixel));
      }
    QVERIFY2(white >= 4.5, qPrintable(QString("white %1:1 at %2,%3").arg(white).arg(worst.x()).arg(worst.y())));
    QVERIFY2(grey >= 3.0, qPrintable(QString("#dedede %1:1").arg(grey)));
  }

  // The frames as the tab shows them: across the lines where a smaller
  // picture's copies met (x 240, y 64) the colour runs on as it does
  // elsewhere (the picture only changes from top to bottom).
  void framesShowTheirPictureWithoutSeams() {
    ProtectionTab tab;
    tab.resize(776, 417);
    for (QPushButton* frame : {tab.checkCompFrame, tab.checkSelectedFrame, tab.updateBasesFrame}) {
      QCOMPARE(frame->size(), QSize(258, 120));
      // The picture alone: the icon and the texts have edges of their own.
      for (QWidget* inside : frame->findChildren<QWidget*>()) inside->hide();
      const QImage shown = frame->grab().toImage().convertToFormat(QImage::Format_ARGB32);
      QCOMPARE(shown.size(), frame->size());
      for (int y = 2; y < shown.height() - 2; ++y)
        for (int x = 238; x <= 242; ++x)
          QVERIFY2(Difference(shown.pixel(x, y), shown.pixel(x + 1, y)) <= 2,
                   qPrintable(QString("%1: a seam between x %2 and %3 at y %4")
                                  .arg(frame->objectName()).arg(x).arg(x + 1).arg(y)));
      for (int x = 2; x < shown.width() - 2; ++x)
        for (int y = 62; y <= 66; ++y)
          QVERIFY2(Difference(shown.pixel(x, y), shown.pixel(x, y + 1)) <= 3,
                   qPrintable(QString("%1: a seam between y %2 and %3 at x %4")
                                  .arg(frame->objectName()).arg(y).arg(y + 1).arg(x)));
    }
  }

 private:
  qtgui_testing::ProgramFolder folder_;
};

QTEST_MAIN(FramePicturesTest)
#include "frame_pictures_test.moc"
