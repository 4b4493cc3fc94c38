/*
 * Turns a click on resume, restart or cancel into the exec() result through done(); setupUi
 * connects these slots by their names.
 */
#include "admin_tools/qtgui/src/widgets/restart_scan_dialog.h"

#include "admin_tools/qtgui/src/widgets/utils.h"

RestartScanDialog::RestartScanDialog(QWidget* parent)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint) {
  setupUi(this);
  utils::localizeWidgetImages(Header);
}

void RestartScanDialog::on_cancelButton_clicked() { done(0); }
void RestartScanDialog::on_resumeFrame_clicked() { done(kResume); }
void RestartScanDialog::on_restartFrame_clicked() { done(kRestart); }
