/*
 * Checks the SQL text that expression trees render and the values they bind, with no database
 * involved. Parameter numbers come from a counter shared by the whole process, so tests first ask
 * Next() where it stands and then expect names relative to that. Small stand-alone types play the
 * node that selects everything and the statement binder.
 */
#include "fabric/opl/expr.h"

#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "fabric/opl/schema.h"

namespace {

using namespace fabric::opl;

struct Row : persistent<Row> {
  long long Date = 0;
  std::wstring FileName;
};
struct S : schema<S> {
  S() {
    table<Row, S>("T", this).field(&Row::Date, "Date", true).field(&Row::FileName, "FileName",
                                                                   false);
  }
};
using M = schema<S>::mapping<Row>;

class ExprTest : public ::testing::Test {
 protected:
  // Constructing the schema registers the fields of Row, so it comes before F() looks a name up in
  // the mapping.
  void SetUp() override { S::get(); }
  static const field_base& F(const char* name) { return M::field(name); }
  // The number the next comparison will get.
  static std::uint64_t Next() {
    // The probe uses up a number itself. If it is named Date_1f, the hex suffix reads as 31 and
    // the result is 32. The answer holds only until another comparison is made.
    equal<long long> probe(F("Date"), 0);
    const std::string& n = probe.parameter_name();
    return std::stoull(n.substr(n.find('_') + 1), nullptr, 16) + 1;
  }
  static std::string Hex(std::uint64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(n));
    return buf;
  }
};

TEST_F(ExprTest, ComparisonsRenderOperatorAndParameter) {
  // Must come before the comparisons, which then take n to n + 6 in the order they are declared.
  std::uint64_t n = Next();
  great_eq<long long> ge(F("Date"), 1);
  less_eq<std::wstring> le(F("Date"), L"x");
  // rowid is not among the fields S declares, yet the mapping resolves it.
  equal<long long> eq(F("rowid"), 2);
  not_equal<std::wstring> ne(F("FileName"), L"y");
  great<long long> gt(F("Date"), 3);
  less<long long> lt(F("Date"), 4);
  like lk(F("FileName"), L"%abc%");
  const std::pair<const expr&, std::string> cases[] = {
      {ge, "Date>=:Date_" + Hex(n)},         {le, "Date<=:Date_" + Hex(n + 1)},
      {eq, "rowid=:rowid_" + Hex(n + 2)},    {ne, "FileName!=:FileName_" + Hex(n + 3)},
      {gt, "Date>:Date_" + Hex(n + 4)},      {lt, "Date<:Date_" + Hex(n + 5)},
      {lk, "FileName like :FileName_" + Hex(n + 6)},
  };
  for (const auto& [e, text] : cases) {
    EXPECT_EQ(e.eval(), text);
    std::unique_ptr<expr> copy(e.clone());
    EXPECT_EQ(copy->eval(), text) << "a clone keeps the parameter name";
  }
}

TEST_F(ExprTest, ParameterSuffixesAreLowerCaseHex) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {1, "Date_1"}, {10, "Date_a"}, {16, "Date_10"}, {256, "Date_100"},
      {0x100000000ull, "Date_100000000"},  // past 32 bits: no wrap to a used name
  };
  for (const auto& [n, name] : cases) EXPECT_EQ(detail::make_parameter_name("Date", n), name);
}

TEST_F(ExprTest, NodesNestWithTheirParentheses) {
  std::uint64_t n = Next();
  great_eq<long long> a(F("Date"), 1);
  less<long long> b(F("Date"), 2);
  equal<long long> c(F("Date"), 3);
  // The temporary or_expr dies at the end of this statement; the tree lives on because and_expr
  // cloned it.
  and_expr both(a, or_expr(b, c));
  std::string expected = "(Date>=:Date_" + Hex(n) + ") and ((Date<:Date_" + Hex(n + 1) +
                         ") or (Date=:Date_" + Hex(n + 2) + "))";
  EXPECT_EQ(both.eval(), expected);
  std::unique_ptr<expr> copy(both.clone());
  EXPECT_EQ(copy->eval(), expected);
  // The three comparisons took n to n + 2 and the probe inside Next() takes n + 3, which makes its
  // answer n + 4.
  EXPECT_EQ(Next(), n + 4) << "copies and clones take no number";
}

// Renders "true", as a node that selects everything would.
struct Everything final : expr {
  expr* clone() const override { return new Everything; }
};

TEST_F(ExprTest, TrueOperandsFold) {
  equal<long long> c(F("Date"), 3);
  Everything all;
  // A folded "and" gives the other side's text alone, without parentheses.
  EXPECT_EQ(and_expr(all, c).eval(), c.eval());
  EXPECT_EQ(and_expr(c, all).eval(), c.eval());
  EXPECT_EQ(or_expr(all, c).eval(), "true");
  EXPECT_EQ(or_expr(c, all).eval(), "true");
}

// Records what resolve() hands to each value type.
struct Recorder final : link, typed_value<long long>, typed_value<std::wstring> {
  void apply(const char* name, long long& v) override {
    seen.push_back(std::string(name) + "=" + std::to_string(v));
  }
  void apply(const char* name, std::wstring& v) override {
    seen.push_back(std::string(name) + "=" + std::string(v.begin(), v.end()));
  }
  std::vector<std::string> seen;
};

TEST_F(ExprTest, ResolveWalksLeftBeforeRightAlsoBelowDroppedSides) {
  equal<long long> a(F("Date"), 5);
  like b(F("FileName"), L"%x%");
  Everything all;
  // The text of this tree folds to "true", yet resolve() doesn't look at the text: it still visits
  // both comparisons under the left side.
  or_expr tree(and_expr(a, b), all);
  Recorder r;
  tree.resolve(r);
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(r.seen[0], a.parameter_name() + "=5");
  EXPECT_EQ(r.seen[1], b.parameter_name() + "=%x%");
}

TEST_F(ExprTest, ParameterNumbersAreUniqueAcrossThreads) {
  constexpr int kPerThread = 20000;
  // Each thread fills its own vector, so the counter is all they share.
  std::vector<std::string> names[2];
  auto make = [](std::vector<std::string>& out) {
    for (int i = 0; i < kPerThread; ++i)
      out.push_back(equal<long long>(F("Date"), i).parameter_name());
  };
  std::thread t1(make, std::ref(names[0]));
  std::thread t2(make, std::ref(names[1]));
  t1.join();
  t2.join();
  std::set<std::string> all(names[0].begin(), names[0].end());
  all.insert(names[1].begin(), names[1].end());
  // A number given out twice, within a thread or across both, would leave the set with fewer than
  // 40000 names.
  EXPECT_EQ(all.size(), 2u * kPerThread);
}

}  // namespace
