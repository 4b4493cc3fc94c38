// Asks whether a suspended scan goes on from where it stopped or starts
// again; the answer is the result of exec(): kResume, kRestart, or 0 for
// Cancel and the title bar's close button. The caller carries it out; the
// dialog calls no service. Built on the caller's stack, run modally.
#pragma once

#include <QDialog>

#include "ui_restart_scan_dialog.h"

class RestartScanDialog : public QDialog, public Ui::RestartScanDialogUI {
  Q_OBJECT

 public:
  static constexpr int kResume = 1000;
  static constexpr int kRestart = 1001;

  explicit RestartScanDialog(QWidget* parent = nullptr);

 private slots:
  void on_cancelButton_clicked();
  void on_resumeFrame_clicked();
  void on_restartFrame_clicked();
};
