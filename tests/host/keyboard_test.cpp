// Keys: INKEY's three forms, the type-ahead buffer, LASTKEY, bindings and the wait-state reader.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/screen/backend_headless.h"
#include "host/screen/keyboard.h"
#include "host/screen/recover.h"
#include "host/screen/screen.h"

namespace {

using host::Item;

class Keys : public ::testing::Test {
 protected:
  // Members are built in declaration order, so term_ is bound while owned_ still points at the
  // backend, and session_ takes the backend over last. From then on owned_ is null and tests reach
  // the backend through term_.
  Keys() : owned_(new host::HeadlessBackend()), term_(*owned_), session_(std::move(owned_)) {}
  std::unique_ptr<host::HeadlessBackend> owned_;
  host::HeadlessBackend& term_;
  host::ScreenSession session_;
};

TEST_F(Keys, InkeyWaitsAsAsked) {
  EXPECT_EQ(host::inkey(), 0);     // no argument: no key, no wait
  EXPECT_EQ(host::inkey(0.5), 0);  // time runs out
  EXPECT_EQ(host::lastkey(), 0);
  EXPECT_THROW(host::inkey(0), host::ScriptEnded);  // a headless wait without limit and no keys
  term_.feed({'a', host::key::kDown});
  EXPECT_EQ(host::inkey(), 'a');
  EXPECT_EQ(host::inkey(0), host::key::kDown);
  EXPECT_EQ(host::lastkey(), host::key::kDown);
  EXPECT_EQ(host::inkey(), 0);
  EXPECT_EQ(host::lastkey(), host::key::kDown);  // no key taken: unchanged
}

TEST_F(Keys, KeyboardReplacesTheTypeAheadAndComesFirst) {
  term_.feed("t");
  host::keyboard("xy");
  // This text takes the place of "xy", which is never read; the "t" fed to the terminal waits
  // until the stuffed characters are used up.
  host::keyboard("ON \r");
  EXPECT_EQ(host::nextkey(), 'O');
  EXPECT_EQ(host::inkey(0), 'O');
  EXPECT_EQ(host::inkey(0), 'N');
  EXPECT_EQ(host::inkey(0), ' ');
  EXPECT_EQ(host::inkey(0), 13);
  EXPECT_EQ(host::inkey(0), 't');
  host::keyboard("\xC4");
  EXPECT_EQ(host::inkey(), 0xC4);
}

TEST_F(Keys, ClearTypeaheadDropsTypedAndStuffedKeys) {
  term_.feed("abc");
  host::keyboard("de");
  host::clear_typeahead();
  EXPECT_EQ(host::inkey(), 0);
  EXPECT_EQ(term_.pending(), 0u);
}

TEST_F(Keys, InkeyDoesNotRunHandlersButWaitStatesDo) {
  std::vector<std::vector<Item>> calls;
  host::setkey(host::key::kF1, [&](const std::vector<Item>& args) {
    calls.push_back(args);
    return Item{};
  });
  EXPECT_TRUE(host::setkey(host::key::kF1));
  // inkey takes the first F1 as a plain key. The first wait_key then finds 'a' at once; the second
  // runs the handler for both remaining F1 keys before it returns 'b', hence two calls.
  term_.feed("<F1>a<F1><F1>b");
  EXPECT_EQ(host::inkey(0), host::key::kF1);
  EXPECT_TRUE(calls.empty());
  // This is the line of the first wait_key, and line + 2 is that of the second, where the handlers
  // run, so the spacing of these lines must stay.
  int line = __LINE__ + 1;
  EXPECT_EQ(host::wait_key("NAME"), 'a');
  ASSERT_EQ(calls.size(), 0u);
  EXPECT_EQ(host::wait_key("NAME"), 'b');
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0][0].str(), "TESTBODY");
  EXPECT_EQ(calls[0][1].num(), line + 2);
  EXPECT_EQ(calls[0][2].str(), "NAME");
  EXPECT_FALSE(host::setkey(host::key::kF1, {}) == nullptr);  // gives back the old handler
  EXPECT_FALSE(host::setkey(host::key::kF1));
}

// The cancel key ends the program from every read of the keyboard, typed ahead or waited for;
// a KEYBOARD text cannot make it.
TEST_F(Keys, CancelKeyThrowsFromEveryRead) {
  for (auto read : std::vector<std::function<void()>>{
           [] { host::inkey(); }, [] { host::inkey(0); }, [] { host::inkey(2); },
           [] { host::nextkey(); }, [] { host::clear_typeahead(); }, [] { host::wait_key(); }}) {
    term_.feed("<A-C>b");
    EXPECT_THROW(read(), host::Cancelled);
    EXPECT_EQ(term_.pending(), 1u) << "the keys after it are left alone";
    // Takes out the left-over 'b'; otherwise the next round's read would meet it before the cancel
    // key.
    while (term_.read_key(0)) {
    }
  }
  // The cancel key is 302, or 0x012E, and these are its two bytes, low one first. They are read as
  // separate characters, so the first key is 0x2E and nothing is thrown.
  host::keyboard("\x2e\x01");
  EXPECT_EQ(host::inkey(), 0x2e);
}

TEST(KeyScript, NamesAndCodes) {
  // <Lt> is needed because a bare '<' opens a key name; a number in brackets stands for itself.
  EXPECT_EQ(host::parse_keys("a<Enter><Esc><F1><F2><F10><S-Tab><Lt><271><-3>"),
            (std::vector<int>{'a', 13, 27, 28, -1, -9, 271, '<', 271, -3}));
  EXPECT_EQ(host::parse_keys("<A-C><302>"), (std::vector<int>{302, 302}));
  EXPECT_THROW(host::parse_keys("<Nope>"), std::invalid_argument);
  EXPECT_THROW(host::parse_keys("<Enter"), std::invalid_argument);
  EXPECT_THROW(host::parse_keys("<F11>"), std::invalid_argument);
}

}  // namespace
