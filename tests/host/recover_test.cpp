// Error handler, recovery sequences, public variables and procedure names.
#include <gtest/gtest.h>

#include "host/screen/backend_headless.h"
#include "host/screen/recover.h"
#include "host/screen/screen.h"

namespace {

using host::Item;

class Recover : public ::testing::Test {
 protected:
  host::ScreenSession session_{std::make_unique<host::HeadlessBackend>()};
};

TEST_F(Recover, MissingVariableGoesToTheErrorHandler) {
  EXPECT_THROW(host::memvar("nOption"), host::RuntimeError);
  try {
    host::memvar("nOption");
  } catch (const host::RuntimeError& e) {
    EXPECT_EQ(e.error.subcode, 1003);
    EXPECT_STREQ(e.what(), "Error BASE/1003 Variable does not exist: NOPTION");
  }
  // The handler gets the error as an array in its first argument, with the description in the
  // fourth place, and what it returns becomes the result of the failed memvar call. errorblock
  // gives back the handler it replaces, for restoring below.
  host::Block old = host::errorblock([](const std::vector<Item>& a) {
    return Item::text(a[0].arr()[3].str());
  });
  EXPECT_EQ(host::memvar("x").str(), "Variable does not exist");
  host::errorblock(old);
  EXPECT_THROW(host::memvar("x"), host::RuntimeError);
}

TEST_F(Recover, BreakEndsTheInnermostSequence) {
  std::vector<std::string> trail;
  // The inner handler takes "inner" and control goes on after its sequence. By the second break
  // only the outer sequence is open, so 2 goes to the outer handler and the push after it is
  // skipped.
  host::sequence(
      [&] {
        host::sequence([&] { host::break_sequence(Item::text("inner")); },
                       [&](const Item& v) { trail.push_back(v.str()); });
        trail.push_back("after inner");
        host::break_sequence(Item::number(2));
        trail.push_back("not reached");
      },
      [&](const Item& v) { trail.push_back(std::to_string(static_cast<int>(v.num()))); });
  EXPECT_EQ(trail, (std::vector<std::string>{"inner", "after inner", "2"}));
}

TEST_F(Recover, PublicVariablesByName) {
  EXPECT_FALSE(host::memvar_exists("nOption"));
  host::public_var("nOption");
  EXPECT_TRUE(host::memvar_exists("NOPTION"));
  EXPECT_TRUE(host::memvar("noption").is_logical());
  EXPECT_FALSE(host::memvar("noption").log());
  host::Block acc = host::memvar_block("NOption");
  // With an argument the block assigns, without one it reads. The 3 stored here would turn back
  // into false if the second public_var started the variable afresh.
  host::eval(acc, {Item::number(3)});
  host::public_var("nOption");  // exists already: unchanged
  EXPECT_EQ(host::eval(acc).num(), 3);
}

int helper_line = 0;
// The default argument is evaluated where helper is called, so it describes the caller;
// helper_line carries the line out beside the returned name.
std::string helper(std::source_location where = std::source_location::current()) {
  helper_line = host::procline(where);
  return host::procname(where);
}

struct Shape {
  std::string area() { return helper(); }
};

TEST(ProcName, BareNameOfTheCaller) {
  int line = __LINE__ + 1;
  // googletest puts a test's code in a member function TestBody; its class is dropped and the name
  // upper-cased.
  EXPECT_EQ(helper(), "TESTBODY");
  EXPECT_EQ(helper_line, line);
  EXPECT_EQ(Shape{}.area(), "AREA");
  auto lambda = [] { return helper(); };
  EXPECT_EQ(lambda(), "TESTBODY");  // a lambda counts as the function it stands in
}

}  // namespace
