// A long service operation that a user asked for and may give up: it runs on
// a thread of its own while the window shows the wait cursor and a box with
// its text and a cancel button, and the GUI thread goes on drawing and
// handling input meanwhile. GUI thread only.
#pragma once

#include <atomic>
#include <functional>

#include <QString>

class QWidget;

// Runs `work` (a service call that takes the cancel flag: it must touch no
// widget) on a new thread inside a VigilManager::LongOperation and returns
// its result once it has returned and the thread is joined. The box (modal
// to `parent`'s window, shown after a short moment) has `text` and a button
// `cancelText`, which raises the flag; `cancelled` says whether it did.
bool runCancellable(QWidget* parent, const QString& text, const QString& cancelText,
                    const std::function<bool(const std::atomic<bool>& cancel)>& work,
                    bool* cancelled = nullptr);
