// Tests only: the lines written to Qt's debug output while an object of this
// class lives (they are not printed).
#pragma once

#include <mutex>

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace qtgui_testing {

class DebugLines {
 public:
  DebugLines() {
    std::lock_guard<std::mutex> lock(Mutex());
    Current() = this;
    previous_ = qInstallMessageHandler(&Handle);
  }
  ~DebugLines() {
    qInstallMessageHandler(previous_);
    std::lock_guard<std::mutex> lock(Mutex());
    Current() = nullptr;
  }
  DebugLines(const DebugLines&) = delete;
  DebugLines& operator=(const DebugLines&) = delete;

  QStringList lines() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return lines_;
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex mutex;
    return mutex;
  }
  static DebugLines*& Current() {
    static DebugLines* current = nullptr;
    return current;
  }
  static void Handle(QtMsgType, const QMessageLogContext&, const QString& text) {
    std::lock_guard<std::mutex> lock(Mutex());
    if (Current() != nullptr) Current()->lines_.append(text);
  }

  QtMessageHandler previous_ = nullptr;
  QStringList lines_;
};

}  // namespace qtgui_testing
