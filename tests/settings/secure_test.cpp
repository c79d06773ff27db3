// A program in secure-execution mode (set-id or with capabilities): the caller's variables and
// arguments set no slot and name no file, the user id chooses no user log entry, and only files
// named from the root are read; each case run plain too, where the same source does apply.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/env.h"
#include "host/text.h"
#include "settings/query.h"
#include "settings/refblock.h"
#include "support/fixtures.h"

namespace {

using testing_support::dos_lines;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Runs each row of a table twice, in secure-execution mode and plain, and compares the value of
// one keyword with the row's two expected strings. The fixture first fills a temporary directory,
// which is also the current one, with settings files and user logs. A run then sets the mode and
// the variables, starts the library afresh with the row's arguments, stores the branded names and
// only then asks for the value.
struct Case {
  const char* what;
  std::string cfgfile, logfile;  // branded names; "" leaves the slot as shipped
  std::optional<std::string> direva, user;
  std::vector<std::string> args;
  std::string keyword, secure, plain;
};

class Secure : public ::testing::Test {
 protected:
  void SetUp() override {
    // The longest file name used below adds 12 characters, "/default.cfg", so a root of 20 just
    // fills the 32 of a cell.
    ASSERT_LE(root_.size(), 20u) << "names must fit the 32 characters of a path cell";
    // Each settings file holds a value of its own, so the result tells which one was read: F is 11
    // from own.cfg and 12 from REL.CFG.
    dir_.write("own.cfg", dos_lines({"F=11"}));
    dir_.write("REL.CFG", dos_lines({"F=12"}));
    dir_.write("var.cfg", dos_lines({"E=9"}));
    dir_.write("nobody.cfg", dos_lines({"DYNF=5"}));
    dir_.write("default.cfg", dos_lines({"X=7"}));
    const std::string log = dos_lines({"NOBODY=" + root_ + "/nobody.cfg", "DEFAULT=" + root_ + "/default.cfg"});
    dir_.write("user.log", log);
    dir_.write("USER.LOG", log);
  }

  std::string run(const Case& c, bool secure) {
    host::ScopedSecureExecution mode(secure);
    ScopedEnv direva("DIREVA", c.direva), user("USER", c.user);
    std::vector<std::string> args{"prog"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing_support::fresh_start(args);
    // The names go in after the fresh start, which puts the process back as at program start, and
    // before value_of, whose answer depends on them.
    for (auto [slot, name] : {std::pair{km5::CFGFILE, c.cfgfile}, {km5::LOGFILE, c.logfile}}) {
      if (name.empty()) continue;
      km5::set_flag(slot);
      km5::store_text(slot, name.c_str(), name.size());
    }
    return km5::value_of(host::Item::text(c.keyword));
  }

  TempDir dir_;
  // Must stay below dir_: members are initialised in the order of their declaration, and this one
  // reads the directory's path.
  const std::string root_ = dir_.path().string();
};

TEST_F(Secure, OnlyTheBlockAndTheFilesItNamesFromTheRootDecide) {
  // A path held in CFGFILE is expected back in upper case, so up stands in the results and r in
  // the names handed in.
  const std::string r = root_, up = host::ascii_upper(root_);
  const Case cases[] = {
      {"the variable sets nothing", "", "", "F:40", std::nullopt, {}, "F", "NULL", "40"},
      {"an argument sets nothing", "", "", std::nullopt, std::nullopt, {"//F:30"}, "F", "NULL", "30"},
      {"the variable's file is not read", "", "", "CFGFILE:" + r + "/var.cfg", std::nullopt, {}, "E",
       "NULL", "9"},
      {"an argument's file is not read", "", "", std::nullopt, std::nullopt,
       {"//CFGFILE:" + r + "/var.cfg"}, "E", "NULL", "9"},
      {"nor named in CFGFILE", "", "", std::nullopt, std::nullopt, {"//CFGFILE:" + r + "/var.cfg"},
       "CFGFILE", "NULL", up + "/VAR.CFG"},
      {"the branded file from the root is read", r + "/own.cfg", "", std::nullopt, std::nullopt, {},
       "F", "11", "11"},
      {"a branded name in the current directory is not", "REL.CFG", "", std::nullopt, std::nullopt,
       {}, "F", "NULL", "12"},
      {"the user id chooses no entry", "", r + "/user.log", std::nullopt, "nobody", {}, "DYNF", "NULL",
       "5"},
      {"the DEFAULT entry applies instead", "", r + "/user.log", std::nullopt, "nobody", {}, "X", "7",
       "NULL"},
      {"and CFGFILE names its file", "", r + "/user.log", std::nullopt, "nobody", {}, "CFGFILE",
       up + "/DEFAULT.CFG", up + "/NOBODY.CFG"},
      {"a user log in the current directory is not read", "", "USER.LOG", std::nullopt, std::nullopt,
       {}, "X", "NULL", "7"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c, true), c.secure) << c.what << " (secure)";
    EXPECT_EQ(run(c, false), c.plain) << c.what << " (plain)";
  }
}

}  // namespace
