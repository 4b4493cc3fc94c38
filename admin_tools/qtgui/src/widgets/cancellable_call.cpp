#include "admin_tools/qtgui/src/widgets/cancellable_call.h"

#include <thread>

#include <QEventLoop>
#include <QMetaObject>
#include <QProgressDialog>

#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/wait_cursor.h"

namespace {

// Shows the box only for an operation that takes a while: a quick one passes
// with the wait cursor alone.
constexpr int kBoxDelayMs = 400;

}  // namespace

bool runCancellable(QWidget* parent, const QString& text, const QString& cancelText,
                    const std::function<bool(const std::atomic<bool>& cancel)>& work,
                    bool* cancelled) {
  // Opened before the thread starts: from here the window's own calls spare
  // the services instead of waiting for the operation's privileged section.
  const VigilManager::LongOperation running;
  const WaitCursor wait;
  std::atomic<bool> cancel{false};
  QProgressDialog box(text, cancelText, 0, 0, parent);
  box.setWindowModality(Qt::WindowModal);
  box.setMinimumDuration(kBoxDelayMs);
  box.setAutoClose(false);
  box.setAutoReset(false);
  QObject::connect(&box, &QProgressDialog::canceled, [&cancel] { cancel.store(true); });
  QEventLoop loop;
  bool result = false;
  // Only a posted call reaches back to the GUI thread.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    {
      const VigilManager::PatientCalls patient(&cancel);
      result = work(cancel);
    }
    done.store(true);
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  box.setValue(0);  // starts the box's delay
  loop.exec();
  // The loop also ends when the application quits (a termination signal):
  // the work is then given up, not waited out.
  if (!done.load()) cancel.store(true);
  worker.join();
  if (cancelled != nullptr) *cancelled = cancel.load();
  return result;
}
