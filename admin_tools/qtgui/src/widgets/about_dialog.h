// The about box: the product's version under the product's header, above
// two legal notices. Built with the product information the main window
// keeps, run modally and destroyed; it calls no service.
#pragma once

#include <QDialog>

#include "ui_about_dialog.h"
#include "statistics_iface/src/settings/statistics_types.h"

class AboutDialog : public QDialog, public Ui::AboutDialogUI {
  Q_OBJECT

 public:
  AboutDialog(const Vigil::Statistics::AVProductInfo& info, QWidget* parent = nullptr);

 private slots:
  void on_closeButton_clicked();
};
