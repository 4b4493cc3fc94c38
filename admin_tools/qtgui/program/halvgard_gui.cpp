// The desktop client. Until its windows come, it takes Qt's own options and
// refuses any other.
#include <QApplication>
#include <QDebug>

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (QCoreApplication::arguments().size() > 1) {
    qDebug() << "Unrecognized command line options";
    return 1;
  }
  return 0;
}
