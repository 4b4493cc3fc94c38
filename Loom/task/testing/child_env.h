// Runs environment readers in a forked child, so that a test sets exactly the
// environment it needs without touching the test program's own or another
// test's.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/exception.h"

namespace Loom::Task::testing {

// What `reader` gave in a child whose whole environment is `entries` (each
// "NAME=value"): "=" and the text it returned, "!" and the description of a
// CommonFiles::Exception, "!enum " and the enumeration's name for an
// enumeration error, "!other " and what() for anything else. The parent
// asserts that the child ended normally.
inline std::string InChild(const std::vector<std::string>& entries,
                           const std::function<std::string()>& reader) {
  int fds[2];
  if (pipe(fds) != 0) {
    ADD_FAILURE() << "pipe: " << errno;
    return {};
  }
  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << errno;
    close(fds[0]);
    close(fds[1]);
    return {};
  }
  if (pid == 0) {
    close(fds[0]);
    std::string outcome;
    try {
      clearenv();
      for (const std::string& entry : entries) {
        const auto eq = entry.find('=');
        if (setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1) != 0) _exit(2);
      }
      outcome = "=" + reader();
    } catch (const CommonFiles::Util::EnumException& e) {
      outcome = "!enum " + e.GetEnumName();
    } catch (const CommonFiles::Exception& e) {
      outcome = std::string("!") + e.Description();
    } catch (const std::exception& e) {
      outcome = std::string("!other ") + e.what();
    }
    for (std::size_t done = 0; done < outcome.size();) {
      const ssize_t n = write(fds[1], outcome.data() + done, outcome.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) _exit(3);
      done += static_cast<std::size_t>(n);
    }
    // No exit handlers: they belong to the test program.
    _exit(0);
  }
  close(fds[1]);
  std::string outcome;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    outcome.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "child status " << status << ", outcome so far: " << outcome;
  return outcome;
}

// Where `e` was thrown: "<description>|<file>|line|<function>|frames", where
// "line" says that a line was recorded, <function> is `function` when the
// recorded signature names it (else the signature), and "frames" says that
// the backtrace holds 1 to kBacktraceFrames frames (else their number).
inline std::string ThrowSite(const CommonFiles::Exception& e, const char* function) {
  const std::size_t frames = e.Backtrace().size();
  return std::string(e.Description()) + "|" + e.File() + "|" +
         (e.Line() > 0 ? "line" : "no line") + "|" +
         (std::string(e.Function()).find(function) != std::string::npos ? function
                                                                       : e.Function()) +
         "|" +
         (frames >= 1 && frames <= std::size_t(CommonFiles::bt::kBacktraceFrames)
              ? "frames"
              : std::to_string(frames) + " frames");
}

}  // namespace Loom::Task::testing
