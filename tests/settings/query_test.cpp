// The slot lookup, the numeric lookup, KM5VALUE and KM5NAME.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/extend.h"
#include "host/options.h"
#include "settings/lookup.h"
#include "settings/query.h"
#include "settings/refblock.h"
#include "support/fixtures.h"

namespace {

using host::Item;

class Query : public ::testing::Test {
 protected:
  // The two ScopedEnv members are built before SetUp runs, so the resolution made here already
  // sees their settings. Resolving now also keeps a test's later set() calls apart from it: they
  // change slots that no query will resolve again.
  void SetUp() override {
    testing_support::fresh_start();
    host::option_text("");  // resolve now, with no sources in this test's environment
  }
  // Both steps are needed: the flag makes the slot count as set, and the text is what it then
  // gives. An empty text with the flag is a set slot, not an unset one.
  void set(int slot, const char* text) {
    km5::set_flag(slot);
    km5::store_text(slot, text, std::strlen(text));
  }
  testing_support::ScopedEnv direva{"DIREVA", std::nullopt};
  testing_support::ScopedEnv user{"USER", std::nullopt};
};

TEST_F(Query, LookupNameRule) {
  EXPECT_EQ(host::option_text("swapk"), nullptr);
  EXPECT_EQ(host::option_number("swapk"), -1);
  EXPECT_STREQ(host::option_text("DIREVA"), "DIREVA");
  EXPECT_STREQ(host::option_text("DIREVAXYZ"), "DIREVA") << "a space ends the stored name";
  EXPECT_EQ(host::option_text("DIREV"), nullptr);
  EXPECT_EQ(host::option_text(""), nullptr);
  EXPECT_EQ(km5::state().last_kind, km5::kUdkValue) << "empty keyword finds UDK2, not set";
}

// A set slot gives the digits its text starts with: "12AB" gives 12, and "ON" or an empty text
// gives 0. Only -1 stands for not set.
TEST_F(Query, NumericReadings) {
  km5::set_flag(km5::NOIDLE);
  EXPECT_STREQ(host::option_text("NOIDLE"), "ON");
  EXPECT_EQ(host::option_number("NOIDLE"), 0);
  EXPECT_EQ(host::option_number("INFO"), -1);
  set(km5::F, "12AB");
  EXPECT_EQ(host::option_number("F"), 12);
  set(km5::X, "");
  EXPECT_STREQ(host::option_text("X"), "");
  EXPECT_EQ(host::option_number("X"), 0);
  set(km5::SWAPK, "65535");
  // In 16 bits 65535 is -1, so this value cannot be told from a slot that is not set.
  EXPECT_EQ(host::option_number("SWAPK"), -1);
  set(km5::SWAPK, "65537");
  EXPECT_EQ(host::option_number("SWAPK"), 1) << "digits are read in 16 bits";
  set(km5::SWAPK, "40000");
  EXPECT_EQ(host::option_number("SWAPK"), 40000 - 65536);
}

// The kind is that of the slot whose name matched, set or not, and a keyword that matches nothing
// puts it back to 0.
TEST_F(Query, LastMatchedKind) {
  host::option_text("F");
  EXPECT_EQ(km5::state().last_kind, km5::kNumber) << "not set: flag 0";
  host::option_text("EVAR");
  EXPECT_EQ(km5::state().last_kind, km5::kEnvName | km5::kFlag);
  host::option_text("NOSUCH");
  EXPECT_EQ(km5::state().last_kind, 0);
}

TEST_F(Query, TwoSlotsOfOneNameLowerIndexAnswers) {
  // Stored names are ten bytes filled up with blanks, so exactly ten are copied, without a
  // terminator. The two slots then differ only in index and text, and the text that comes back
  // tells which one answered.
  std::memcpy(const_cast<char*>(km5::slot_name(km5::UDK2)), "F         ", 10);
  set(km5::UDK2, "UDK");
  set(km5::F, "9");
  EXPECT_STREQ(host::option_text("F"), "9");
}

TEST_F(Query, Km5ValueCases) {
  struct Case {
    Item arg;
    std::string expected;
    const char* what;
  };
  // Numbers count slots from 1, and an unset switch gives "OFF" where other unset slots give
  // "NULL". Number 26 stands for a slot with an empty keyword, and looking up that keyword ends at
  // slot 25.
  const Case cases[] = {
      {Item::text("NOIDLE"), "OFF", "switch off"},
      {Item::number(4), "OFF", "switch off by number"},
      {Item::text("noidle"), "NULL", "case-sensitive"},
      {Item::number(17), "DIREVA", "EVAR by number"},
      {Item::text("EVAR"), "DIREVA", "EVAR by name"},
      {Item::text("F"), "NULL", "not set"},
      {Item::number(24), "DIREVA", "first user keyword"},
      {Item::number(26), "NULL", "empty keyword finds slot 25"},
      {Item::number(0), "NULL", "zero"},
      {Item::number(29), "NULL", "29"},
      {Item::number(-1), "NULL", "negative"},
      {Item::number(1e300), "NULL", "huge"},
      {Item::logical(true), "NULL", "logical"},
      {Item(), "NULL", "nil"},
      {Item::number(21), "NULL", "serial not set"},
      {Item::text("LOGFILE"), "USER.LOG", "path"},
  };
  for (const auto& c : cases) EXPECT_EQ(km5::value_of(c.arg), c.expected) << c.what;
  // An unusable argument never reads the kind that an earlier switch left behind.
  for (const Item& bad : {Item::number(0), Item::number(29), Item::logical(false), Item()}) {
    // Repeated for every bad argument so that the last matched kind is a switch each time; if
    // value_of used that leftover, it would answer "OFF".
    ASSERT_EQ(km5::value_of(Item::text("NOIDLE")), "OFF");
    EXPECT_EQ(km5::value_of(bad), "NULL") << "after a switch that is off";
  }
  EXPECT_EQ(host::call("KM5VALUE").str(), "NULL") << "no argument";
  EXPECT_EQ(host::call("KM5VALUE", {Item::text("EVAR")}).str(), "DIREVA") << "registered";
}

TEST_F(Query, Km5ValueOfSetSlots) {
  km5::set_flag(km5::NOIDLE);
  EXPECT_EQ(km5::value_of(Item::text("NOIDLE")), "ON");
  EXPECT_EQ(km5::value_of(Item::number(4)), "ON");
  set(km5::F, "40");
  EXPECT_EQ(km5::value_of(Item::text("F")), "40");
  set(km5::X, "0");
  EXPECT_EQ(km5::value_of(Item::text("X")), "0");
  set(km5::E, "");
  // An empty text reads as "ON" here, although option_text gives such a text back as it is.
  EXPECT_EQ(km5::value_of(Item::text("E")), "ON");
}

TEST_F(Query, Km5NameCases) {
  EXPECT_EQ(km5::name_of(Item::number(24)), "DIREVA");
  // An existing slot without a keyword gives an empty name; "NULL" is kept for arguments that name
  // no slot.
  EXPECT_EQ(km5::name_of(Item::number(25)), "");
  EXPECT_EQ(km5::name_of(Item::number(1)), "U");
  EXPECT_EQ(km5::name_of(Item::text("F")), "NULL");
  EXPECT_EQ(km5::name_of(Item::number(30)), "NULL");
  EXPECT_EQ(host::call("KM5NAME").str(), "NULL");
  EXPECT_EQ(host::call("KM5NAME", {Item::number(9)}).str(), "SWAPTRACE");
}

TEST_F(Query, SerialIsRestoredAtStart) {
  // SetUp has already resolved, so the state is started again: the serial is restored by the first
  // query, which here is value_of.
  testing_support::fresh_start();
  unsigned char bytes[32];
  std::memset(bytes, ' ', 32);
  std::memcpy(bytes, "KM-0042", 7);
  km5::scramble_serial(bytes);
  km5::set_flag(km5::SERIAL);
  std::memcpy(km5::slot_text(km5::SERIAL), bytes, 32);
  // All 32 bytes come back, the 7 of the number and the 25 blanks behind it.
  EXPECT_EQ(km5::value_of(Item::number(21)), "KM-0042" + std::string(25, ' '));
}

}  // namespace
