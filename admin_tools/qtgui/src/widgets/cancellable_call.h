// A long service operation that a user asked for and may give up: it runs on
// a thread of its own while the window shows the wait cursor and a box with
// its text and a cancel button, and the GUI thread goes on drawing and
// handling input meanwhile. GUI thread only.
#pragma once

#include <atomic>
#include <functional>

#include <QString>

class QWidget;

// Runs `work` (service calls: it must touch no widget) on a new thread
// inside a VigilManager::LongOperation and returns its result once it has
// returned and the thread is joined. Its service calls are long ones
// (VigilManager::PatientCalls with the cancel flag): they wait while the
// product works, however long that takes, and end when it stops answering.
// The box (modal to `parent`'s window, shown after a short moment) has
// `text` and a button `cancelText`, which raises the flag; `cancelled` says
// whether it did. An application that quits meanwhile (its loops end)
// raises the flag too, so the thread ends soon.
bool runCancellable(QWidget* parent, const QString& text, const QString& cancelText,
                    const std::function<bool(const std::atomic<bool>& cancel)>& work,
                    bool* cancelled = nullptr);
