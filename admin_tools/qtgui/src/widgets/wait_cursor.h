// The application's wait cursor for the life of a scope: the windows put it
// up around the synchronous service calls a user action makes, message boxes
// included, and it comes down on every way out of the scope. Scopes nest (Qt
// keeps a stack of override cursors). GUI thread only.
#pragma once

#include <QApplication>
#include <QCursor>

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
