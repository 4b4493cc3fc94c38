#include "admin_tools/console_plugin/exception_converter.h"

#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/exception_mappers.h"
#include "common_files/exception.h"
#include "fabric/serialization/errors.h"

namespace exception_converter_test {
namespace {

namespace fs = fabric::Serialization;

// A catcher for E that raises "<label>: <what>".
template <class E>
exc::catcher<application_error> Labelled(const std::string& label) {
  return exc::create(std::function<const application_error(const E&)>(
      [label](const E& e) -> const application_error {
        throw application_error(label + ": " + e.what(), APP_ERROR_CONTEXT());
      }));
}

// Runs `func` under the guard; the converted message, or "" when none.
std::string Converted(const CatcherList& catchers, const std::function<void()>& func) {
  try {
    exc::guard(catchers, func);
  } catch (const application_error& e) {
    return e.what();
  }
  return "";
}

// The labels of a list's catchers, in order, by type.
std::string Order(const CatcherList& catchers) {
  std::string order;
  for (const auto& c : catchers) order += std::string(c.type().name()) + " ";
  return order;
}

TEST(ExceptionConverterTest, GuardReturnsOrConverts) {
  CatcherList catchers = {Labelled<std::exception>("std")};
  EXPECT_EQ(exc::guard<int>(catchers, [] { return 7; }), 7);
  EXPECT_EQ(Converted(catchers, [] { throw std::out_of_range("range"); }), "std: range");

  // An error that is already converted passes unchanged.
  try {
    exc::guard(catchers, [] { throw application_error("mine", APP_ERROR_CONTEXT()); });
    FAIL() << "nothing thrown";
  } catch (const application_error& e) {
    EXPECT_STREQ(e.what(), "mine");
    EXPECT_EQ(e.details().exception_type, nullptr);
  }

  // Outside every hierarchy, or with no catcher at all: unchanged.
  EXPECT_THROW(exc::guard(catchers, [] { throw 5; }), int);
  EXPECT_THROW(exc::guard(CatcherList(), [] { throw std::logic_error("x"); }), std::logic_error);
}

TEST(ExceptionConverterTest, FirstMatchingCatcherInListOrderWins) {
  auto parse_error = [] { throw fs::ParseError(7, "f.cpp", 1); };
  CatcherList catchers = {Labelled<fs::InvalidDataError>("invalid")};
  EXPECT_EQ(Converted(catchers, parse_error).substr(0, 8), "invalid:");
  catchers.push_front(Labelled<std::exception>("std"));
  EXPECT_EQ(Converted(catchers, parse_error).substr(0, 4), "std:");

  // A mapper that returns its error and one that raises it give the same.
  CatcherList returning = {
      exc::create(std::function<const application_error(const std::runtime_error&)>(
          [](const std::runtime_error& e) {
            return application_error(std::string("returned: ") + e.what(), APP_ERROR_CONTEXT());
          }))};
  EXPECT_EQ(Converted(returning, [] { throw std::runtime_error("r"); }), "returned: r");
}

TEST(ExceptionConverterTest, InsertKeepsDerivedTypesBeforeTheirBases) {
  CatcherList catchers = {Labelled<CommonFiles::SystemException>("system"),
                          Labelled<CommonFiles::Exception>("common")};
  const auto inserted = exc::insert(catchers, Labelled<CommonFiles::Exception>("second common"));
  EXPECT_EQ(std::distance(catchers.begin(), inserted), 1);
  EXPECT_EQ(Order(catchers), std::string(typeid(CommonFiles::SystemException).name()) + " " +
                                 typeid(CommonFiles::Exception).name() + " " +
                                 typeid(CommonFiles::Exception).name() + " ");
  EXPECT_EQ(Converted(catchers, [] { throw CommonFiles::Exception("e"); }).substr(0, 14),
            "second common:");

  // No catcher of its type or a base: appended.
  exc::insert(catchers, Labelled<std::logic_error>("logic"));
  EXPECT_EQ(catchers.back().type(), typeid(std::logic_error));
  // A base with a virtual std::exception goes before a catcher of std::exception.
  catchers.push_back(Labelled<std::exception>("std"));
  exc::insert(catchers, Labelled<CommonFiles::Util::EnumException>("enum"));
  EXPECT_EQ(std::prev(catchers.end(), 2)->type(), typeid(CommonFiles::Util::EnumException));
  EXPECT_EQ(exc::find(catchers.begin(), catchers.end(),
                      Labelled<CommonFiles::Util::StringToItemEnumError>("x"))
                ->type(),
            typeid(CommonFiles::Util::EnumException));
}

// Hierarchies where catching by pointer is more than "derives from": a base
// reached twice, a virtual base reached twice, a private base.
struct Root {};
struct Left : Root {};
struct Right : Root {};
struct TwiceRoot : Left, Right {};
struct VirtualRoot {};
struct VirtualLeft : virtual VirtualRoot {};
struct VirtualRight : virtual VirtualRoot {};
struct OnceVirtualRoot : VirtualLeft, VirtualRight {};
struct PrivateRoot : private Root {};

// A catcher of E with both ways of comparing it with another: the one the
// lists use, and a throw and a catch.
struct Compared {
  std::shared_ptr<exc::details::try_catcher_base> catcher;
  std::function<bool(const exc::details::try_catcher_base&)> by_throw;
  bool Takes(const Compared& other) const {
    return catcher->try_catch_self_exception(*other.catcher);
  }
  bool TakesByThrow(const Compared& other) const { return by_throw(*other.catcher); }
};

template <class E>
Compared Of() {
  auto catcher = std::make_shared<exc::details::try_catcher<application_error, E>>(
      [](const E&) -> const application_error {
        throw application_error("unused", APP_ERROR_CONTEXT());
      });
  return {catcher, [catcher](const exc::details::try_catcher_base& other) {
            return catcher->caught_as_self(other);
          }};
}

TEST(ExceptionConverterTest, TypeComparisonAnswersAsACatchByPointer) {
  // What the language says, where it differs from plain derivation among them.
  struct Case {
    const char* what;
    Compared handler, thrown;
    bool expected;
  };
  const Case cases[] = {
      {"same type", Of<Root>(), Of<Root>(), true},
      {"derived", Of<Root>(), Of<Left>(), true},
      {"base", Of<Left>(), Of<Root>(), false},
      {"base reached twice", Of<Root>(), Of<TwiceRoot>(), false},
      {"virtual base reached twice", Of<VirtualRoot>(), Of<OnceVirtualRoot>(), true},
      {"virtual base, one step", Of<VirtualRoot>(), Of<VirtualLeft>(), true},
      {"private base", Of<Root>(), Of<PrivateRoot>(), false},
      {"unrelated", Of<VirtualRoot>(), Of<Left>(), false},
      {"virtual std::exception", Of<std::exception>(),
       Of<CommonFiles::Util::StringToItemEnumError>(), true},
      {"sibling", Of<std::runtime_error>(), Of<CommonFiles::Exception>(), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.handler.Takes(c.thrown), c.expected) << c.what;
    EXPECT_EQ(c.handler.TakesByThrow(c.thrown), c.expected) << c.what;
  }

  // Every pair of these: the answer without a throw is the throw's.
  const std::vector<Compared> all = {
      Of<Root>(), Of<Left>(), Of<TwiceRoot>(), Of<VirtualRoot>(), Of<VirtualLeft>(),
      Of<OnceVirtualRoot>(), Of<PrivateRoot>(), Of<std::exception>(), Of<std::runtime_error>(),
      Of<CommonFiles::Exception>(), Of<CommonFiles::SystemException>(),
      Of<CommonFiles::Util::EnumException>(), Of<CommonFiles::Util::StringToItemEnumError>(),
      Of<fs::InvalidDataError>(), Of<fs::ParseError>()};
  for (const Compared& a : all)
    for (const Compared& b : all)
      EXPECT_EQ(a.Takes(b), a.TakesByThrow(b))
          << a.catcher->type().name() << " taking " << b.catcher->type().name();
}

TEST(ExceptionConverterTest, AutoInserterRegistersForOneScope) {
  CatcherList catchers = {Labelled<std::exception>("std")};
  {
    exc::auto_inserter<CatcherList> scoped(catchers, Labelled<std::runtime_error>("scoped"));
    EXPECT_EQ(catchers.size(), 2u);
  }
  EXPECT_EQ(catchers.size(), 1u);

  // Left by an exception, the catcher stays for the guard further up.
  const std::string message = Converted(catchers, [&] {
    exc::auto_inserter<CatcherList> scoped(catchers, Labelled<std::runtime_error>("scoped"));
    throw std::runtime_error("step");
  });
  EXPECT_EQ(message, "scoped: step");
  EXPECT_EQ(catchers.size(), 2u);
}

}  // namespace
}  // namespace exception_converter_test
