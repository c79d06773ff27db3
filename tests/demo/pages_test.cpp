// The information and how-to pages over the main screen: footers, text colours, F1 from the
// menu and from the information page, files present and missing, and what is put back.
#include <filesystem>

#include "fixture.h"

namespace {

using demo_test::Demo;

const std::string kPromoFooter = "(↑↓ to View   ESC to exit   F1 for Info)";
std::string help_footer() {
  std::string line;
  for (int i = 0; i < 8; ++i) line += "─";
  line += "(↑↓ to View   ESC to exit)";
  for (int i = 0; i < 6; ++i) line += "─";
  return line;
}

// Rows 14 to the last, characters and colours, for comparing what a page put back.
std::vector<std::string> lower_half(host::HeadlessBackend& term) {
  std::vector<std::string> out;
  for (int r = 14; r <= host::maxrow(); ++r) {
    std::string line = term.utf8(r);
    for (int c = 0; c < 80; ++c) line += " " + term.colour_at(r, c);
    out.push_back(line);
  }
  return out;
}

TEST_F(Demo, InformationPage) {
  run("k");
  ASSERT_FALSE(ended());
  EXPECT_EQ(at(23, 20, 40), kPromoFooter);
  EXPECT_EQ(colour(23, 20), "BG+/B");
  EXPECT_EQ(colour(23, 59), "BG+/B");
  EXPECT_EQ(at(23, 2, 18), "──────────────────");  // the rest of the frame edge stays
  EXPECT_EQ(at(14, 2, 43), std::string(22, ' ') + "Kalimor for Clipper 5");
  EXPECT_EQ(colour(14, 30), "W+/B");  // cNormal
  EXPECT_EQ(colour(20, 40), "W+/B");
}

TEST_F(Demo, HowToPage) {
  run("h");
  ASSERT_FALSE(ended());
  EXPECT_EQ(at(23, 20, 40), help_footer());
  EXPECT_EQ(colour(23, 20), "BG+/B");
  EXPECT_EQ(at(14, 2, 58), std::string(14, ' ') + "Kalimor for Clipper 5 Demonstration Program ");
  EXPECT_EQ(colour(14, 20), "GR+/B");  // cHilite
}

TEST_F(Demo, PagesPutBackWhatTheyCover) {
  run("");
  auto before = lower_half(term());
  for (const char* keys : {"k<Esc>", "h<Esc><Left>", "<F1><Esc>", "k<F1><Esc><Esc>"}) {
    run(keys);  // back on item 1 each time, so that the menu bar looks the same
    auto after = lower_half(term());
    for (std::size_t r = 0; r < before.size(); ++r)
      EXPECT_TRUE(after[r] == before[r]) << keys << ": row " << 14 + r << "\n" << after[r];
  }
}

TEST_F(Demo, HelpFromTheInformationPageAndBack) {
  steps = {"<Esc>"};
  run("k<PgDn><F1>");  // into the information page, one page down, then F1
  ASSERT_EQ(shots.size(), 2u);
  // Over the information page: the how-to footer and text.
  EXPECT_EQ(shots[0].at(23, 20, 40), help_footer()) << shots[0].utf8();
  EXPECT_EQ(shots[0].at(14, 16, 43), "Kalimor for Clipper 5 Demonstration Program");
  // Back: the information page's footer, at the place it was left.
  const std::string back = shots[1].utf8();
  steps.clear();
  run("k<PgDn>");
  EXPECT_EQ(back, screen());
  EXPECT_EQ(at(23, 20, 40), kPromoFooter);
}

// The how-to text as the viewer shows it, page by page.
std::string read_help(Demo& d) {
  d.steps.assign(40, "<PgDn>");
  d.run("h");
  std::string all;
  for (const demo_test::Shot& s : d.shots) all += s.utf8();
  return all;
}

TEST_F(Demo, HowToPageQuotesTheFilesInUse) {
  testing_support::ScopedEnv clerk("USER", "clerk");
  std::string all = read_help(*this);
  EXPECT_NE(all.find("# CLERK.CFG: settings for the front-desk clerk"), std::string::npos);
  EXPECT_NE(all.find("TEST:TEST.CFG        # the test workstation"), std::string::npos);
  EXPECT_NE(all.find("     export USER=CLERK"), std::string::npos);
}

TEST_F(Demo, HowToPageWithTheFilesMissing) {
  std::filesystem::remove(dir.path() / "USER.LOG");
  std::string all = read_help(*this);
  EXPECT_NE(all.find("NULL is missing!!"), std::string::npos);
  EXPECT_NE(all.find("USER.LOG is missing!!"), std::string::npos);
}

TEST_F(Demo, PagesOnFiftyRows) {
  run("h", {}, 50);
  EXPECT_EQ(at(48, 20, 40), help_footer());
  bool text_below_row_40 = false;  // the viewer reaches down to row 47
  for (int r = 40; r <= 47; ++r) text_below_row_40 |= at(r, 2, 76) != std::string(76, ' ');
  EXPECT_TRUE(text_below_row_40);
  EXPECT_EQ(at(23, 1, 1), "│");
  EXPECT_EQ(at(49, 0, 1), "░");
}

}  // namespace
