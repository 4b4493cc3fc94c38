// Draws the desktop client's image bundle at build time: every picture the
// windows and the tray icon name under ":/images/", as PNG files in the
// folder given on the command line, and the resource list qtgui_img.qrc
// beside them, which rcc compiles into the client.
//
//   qtgui_draw_images <output folder>
//
// One look for the whole set: a rounded shield as the product's mark, the
// status colours green (all well), yellow (attention) and red (danger), flat
// light-grey bands with a thin rule for headers and footers. Texts drawn into
// the header images are the product's name and a line in the header's
// language. Runs on Qt's offscreen platform (it needs fonts, not a display).
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

namespace {

const QColor kGreen(0x3b, 0xa5, 0x4a);
const QColor kYellow(0xe8, 0xb8, 0x20);
const QColor kRed(0xd2, 0x3a, 0x32);
const QColor kAmber(0xe8, 0x8c, 0x10);
const QColor kGrey(0x9a, 0x9e, 0xa2);
const QColor kBlue(0x2f, 0x7c, 0xc8);
const QColor kInk(0x2b, 0x43, 0x3e);
const QColor kBand(0xea, 0xea, 0xea);

QColor StatusColour(const QString& word) {
  if (word == "red") return kRed;
  if (word == "yellow") return kYellow;
  return kGreen;
}

QImage Blank(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

// The product's mark: a shield filling `box`.
void Shield(QPainter& p, const QRectF& box, const QColor& colour) {
  const qreal w = box.width(), h = box.height(), x = box.x(), y = box.y();
  QPainterPath path;
  path.moveTo(x + w / 2, y);
  path.cubicTo(x + w * 0.70, y + h * 0.10, x + w * 0.90, y + h * 0.12, x + w, y + h * 0.12);
  path.cubicTo(x + w, y + h * 0.55, x + w * 0.85, y + h * 0.80, x + w / 2, y + h);
  path.cubicTo(x + w * 0.15, y + h * 0.80, x, y + h * 0.55, x, y + h * 0.12);
  path.cubicTo(x + w * 0.10, y + h * 0.12, x + w * 0.30, y + h * 0.10, x + w / 2, y);
  QLinearGradient fill(box.topLeft(), box.bottomRight());
  fill.setColorAt(0, colour.lighter(130));
  fill.setColorAt(1, colour.darker(120));
  p.setPen(QPen(colour.darker(150), std::max<qreal>(1, w / 24)));
  p.setBrush(fill);
  p.drawPath(path);
  // A check mark inside.
  QPen mark(Qt::white, std::max<qreal>(1.5, w / 9), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(mark);
  p.setBrush(Qt::NoBrush);
  QPainterPath check;
  check.moveTo(x + w * 0.30, y + h * 0.50);
  check.lineTo(x + w * 0.45, y + h * 0.65);
  check.lineTo(x + w * 0.72, y + h * 0.32);
  p.drawPath(check);
}

void Ball(QPainter& p, const QRectF& box, const QColor& colour, bool hover) {
  QRadialGradient fill(box.center() - QPointF(box.width() / 6, box.height() / 6), box.width() / 1.6);
  fill.setColorAt(0, Qt::white);
  fill.setColorAt(0.35, hover ? colour.lighter(125) : colour);
  fill.setColorAt(1, colour.darker(hover ? 115 : 140));
  p.setPen(QPen(colour.darker(160), 1));
  p.setBrush(fill);
  p.drawEllipse(box.adjusted(1, 1, -1, -1));
}

void Arrow(QPainter& p, const QRectF& box, const QColor& colour) {
  QPainterPath path;
  path.moveTo(box.left() + box.width() * 0.30, box.top() + box.height() * 0.20);
  path.lineTo(box.left() + box.width() * 0.75, box.center().y());
  path.lineTo(box.left() + box.width() * 0.30, box.top() + box.height() * 0.80);
  path.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(path);
}

// Two arrows chasing each other round a circle: a bases update.
void Refresh(QPainter& p, const QRectF& box, const QColor& colour) {
  const QRectF ring = box.adjusted(box.width() * 0.18, box.height() * 0.18, -box.width() * 0.18,
                                   -box.height() * 0.18);
  p.setPen(QPen(colour, std::max<qreal>(1.5, box.width() / 8), Qt::SolidLine, Qt::FlatCap));
  p.setBrush(Qt::NoBrush);
  p.drawArc(ring, 30 * 16, 130 * 16);
  p.drawArc(ring, 210 * 16, 130 * 16);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const qreal r = ring.width() / 2, s = box.width() * 0.22;
  for (int angle : {30, 210}) {
    const qreal a = angle * M_PI / 180;
    const QPointF tip(ring.center().x() + r * std::cos(a), ring.center().y() - r * std::sin(a));
    const QPointF dir(std::sin(a), std::cos(a));  // along the turn
    QPolygonF head;
    head << tip + dir * s << tip + QPointF(dir.y(), -dir.x()) * s * 0.8
         << tip - QPointF(dir.y(), -dir.x()) * s * 0.8;
    p.drawPolygon(head);
  }
}

// A magnifying glass: a scan.
void Lens(QPainter& p, const QRectF& box, const QColor& colour) {
  const qreal w = box.width();
  const QRectF glass(box.x() + w * 0.12, box.y() + w * 0.12, w * 0.5, w * 0.5);
  p.setPen(QPen(colour, std::max<qreal>(1.5, w / 9)));
  p.setBrush(QColor(255, 255, 255, 200));
  p.drawEllipse(glass);
  p.setPen(QPen(colour, std::max<qreal>(2, w / 6), Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(box.x() + w * 0.58, box.y() + w * 0.58), QPointF(box.x() + w * 0.86, box.y() + w * 0.86));
}

void Gear(QPainter& p, const QRectF& box, const QColor& colour) {
  const QPointF c = box.center();
  const qreal outer = box.width() * 0.46, inner = box.width() * 0.32;
  QPainterPath path;
  const int teeth = 8;
  for (int i = 0; i < teeth * 2; ++i) {
    const qreal a0 = i * M_PI / teeth, a1 = (i + 1) * M_PI / teeth;
    const qreal r = i % 2 ? inner : outer;
    const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
    const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
    if (i == 0) path.moveTo(p0); else path.lineTo(p0);
    path.lineTo(p1);
  }
  path.closeSubpath();
  path.addEllipse(c, box.width() * 0.13, box.width() * 0.13);
  path.setFillRule(Qt::OddEvenFill);
  p.setPen(QPen(colour.darker(140), 1));
  p.setBrush(colour);
  p.drawPath(path);
}

void Badge(QPainter& p, const QRectF& box, const QColor& colour) {
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(colour);
  p.drawEllipse(box);
}

// A sheet of paper with lines: the event log.
void Sheet(QPainter& p, const QRectF& box, const QColor& colour) {
  const QRectF page = box.adjusted(box.width() * 0.18, box.height() * 0.08, -box.width() * 0.18,
                                   -box.height() * 0.08);
  p.setPen(QPen(colour.darker(130), 1));
  p.setBrush(Qt::white);
  p.drawRect(page);
  p.setPen(QPen(colour, std::max<qreal>(1, box.height() / 14)));
  for (int i = 1; i <= 4; ++i) {
    const qreal y = page.top() + page.height() * i / 5;
    p.drawLine(QPointF(page.left() + 3, y), QPointF(page.right() - 3, y));
  }
}

void Bars(QPainter& p, const QRectF& box) {
  const qreal w = box.width() / 4;
  const QColor colours[] = {kGreen, kYellow, kRed};
  const qreal heights[] = {0.55, 0.85, 0.35};
  for (int i = 0; i < 3; ++i) {
    const qreal h = box.height() * heights[i];
    p.setPen(Qt::NoPen);
    p.setBrush(colours[i]);
    p.drawRect(QRectF(box.x() + w * 0.5 + i * w, box.bottom() - h, w * 0.8, h));
  }
}

void Band(QPainter& p, const QRect& box, bool ruleOnTop) {
  QLinearGradient fill(box.topLeft(), box.bottomLeft());
  fill.setColorAt(0, ruleOnTop ? kBand.darker(104) : Qt::white);
  fill.setColorAt(1, ruleOnTop ? kBand.darker(112) : kBand);
  p.fillRect(box, fill);
  p.setPen(QPen(QColor(0xa2, 0xc3, 0xbb), 1));
  if (ruleOnTop) p.drawLine(box.topLeft(), box.topRight());
  else p.drawLine(box.bottomLeft(), box.bottomRight());
}

// The header's line under the product's name, in the header's language.
QString Tagline(const QString& code) {
  if (code == "ru") return QString::fromUtf8("Защита рабочих станций Linux");
  if (code == "fr") return QString::fromUtf8("Protection des postes de travail Linux");
  if (code == "de") return QString::fromUtf8("Schutz für Linux-Arbeitsplätze");
  return QStringLiteral("Protection for Linux workstations");
}

QImage Header(int width, const QString& code) {
  QImage image = Blank(width, 70);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  Band(p, image.rect(), false);
  Shield(p, QRectF(14, 9, 44, 52), kGreen);
  QFont name("DejaVu Sans");
  name.setPixelSize(20);
  name.setBold(true);
  p.setFont(name);
  p.setPen(kInk);
  p.drawText(QRect(70, 12, width - 80, 26), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("Brimvault Sentinel"));
  QFont line("DejaVu Sans");
  line.setPixelSize(12);
  p.setFont(line);
  p.setPen(kInk.lighter(150));
  p.drawText(QRect(70, 38, width - 80, 20), Qt::AlignLeft | Qt::AlignVCenter, Tagline(code));
  return image;
}

// The main window's header: dark, so that the white status line reads on it,
// the product's name in two lines left of the status ball (x 209).
QImage MainHeader() {
  QImage image = Blank(781, 100);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient fill(0, 0, 0, 100);
  fill.setColorAt(0, kInk.lighter(140));
  fill.setColorAt(1, kInk);
  p.fillRect(image.rect(), fill);
  Shield(p, QRectF(14, 14, 44, 52), kGreen);
  QFont name("DejaVu Sans");
  name.setPixelSize(18);
  name.setBold(true);
  p.setFont(name);
  p.setPen(Qt::white);
  p.drawText(QRect(66, 14, 140, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Brimvault"));
  p.drawText(QRect(66, 38, 140, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Sentinel"));
  return image;
}

// The relative luminance of an opaque colour (WCAG 2): what contrast ratios
// are computed from.
double Luminance(const QColor& colour) {
  auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

// `colour` darkened (all three channels by one factor, so the hue stays) to
// the relative luminance `target`, or left as it is when it is darker.
QColor Darkened(const QColor& colour, double target) {
  if (Luminance(colour) <= target) return colour;
  double low = 0, high = 1;
  for (int step = 0; step < 30; ++step) {
    const double k = (low + high) / 2;
    const QColor scaled = QColor::fromRgbF(colour.redF() * k, colour.greenF() * k, colour.blueF() * k);
    (Luminance(scaled) > target ? high : low) = k;
  }
  // Rounded to 8 bits downwards: never lighter than asked.
  return QColor(int(colour.red() * low), int(colour.green() * low), int(colour.blue() * low));
}

// The protection tab's frames (buttons of kFrameSize): white texts of 11 to
// 16 px, #dedede when disabled, anywhere on them. Every pixel is at most of
// luminance kFrameTextLuminance, which gives white a contrast of 4.5:1
// (WCAG AA: (1.05) / (L + 0.05) >= 4.5) with room for rounding, and #dedede
// more than 3:1. The shades: "dark" at rest, "light" under the mouse,
// "click" pressed (the gradient turned over). Drawn at the frame's own size:
// a smaller picture would be tiled, with seams where the copies meet.
const QSize kFrameSize(258, 120);
constexpr double kFrameTextLuminance = 0.17;

QImage FramePicture(const QColor& colour, const QString& shade) {
  QImage image(kFrameSize, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  const double top = shade == "light" ? kFrameTextLuminance : shade == "dark" ? 0.14 : 0.08;
  const double bottom = shade == "light" ? 0.12 : shade == "dark" ? 0.09 : 0.13;
  QLinearGradient fill(0, 0, 0, image.height());
  fill.setColorAt(0, Darkened(colour, top));
  fill.setColorAt(1, Darkened(colour, bottom));
  p.fillRect(image.rect(), fill);
  p.setPen(Darkened(colour, 0.05));
  p.drawRect(image.rect().adjusted(0, 0, -1, -1));
  return image;
}

struct Picture {
  QString name;
  std::function<QImage()> draw;
};

QImage Icon(int size, const std::function<void(QPainter&, const QRectF&)>& draw) {
  QImage image = Blank(size, size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p, QRectF(0, 0, size, size));
  return image;
}

std::vector<Picture> Pictures() {
  std::vector<Picture> all;
  auto add = [&all](const QString& name, std::function<QImage()> draw) {
    all.push_back({name, std::move(draw)});
  };

  // List editing: a cross, a pencil, a plus; grey for the disabled state.
  for (bool grey : {false, true}) {
    const QString suffix = grey ? "_grey" : "";
    add("icon_delete" + suffix, [grey] {
      return Icon(16, [grey](QPainter& p, const QRectF&) {
        p.setPen(QPen(grey ? kGrey : kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
      });
    });
    add("icon_edit" + suffix, [grey] {
      return Icon(16, [grey](QPainter& p, const QRectF&) {
        const QColor c = grey ? kGrey : kBlue;
        p.setPen(QPen(c.darker(130), 1));
        p.setBrush(c);
        QPolygonF pencil;
        pencil << QPointF(3, 13) << QPointF(4, 10) << QPointF(11, 3) << QPointF(13, 5)
               << QPointF(6, 12);
        p.drawPolygon(pencil);
      });
    });
  }
  add("icon_add", [] {
    return Icon(16, [](QPainter& p, const QRectF&) {
      p.setPen(QPen(kGreen, 2.5, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(8, 3), QPointF(8, 13));
      p.drawLine(QPointF(3, 8), QPointF(13, 8));
    });
  });

  // Status panels and balls in the three colours.
  for (const QString word : {"green", "yellow", "red"}) {
    const QColor colour = StatusColour(word);
    for (const QString shade : {"light", "dark", "click"})
      add("backgnd-" + word + "-" + shade, [word, shade] {
        // Yellow darkened to a white text's contrast turns olive; amber
        // keeps the look of a warning.
        return FramePicture(word == "yellow" ? kAmber : StatusColour(word), shade);
      });
    // The main window shows one ball through two frames, the header's and
    // the band under it, each drawing the same picture from its own edge: the
    // picture is as high as the two frames' span (109 px), or each frame
    // would show a ball of its own.
    for (bool hover : {false, true})
      add("ball_" + word + (hover ? "_h" : ""), [colour, hover] {
        return Icon(109, [colour, hover](QPainter& p, const QRectF& box) {
          Ball(p, box.adjusted(16, 16, -16, -16), colour, hover);
        });
      });
  }

  // Actions of the protection tab and the menus.
  add("fscan48", [] {
    return Icon(48, [](QPainter& p, const QRectF& box) {
      p.setPen(QPen(kInk, 2));
      p.setBrush(QColor(0xdd, 0xe6, 0xe4));
      p.drawRoundedRect(box.adjusted(4, 8, -12, -14), 3, 3);  // a screen
      p.drawLine(QPointF(14, 40), QPointF(30, 40));
      Lens(p, QRectF(18, 16, 30, 30), kGreen.darker(120));
    });
  });
  add("custom_scan48", [] {
    return Icon(48, [](QPainter& p, const QRectF&) {
      p.setPen(QPen(kInk, 1.5));
      p.setBrush(QColor(0xf0, 0xd8, 0x8a));
      p.drawRect(QRectF(4, 12, 30, 24));  // a folder
      p.drawRect(QRectF(4, 8, 12, 4));
      Lens(p, QRectF(18, 16, 30, 30), kGreen.darker(120));
    });
  });
  add("scanit", [] { return Icon(16, [](QPainter& p, const QRectF& box) { Lens(p, box, kGreen.darker(120)); }); });
  add("update", [] { return Icon(16, [](QPainter& p, const QRectF& box) { Refresh(p, box, kBlue); }); });
  add("updaterX", [] { return Icon(48, [](QPainter& p, const QRectF& box) { Refresh(p, box, kBlue); }); });
  add("settings", [] { return Icon(32, [](QPainter& p, const QRectF& box) { Gear(p, box, kGrey); }); });
  add("arrow_right", [] { return Icon(20, [](QPainter& p, const QRectF& box) { Arrow(p, box, kGreen); }); });
  add("logo", [] { return Icon(64, [](QPainter& p, const QRectF& box) { Shield(p, box.adjusted(6, 2, -6, -2), kGreen); }); });

  // Task kinds in the task list: a system task, an update, a scan, each for
  // the administrator (dark) and a user (light).
  for (const QString kind : {"system", "update", "scan"})
    for (const QString who : {"admin", "user"})
      add("ico_task_" + kind + "_" + who + "_16", [kind, who] {
        return Icon(16, [kind, who](QPainter& p, const QRectF& box) {
          const QColor c = who == "admin" ? kInk : kGrey;
          if (kind == "system") Shield(p, box.adjusted(2, 1, -2, -1), who == "admin" ? kGreen : kGrey);
          else if (kind == "update") Refresh(p, box, c);
          else Lens(p, box, c);
        });
      });

  // The tray's eight states: protection on (green) or off (grey), with a badge
  // for a critical event (red), an update (blue) or a scan (yellow).
  for (bool on : {true, false})
    for (const QString state : {"", "_warn", "_update", "_ods"})
      add(QString("ico_oas_") + (on ? "on" : "off") + state, [on, state] {
        return Icon(32, [on, state](QPainter& p, const QRectF&) {
          Shield(p, QRectF(2, 1, 28, 30), on ? kGreen : kGrey);
          const QRectF badge(16, 16, 15, 15);
          if (state == "_warn") {
            Badge(p, badge, kRed);
            p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(23.5, 19.5), QPointF(23.5, 25));
            p.drawPoint(QPointF(23.5, 28));
          } else if (state == "_update") {
            Badge(p, badge, kBlue);
            Refresh(p, badge.adjusted(1, 1, -1, -1), Qt::white);
          } else if (state == "_ods") {
            Badge(p, badge, kYellow);
            Lens(p, badge.adjusted(2, 2, -1, -1), Qt::white);
          }
        });
      });

  add("main_on16", [] { return Icon(16, [](QPainter& p, const QRectF& box) { Shield(p, box.adjusted(1, 0, -1, 0), kGreen); }); });
  add("main_on32", [] { return Icon(32, [](QPainter& p, const QRectF& box) { Shield(p, box.adjusted(2, 1, -2, -1), kGreen); }); });
  add("main_settings", [] { return Icon(16, [](QPainter& p, const QRectF& box) { Gear(p, box, kGrey); }); });
  add("main_help", [] {
    return Icon(16, [](QPainter& p, const QRectF& box) {
      Badge(p, box.adjusted(0.5, 0.5, -0.5, -0.5), kBlue);
      QFont font("DejaVu Sans");
      font.setPixelSize(12);
      font.setBold(true);
      p.setFont(font);
      p.setPen(Qt::white);
      p.drawText(box, Qt::AlignCenter, "?");
    });
  });

  // Headers: the main window's (wide) and the dialogs', one per language.
  for (const QString code : {"en", "ru", "fr", "de"}) {
    add("main_header_" + code, [] { return MainHeader(); });
    add("header_" + code, [code] { return Header(400, code); });
  }
  add("header_s", [] {
    QImage image = Blank(3, 70);
    QPainter p(&image);
    Band(p, image.rect(), false);
    p.setPen(kBand.darker(130));
    p.drawLine(2, 0, 2, 69);
    return image;
  });
  add("under_header", [] {
    QImage image = Blank(640, 6);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, 6);
    fill.setColorAt(0, QColor(0, 0, 0, 60));
    fill.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(image.rect(), fill);
    return image;
  });
  for (const QString footer : {"footer", "footer2"})
    add(footer, [footer] {
      QImage image = Blank(footer == "footer" ? 640 : 400, footer == "footer" ? 40 : 44);
      QPainter p(&image);
      QLinearGradient fill(0, 0, 0, image.height());
      fill.setColorAt(0, QColor(0x6f, 0x8a, 0x84));
      fill.setColorAt(1, QColor(0x4c, 0x64, 0x5f));
      p.fillRect(image.rect(), fill);
      p.setPen(QColor(0xa2, 0xc3, 0xbb));
      p.drawLine(0, 0, image.width() - 1, 0);
      return image;
    });

  add("tab_log", [] { return Icon(24, [](QPainter& p, const QRectF& box) { Sheet(p, box, kGrey); }); });
  add("tab_scan", [] { return Icon(24, [](QPainter& p, const QRectF& box) { Shield(p, box.adjusted(3, 1, -3, -1), kGreen); }); });
  add("tab_statistic", [] { return Icon(24, [](QPainter& p, const QRectF& box) { Bars(p, box); }); });

  add("btn_start_active", [] {
    return Icon(16, [](QPainter& p, const QRectF& box) { Arrow(p, box.adjusted(-1, 0, 1, 0), kGreen); });
  });
  add("btn_stop_active", [] {
    return Icon(16, [](QPainter& p, const QRectF&) { p.fillRect(QRectF(4, 4, 8, 8), kRed); });
  });
  add("btn_pause_active", [] {
    return Icon(16, [](QPainter& p, const QRectF&) {
      p.fillRect(QRectF(4, 3, 3, 10), kYellow.darker(115));
      p.fillRect(QRectF(9, 3, 3, 10), kYellow.darker(115));
    });
  });
  return all;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: qtgui_draw_images <output folder>\n");
    return 2;
  }
  const QDir folder(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(folder.path())) {
    std::fprintf(stderr, "cannot make %s\n", argv[1]);
    return 1;
  }
  QString list = "<!DOCTYPE RCC><RCC version=\"1.0\">\n<qresource prefix=\"/images\">\n";
  for (const Picture& picture : Pictures()) {
    const QString file = picture.name + ".png";
    if (!picture.draw().save(folder.filePath(file), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath(file)));
      return 1;
    }
    list += "  <file>" + file + "</file>\n";
  }
  list += "</qresource>\n</RCC>\n";
  // The list is written last: the build takes it as the sign that every
  // picture is there.
  QFile qrc(folder.filePath("qtgui_img.qrc"));
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate) || qrc.write(list.toUtf8()) < 0 ||
      !qrc.flush()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(qrc.fileName()));
    return 1;
  }
  return 0;
}
