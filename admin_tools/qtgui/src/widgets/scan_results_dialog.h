// The twelve counters of one on-demand scan under a caption naming what was
// scanned. Built by its caller with the counters and a name (the scanned
// files joined by ", ", a task's title, or nothing), run modally and
// destroyed; it calls no service.
#pragma once

#include <QDialog>
#include <QString>

#include "statistics_iface/src/settings/statistics_types.h"
#include "ui_scan_results_dialog.h"

class ScanResultsDialog : public QDialog, public Ui::ScanResultsDialogUI {
  Q_OBJECT

 public:
  static constexpr const char* kHelpTopic = "35813.htm";

  ScanResultsDialog(const Vigil::Statistics::AVODSTasksStatisticsByTaskId& stats, const QString& name,
                    QWidget* parent = nullptr);

 private slots:
  void on_closeButton_clicked();
  void on_helpLink_linkActivated(const QString& link);
};
