// Edits the client's own preferences (Settings): the pop-up threshold, the
// three event categories that may pop up, the interface language. The
// controls are a working copy: OK and Apply write them into the preferences
// and save them; Close, Escape and the title bar's close button put them back
// to the stored values. Built once by the main window, shown and hidden.
#pragma once

#include <functional>

#include <QDialog>

#include "ui_settings_dialog.h"

class SettingsDialog : public QDialog, public Ui::SettingsDialogUI {
  Q_OBJECT

 public:
  static constexpr const char* kHelpTopic = "35804.htm";

  // `supportsMessages` tells whether the desktop's tray can show balloon
  // messages (QSystemTrayIcon::supportsMessages when not given); without
  // them the threshold is forced to 0 in memory and its list disabled.
  explicit SettingsDialog(QWidget* parent = nullptr, std::function<bool()> supportsMessages = {});

  void setVisible(bool visible) override;

  // Fills the controls from the preferences.
  void restoreSettings();

 public slots:
  // Enables the category boxes while pop-ups are on, and Apply while a
  // control differs from its preference.
  void checkEnabled();
  // Writes the controls into the preferences and saves them; stays open.
  void reject() override;
  void accept() override;

 private slots:
  void on_okButton_clicked();
  void on_applyButton_clicked();
  void on_closeButton_clicked();
  void on_helpLink_linkActivated(const QString& link);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  std::function<bool()> supportsMessages_;
};
