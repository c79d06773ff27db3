// km5's conventions for its command line: every usage error says why on one line before the
// usage, and km5 help COMMAND is km5 COMMAND --help.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/process.h"

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome km5(const std::vector<std::string>& args) {
  testing_support::Program p;
  p.argv = {KM5_EXE};
  p.argv.insert(p.argv.end(), args.begin(), args.end());
  p.out = "out";
  p.err = "err";
  Outcome r;
  r.status = testing_support::run_program(p);
  r.out = testing_support::read_file("out");
  r.err = testing_support::read_file("err");
  return r;
}

std::string joined(const std::vector<std::string>& args) {
  std::string s = "km5";
  for (const auto& a : args) s += " " + a;
  return s;
}

TEST(Km5Usage, EveryUsageErrorSaysWhyBeforeTheUsage) {
  testing_support::TempDir dir;
  std::filesystem::copy_file(KM5_EXE, "prog");
  const std::vector<std::vector<std::string>> cases{
      {},
      {"nosuch"},
      {"help", "nosuch"},
      {"help", "show", "brand"},
      {"show"},
      {"show", "prog", "--bogus"},
      {"show", "prog", "--format"},
      {"show", "prog", "--format", "xml"},
      {"query", "--bogus"},
      {"query", "a", "b"},
      {"brand"},
      {"brand", "prog", "F"},
      {"check", "--bogus"},
      {"diff"},
      {"diff", "prog"},
      {"diff", "prog", "prog", "prog"},
      {"diff", "prog", "prog", "--bogus"},
  };
  for (const auto& args : cases) {
    Outcome r = km5(args);
    EXPECT_EQ(r.status, 64) << joined(args) << "\n" << r.err;
    std::size_t end = r.err.find('\n');
    ASSERT_NE(end, std::string::npos) << joined(args);
    const std::string why = r.err.substr(0, end);
    EXPECT_EQ(why.rfind("km5: ", 0), 0u) << joined(args) << ": " << r.err;
    EXPECT_NE(why.back(), ':') << joined(args) << ": " << r.err;
    EXPECT_EQ(r.err.compare(end + 1, 7, "usage: "), 0) << joined(args) << ": " << r.err;
    EXPECT_EQ(r.out, "") << joined(args);
  }
}

TEST(Km5Usage, HelpCommandIsTheCommandsOwnHelp) {
  testing_support::TempDir dir;
  for (const char* command : {"query", "show", "brand", "check", "diff"}) {
    Outcome help = km5({"help", command}), own = km5({command, "--help"});
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_EQ(help.out, own.out) << command;
    EXPECT_EQ(help.out.rfind(std::string("usage: km5 ") + command, 0), 0u) << help.out;
  }
  Outcome general = km5({"help"});
  EXPECT_EQ(general.status, 0);
  EXPECT_NE(general.out.find("km5 help COMMAND"), std::string::npos) << general.out;
}

}  // namespace
