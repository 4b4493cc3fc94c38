/*
 * Shows the given product version in a form; setupUi() runs first because it creates the widgets
 * and connects the close button's slot by name.
 */
#include "admin_tools/qtgui/src/widgets/about_dialog.h"

#include "admin_tools/qtgui/src/widgets/utils.h"

AboutDialog::AboutDialog(const Vigil::Statistics::AVProductInfo& info, QWidget* parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint) {
  setupUi(this);
  versionLabel->setText(tr("Version: %1").arg(QString::fromStdWString(info.AVProductVersion)));
  utils::localizeWidgetImages(frame_1);
}

void AboutDialog::on_closeButton_clicked() { accept(); }
