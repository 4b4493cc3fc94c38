// Tests only: the desktop client's shell on a real display, without the
// product: the client's application set-up (QtguiApplication: names, style,
// sheet, language), the tray icon over a fixed task list (on-access
// protection running) and the settings and about dialogs, opened as the
// main window will open them. The end-to-end test drives it on Xvfb.
//
//   qtgui_shell_trial [--oas-off]
#include <memory>

#include <QDebug>

#include "admin_tools/qtgui/src/widgets/about_dialog.h"
#include "admin_tools/qtgui/src/widgets/qtgui_application.h"
#include "admin_tools/qtgui/src/widgets/settings_dialog.h"
#include "admin_tools/qtgui/src/widgets/tray_icon.h"
#include "admin_tools/qtgui/src/widgets/utils.h"

namespace {

// The one task the trial reports: on-access protection, started.
class ProtectionTask : public BLIface::Proxy::ITask {
 public:
  BLIface::Task::TaskClass::Type GetTaskClass() const override { return BLIface::Task::TaskClass::OAS; }
  const wchar_t* GetTaskName() const override { return L"On-access protection"; }
  Loom::Settings::TaskState::Type GetCurrentTaskState() const override {
    return Loom::Settings::TaskState::Started;
  }
  Loom::Settings::TaskState::Type GetPreviousTaskState() const override {
    return Loom::Settings::TaskState::Stopped;
  }
  const BLIface::Task::TaskID& GetPersistentTaskId() const override { return id_; }
  BLIface::Task::TaskID GetRuntimeTaskId() const override { return id_; }
  time_t GetTaskStartTime() const override { return 0; }
  int GetTaskProgressPercent() override { return 0; }

 private:
  BLIface::Task::TaskID id_ = 8;
};

}  // namespace

int main(int argc, char* argv[]) {
  utils::registerImages();
  QtguiApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const bool oas = !QCoreApplication::arguments().contains("--oas-off");
  if (!QSystemTrayIcon::isSystemTrayAvailable()) qDebug() << "no system tray";

  SettingsDialog settings;
  TrayIcon::Services services;
  services.getTaskList = [oas](std::vector<VigilManager::TaskPWrapper>& tasks) {
    if (oas) tasks.emplace_back(std::make_shared<ProtectionTask>());
    return true;
  };
  auto* tray = new TrayIcon(services);  // lives as long as the process, as in the client
  QObject::connect(tray, &TrayIcon::iconAction, [&settings](TrayIcon::IconAction action) {
    switch (action) {
      case TrayIcon::ToggleWindow:
      case TrayIcon::ShowSettings:
        settings.setVisible(!settings.isVisible() || action == TrayIcon::ShowSettings);
        break;
      case TrayIcon::ShowAbout: {
        Vigil::Statistics::AVProductInfo info;
        info.AVProductVersion = L"8.0.2.413";
        AboutDialog(info).exec();
        break;
      }
      default:
        break;
    }
  });
  return QApplication::exec();
}
