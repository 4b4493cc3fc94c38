// The three toolkit events through which the event thread reaches the GUI
// thread. The event thread never touches a widget: it makes one of these with
// new and hands it to QCoreApplication::postEvent, which is safe from any
// thread, owns the event from then on, delivers it on the receiver's thread in
// the order of posting and deletes it after delivery. The receiver (the tray
// icon) tells them apart by QEvent::type() and keeps copies of what it queues.
#pragma once

#include <QEvent>
#include <QString>

#include "admin_tools/qtgui/src/task_wrapper.h"

namespace VigilManager {

// A balloon message: its level and one or more lines joined by "\n".
class MessagePopupEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 1);  // 1001
  enum MesageType : int { Info = 0, Warning = 1, Critical = 2 };

  MessagePopupEvent(MesageType type, const QString& message)
      : QEvent(kType), type_(type), message_(message) {}
  MessagePopupEvent(const MessagePopupEvent& other)
      : QEvent(kType), type_(other.type_), message_(other.message_) {}

  MesageType getType() const { return type_; }
  const QString& getMessage() const { return message_; }

 private:
  MesageType type_;
  QString message_;
};

// A task's state has changed; the wrapper may be empty.
class TaskChangedEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 2);  // 1002

  explicit TaskChangedEvent(const TaskPWrapper& task) : QEvent(kType), task_(task) {}

  TaskPWrapper& getTask() { return task_; }

 private:
  TaskPWrapper task_;
};

// A subscription has just been made: the receiver reads its whole state again.
class UpdateStateEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = static_cast<QEvent::Type>(QEvent::User + 3);  // 1003

  UpdateStateEvent() : QEvent(kType) {}
};

}  // namespace VigilManager
