// The menu: declaring items, the start item, the whole key table, bound handlers, the variable
// probe and what is left on the screen.
#include "host/screen/keyboard.h"
#include "host/screen/recover.h"
#include "host/screen/sets.h"
#include "tests/toolkit/fixture.h"
#include "toolkit/menu.h"

namespace {

using host::Item;

// Drives a real menu on a headless screen: a test declares items, queues keys, then checks the
// returned item number, the screen cells and the menu variable. The variable is value_, which the
// menu reads and writes through accessor_, so a bound handler can see the highlighted item there
// while the menu is still open. A menu uses up the items declared before it, so declare_bar must
// come again before another run on the same bar.
class Menu : public Headless {
 protected:
  // The demo's bar: four items on row 15.
  void declare_bar(const char* colour = "W/N,N/W,N,N,GR+/B") {
    host::setcolor(colour);
    toolkit::xm_prompt(15, 6, " ~Kalimor Information ", "first");
    toolkit::xm_prompt(15, 30, " ~How To Use the Demo ");
    toolkit::xm_prompt(15, 54, " ~Edit ", "third item");
    toolkit::xm_prompt(15, 64, " e~Xit ");
  }
  // The keys are queued before the menu opens, so they must include one that ends it. Handlers see
  // this helper as the menu's caller, under the name RUN.
  int run(const char* keys, const std::optional<std::vector<int>>& exits = std::nullopt) {
    term_.feed(keys);
    return toolkit::xm_menu(accessor_, "nOption", exits);
  }
  Item value_ = Item::number(1);
  // With an argument this stores the value, without one it only reads; both forms return the
  // current value.
  host::Block accessor_ = [this](const std::vector<Item>& a) {
    if (!a.empty()) value_ = a[0];
    return value_;
  };
};

// A number within 1 to 4 picks the start item, with its fraction dropped, so 2.7 starts on 2.
// Zero, negatives, numbers past the last item, text and an empty value start on item 1. Enter at
// once returns that start item.
TEST_F(Menu, StartsOnTheVariablesItem) {
  struct Case {
    Item value;
    int start;
  } cases[] = {{Item::number(0), 1}, {Item::number(2.7), 2}, {Item::text("3"), 1},
               {Item::number(99), 1}, {Item::number(4), 4}, {Item::number(-1), 1},
               {Item::number(1e300), 1}, {Item{}, 1}};
  for (const Case& c : cases) {
    value_ = c.value;
    declare_bar();
    EXPECT_EQ(run("<Enter>"), c.start) << "start value " << c.value.num() << c.value.str();
  }
}

// Hot letters choose without Enter and in either case. In "e~Xit" the letter is X, so e goes to
// Edit, item 3. Keys without a meaning leave the highlight alone.
TEST_F(Menu, KeyTable) {
  struct Case {
    const char* keys;
    bool wrap;
    int result;
  } cases[] = {
      {"<Esc>", false, 0},           {"<Enter>", false, 1},       {"<Down><PgUp>", false, 2},
      {"<Right><Right><PgDn>", false, 3}, {"<End><Enter>", false, 4}, {"<End><Home><Enter>", false, 1},
      {"<Up><Enter>", true, 4},      {"<Up><Enter>", false, 1},   {"<Left><Enter>", true, 4},
      {"<End><Down><Enter>", true, 1}, {"<End><Down><Enter>", false, 4},
      {"<End><Right><Enter>", true, 1}, {"<Down><Left><Enter>", false, 1},
      {"x", false, 4},               {"X", false, 4},             {"e", false, 3},
      {"E", false, 3},               {"h", false, 2},             {"<End>k", false, 1},
      {"q<Enter>", false, 1},        {"<Down>~1<F2><Tab><Ins><Enter>", false, 2},
      {"<Down><127><Enter>", false, 2},
  };
  for (const Case& c : cases) {
    // The wrap setting outlives a menu, so each case sets it afresh.
    host::set(host::setting::kWrap, Item::logical(c.wrap));
    value_ = Item::number(1);
    declare_bar();
    EXPECT_EQ(run(c.keys), c.result) << c.keys << (c.wrap ? " wrap" : "");
    // A key left in the queue would be read by the next case's menu.
    EXPECT_EQ(term_.pending(), 0u) << c.keys;
  }
}

TEST_F(Menu, HotLetterRules) {
  // A trailing tilde gives no hot letter; of two tildes the first counts; the same letter twice
  // goes to the first item declared.
  toolkit::xm_prompt(2, 0, "One~");
  toolkit::xm_prompt(3, 0, "T~w~o");
  toolkit::xm_prompt(4, 0, "~Wide");
  EXPECT_EQ(at(3, 0, 4), "Two ");
  // The tilde key matches nothing, two Downs reach item 3, and W still gives 2: the search begins
  // at the first item, not at the highlighted one.
  EXPECT_EQ(run("~<Down><Down>W"), 2);
}

TEST_F(Menu, ExitKeysChooseTheHighlightedItem) {
  declare_bar();
  EXPECT_EQ(run("<Down><F2>", std::vector<int>{host::key::f(2), 'z'}), 2);
  declare_bar();
  // Two Downs give 3 only from item 1; had the first run left its 2 in value_, this would end on
  // 4.
  EXPECT_EQ(run("<Down><Down>z", std::vector<int>{host::key::f(2), 'z'}), 3);
  declare_bar();
  // With an empty list F2 is ignored; had it chosen, the result would be 1 instead of Esc's 0.
  EXPECT_EQ(run("<F2><Esc>", std::vector<int>{}), 0);
}

TEST_F(Menu, BoundHandlerWinsOverEveryRule) {
  std::vector<std::string> seen;
  host::Block handler = [&](const std::vector<Item>& a) {
    seen.push_back(std::to_string(static_cast<int>(value_.num())) + " " + a.at(0).str() + " " +
                   std::to_string(a.size()));
    return Item{};
  };
  for (int k : {host::key::kEnter, host::key::kEsc, host::key::kF1, static_cast<int>('x')})
    host::setkey(k, handler);
  declare_bar();
  // Two Downs reach item 3, where Enter, Esc, x and F1 each run the handler and leave the menu
  // open. Up then moves to 2 and h, which has no handler, chooses it.
  EXPECT_EQ(run("<Down><Down><Enter><Esc>x<F1><Up>h"), 2);
  // The menu variable held the highlighted item; the handler got the menu's caller (the run
  // helper here).
  EXPECT_EQ(seen, (std::vector<std::string>{"3 RUN 2", "3 RUN 2", "3 RUN 2", "3 RUN 2"}));

  int line = 0;
  host::setkey(host::key::kF1, [&](const std::vector<Item>& a) {
    line = static_cast<int>(a.at(1).num());
    return Item{};
  });
  declare_bar();
  term_.feed("<F1>h");
  // The handler's second argument is the line of the xm_menu call, so this statement must stay
  // directly above that call. Going through run would report the helper's line instead.
  int called_at = __LINE__ + 1;
  EXPECT_EQ(toolkit::xm_menu(accessor_, "nOption"), 2);
  EXPECT_EQ(line, called_at);
}

TEST_F(Menu, HighlightMessagesAndTheScreenAfterwards) {
  host::set(host::setting::kMessage, Item::number(24));
  host::set(host::setting::kMcenter, Item::logical(true));
  declare_bar();
  EXPECT_EQ(colour(15, 7), "GR+/B");  // declared: hot letter in entry 5
  EXPECT_EQ(colour(15, 8), "W/N");
  std::vector<std::string> snapshots;
  int step = 0;
  // The callback runs when the menu waits with no keys left, so it records a settled screen before
  // feeding the next step. Item 3 is seen twice because q changes nothing. A highlighted item
  // shows its hot letter in the highlight colour too.
  term_.on_empty([&](host::HeadlessBackend& t) {
    snapshots.push_back(t.colour_at(15, 6) + " " + t.colour_at(15, 7) + " " + t.colour_at(15, 54) +
                        " [" + t.text(24).substr(34, 12) + "] cursor " +
                        std::to_string(t.cursor_col()));
    const char* next[] = {"<Right><Right>", "q", "<Esc>"};
    if (step < 3) t.feed(next[step++]);
  });
  EXPECT_EQ(toolkit::xm_menu(accessor_, "nOption"), 0);
  EXPECT_EQ(snapshots, (std::vector<std::string>{
                           "N/W N/W W/N [   first    ] cursor 6",
                           "W/N GR+/B N/W [third item  ] cursor 54",
                           "W/N GR+/B N/W [third item  ] cursor 54",
                       }));
  // Afterwards: every item plain, hot letters coloured, the message blanked.
  for (int c : {6, 30, 54, 64}) EXPECT_EQ(colour(15, c), "W/N") << c;
  for (int c : {7, 31, 55, 66}) EXPECT_EQ(colour(15, c), "GR+/B") << c;
  EXPECT_EQ(at(24, 0, 80), std::string(80, ' '));
  EXPECT_EQ(at(15, 54, 7), " Edit  ");
}

TEST_F(Menu, SingleEntrySpecHighlightsInTheDefaultColours) {
  declare_bar("W+/B");
  EXPECT_EQ(colour(15, 7), "W+/B");  // no hot-letter colour of its own
  std::string highlighted;
  term_.on_empty([&](host::HeadlessBackend& t) {
    // Only the first wait is recorded and answered.
    if (!highlighted.empty()) return;
    highlighted = t.colour_at(15, 6) + " " + t.colour_at(15, 7) + " " + t.colour_at(15, 30);
    t.feed("<Enter>");
  });
  EXPECT_EQ(toolkit::xm_menu(accessor_, "nOption"), 1);
  EXPECT_EQ(highlighted, "W/N W/N W+/B");
  EXPECT_EQ(colour(15, 6), "W+/B");
  EXPECT_EQ(host::setcolor(), "W+/B");
}

TEST_F(Menu, ProbeCreatesAMissingVariableAndRestoresTheHandler) {
  int errors = 0;
  host::errorblock([&](const std::vector<Item>&) {
    ++errors;
    return Item::text("handled");
  });
  host::Block named = host::memvar_block("nChoice");
  declare_bar();
  term_.feed("<Down><Enter>");
  EXPECT_EQ(toolkit::xm_menu(named, "nChoice"), 2);
  EXPECT_TRUE(host::memvar_exists("NCHOICE"));
  // The variable keeps the logical it was created with, although the menu returned 2.
  EXPECT_TRUE(host::memvar("nChoice").is_logical());  // the menu does not store its result
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(host::memvar("nothere").str(), "handled");  // the caller's handler is back
  EXPECT_EQ(errors, 1);

  host::memvar_put("nChoice", Item::number(3));
  declare_bar();
  term_.feed("<Enter>");
  EXPECT_EQ(toolkit::xm_menu(named, "nChoice"), 3);  // an existing variable is left as it is
}

TEST_F(Menu, EachMenuOwnsTheItemsDeclaredSinceTheLast) {
  EXPECT_EQ(toolkit::xm_menu(accessor_, "nOption"), 0);  // nothing declared, nothing read
  declare_bar();
  EXPECT_EQ(run("<End><Enter>"), 4);
  EXPECT_EQ(toolkit::xm_menu(accessor_, "nOption"), 0);
  toolkit::xm_prompt(1, 1, "~Only");
  // End lands on 1 only if the bar's four items are gone; otherwise the new item would be number
  // 5.
  EXPECT_EQ(run("<End><Enter>"), 1);
}

}  // namespace
