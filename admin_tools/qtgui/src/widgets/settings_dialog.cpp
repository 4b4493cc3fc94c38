/*
 * Moves five values between the shared Settings object and the form's controls. restoreSettings()
 * copies them in, accept() copies them out and saves, and checkEnabled() compares the two sides
 * whenever a control changes. The button slots are put together from accept(), reject() and
 * hide().
 */
#include "admin_tools/qtgui/src/widgets/settings_dialog.h"

#include <QEvent>
#include <QSystemTrayIcon>

#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/widgets/utils.h"

SettingsDialog::SettingsDialog(QWidget* parent, std::function<bool()> supportsMessages)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      supportsMessages_(supportsMessages ? std::move(supportsMessages)
                                         : std::function<bool()>(&QSystemTrayIcon::supportsMessages)) {
  setupUi(this);
  // Connected before the first fill, so checkEnabled() may run while restoreSettings() is still
  // halfway through the controls; its closing call gives the final state.
  connect(severityCombo, &QComboBox::currentIndexChanged, this, &SettingsDialog::checkEnabled);
  connect(languageCombo, &QComboBox::currentIndexChanged, this, &SettingsDialog::checkEnabled);
  for (QCheckBox* box : {fileScanFlag, basesUpdateFlag, otherFlag})
    connect(box, &QCheckBox::stateChanged, this, &SettingsDialog::checkEnabled);
  restoreSettings();
}

void SettingsDialog::restoreSettings() {
  Settings& settings = Settings::get();
  if (supportsMessages_()) {
    severityCombo->setToolTip(QString());
    severityCombo->setEnabled(true);
  } else {
    // Zeroed before the list is filled, so that the two agree and the forced value does not count
    // as an edit. Nothing is saved here; the next accept() stores the 0.
    settings.severity = 0;
    severityCombo->setToolTip(tr("System tray doesn't support baloon messages"));
    severityCombo->setEnabled(false);
  }
  severityCombo->setCurrentIndex(settings.severity);
  languageCombo->setCurrentIndex(settings.langIndex);
  fileScanFlag->setChecked(settings.fileScanEnabled);
  basesUpdateFlag->setChecked(settings.updateEnabled);
  otherFlag->setChecked(settings.otherEnabled);
  // The setters signal only on a change, so without this call Apply would not be settled when the
  // controls already held the stored values.
  checkEnabled();
}

void SettingsDialog::checkEnabled() {
  const bool popups = severityCombo->currentIndex() > 0;
  // A disabled box keeps its tick, which is still compared below and still saved by accept().
  for (QCheckBox* box : {fileScanFlag, basesUpdateFlag, otherFlag}) box->setEnabled(popups);
  const Settings& settings = Settings::get();
  const bool same = severityCombo->currentIndex() == settings.severity &&
                    fileScanFlag->isChecked() == settings.fileScanEnabled &&
                    basesUpdateFlag->isChecked() == settings.updateEnabled &&
                    otherFlag->isChecked() == settings.otherEnabled &&
                    languageCombo->currentIndex() == settings.langIndex;
  applyButton->setEnabled(!same);
}

// Does not call QDialog::accept(), which would hide the dialog; on_okButton_clicked() hides it
// itself.
void SettingsDialog::accept() {
  Settings& settings = Settings::get();
  settings.severity = severityCombo->currentIndex();
  settings.fileScanEnabled = fileScanFlag->isChecked();
  settings.updateEnabled = basesUpdateFlag->isChecked();
  settings.otherEnabled = otherFlag->isChecked();
  settings.langIndex = languageCombo->currentIndex();
  settings.saveSettings();
}

void SettingsDialog::reject() {
  restoreSettings();
  hide();
}

void SettingsDialog::on_okButton_clicked() {
  accept();
  hide();
}

void SettingsDialog::on_applyButton_clicked() { accept(); }

void SettingsDialog::on_closeButton_clicked() { reject(); }

void SettingsDialog::on_helpLink_linkActivated(const QString&) { utils::openHelpPage(kHelpTopic); }

void SettingsDialog::setVisible(bool visible) {
  QWidget::setVisible(visible);
  if (visible) {
    // Reached also when the dialog is already visible, so showing it again brings it to the front.
    activateWindow();
    raise();
  }
}

void SettingsDialog::changeEvent(QEvent* event) {
  if (event->type() != QEvent::LanguageChange) {
    QDialog::changeEvent(event);
    return;
  }
  retranslateUi(this);
  utils::localizeWidgetImages(frame);
  // Renews the severity tooltip, which is set in code and not by the form. Edits not yet applied
  // are dropped.
  restoreSettings();
}
