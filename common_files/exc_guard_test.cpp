#include "common_files/exc_guard.h"

#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace exc_guard_test {
namespace {

// The error a program reports; guard lets it through untouched.
struct AppError {
  std::string message;
};

// One converter: recognises Source (and what derives from it) and turns it
// into an AppError; anything else it declines. Records that it was asked.
class TestCatcher {
 public:
  using exception_to = AppError;

  template <class Source>
  static TestCatcher For(std::string label, std::vector<std::string>* asked) {
    TestCatcher catcher;
    catcher.convert_ = [label, asked] {
      asked->push_back(label);
      try {
        throw;
      } catch (const Source& e) {
        throw AppError{label + ": " + e.what()};
      } catch (...) {
        throw exc::details::failed_to_catch_exception();
      }
    };
    return catcher;
  }

  void convert() const { convert_(); }

 private:
  std::function<void()> convert_;
};

struct Marked : std::runtime_error {
  explicit Marked(int id) : std::runtime_error("marked"), id(id) {}
  int id;
};

class GuardTest : public ::testing::Test {
 protected:
  // Runs `func` under guard; returns the AppError message, or "" when
  // nothing was thrown. Other exceptions leave.
  std::string Run(const std::function<void()>& func) {
    try {
      exc::guard(catchers_, func);
    } catch (const AppError& e) {
      return e.message;
    }
    return "";
  }

  std::vector<std::string> asked_;
  std::list<TestCatcher> catchers_;
};

TEST_F(GuardTest, ReturnsWhatTheFunctionReturns) {
  catchers_.push_back(TestCatcher::For<std::exception>("std", &asked_));
  EXPECT_EQ(exc::guard<int>(catchers_, [] { return 42; }), 42);
  EXPECT_EQ(Run([] {}), "");
  EXPECT_TRUE(asked_.empty());
}

TEST_F(GuardTest, PassThroughTypeSkipsTheCatchers) {
  catchers_.push_back(TestCatcher::For<std::exception>("std", &asked_));
  EXPECT_EQ(Run([] { throw AppError{"as thrown"}; }), "as thrown");
  EXPECT_TRUE(asked_.empty());
}

TEST_F(GuardTest, CatchersAreAskedInOrderUntilOneConverts) {
  catchers_.push_back(TestCatcher::For<std::logic_error>("logic", &asked_));
  catchers_.push_back(TestCatcher::For<std::runtime_error>("runtime", &asked_));
  catchers_.push_back(TestCatcher::For<std::exception>("std", &asked_));
  // A derived type is recognised by its base's catcher.
  EXPECT_EQ(Run([] { throw std::range_error("out"); }), "runtime: out");
  EXPECT_EQ(asked_, (std::vector<std::string>{"logic", "runtime"}));
}

TEST_F(GuardTest, UnconvertedExceptionLeavesAsThrown) {
  catchers_.push_back(TestCatcher::For<std::logic_error>("logic", &asked_));
  try {
    Run([] { throw Marked(7); });
    FAIL() << "nothing thrown";
  } catch (const Marked& e) {
    EXPECT_EQ(e.id, 7);
  }
  EXPECT_EQ(asked_, std::vector<std::string>{"logic"});

  catchers_.clear();
  EXPECT_THROW(Run([] { throw 5; }), int);
}

}  // namespace
}  // namespace exc_guard_test
