// Draws the desktop client's icon for the desktop's icon theme: the image
// bundle's own shield (images/draw_images.cpp), at each size the theme's
// hicolor folders get, as <output folder>/<size>/halvgard-gui.png.
//
//   qtgui_draw_icons <output folder> <size>...
//
// The bundle's drawing code is compiled into this program as it is, so that
// the icon is the same drawing as the tray's and the windows', not a scaled
// copy of one of their pictures; its own main is renamed out of the way.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

// Everything the drawing code includes, before main is renamed for it.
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

#define main qtgui_draw_images_main
#include "admin_tools/qtgui/images/draw_images.cpp"
#undef main

int main(int argc, char* argv[]) {
  QGuiApplication application(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: qtgui_draw_icons <output folder> <size>...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || size < 16 || size > 1024) {
      std::fprintf(stderr, "not an icon size: %s\n", argv[i]);
      return 2;
    }
    const int side = static_cast<int>(size);
    // The proportions of the bundle's square marks (its 32-pixel tray icon).
    const qreal inset_x = side / 16.0, inset_y = side / 32.0;
    const QImage icon = Icon(side, [inset_x, inset_y](QPainter& p, const QRectF& box) {
      Shield(p, box.adjusted(inset_x, inset_y, -inset_x, -inset_y), kGreen);
    });
    const QDir folder(QString::fromLocal8Bit(argv[1]) + "/" + QString::number(side));
    if (!QDir().mkpath(folder.path()) || !icon.save(folder.filePath("halvgard-gui.png"), "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(folder.filePath("halvgard-gui.png")));
      return 1;
    }
  }
  return 0;
}
