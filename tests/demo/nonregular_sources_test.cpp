// Files that are not regular as every kind of settings source, through the real programs:
// km5 query and direva.exe run headless pass a FIFO, a device, a socket or a directory over at
// once, as a missing file, and the rest of the resolution goes on. A hang ends in `timeout`
// and fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/fixtures.h"
#include "support/nonregular_files.h"
#include "support/terminal.h"

namespace {

namespace fs = std::filesystem;
using testing_support::run_command;
using testing_support::NonRegular;

const std::string kDireva = DIREVA_PATH;
const std::string kKm5 = KM5_PATH;

// How the special file is reached: the name it is made under, and what names it.
struct Source {
  const char* what;
  const char* file;   // the name that is made the special file
  const char* env;    // variables of the run
  const char* args;   // "//" arguments
  const char* brand;  // a value branded into the copy of direva.exe, or ""
  const char* log;    // USER.LOG's contents, or null for none
};
const Source kSources[] = {
    {"configuration file, branded CFGFILE", "SPECIAL.CFG", "", "", "CFGFILE=SPECIAL.CFG", nullptr},
    {"configuration file, //CFGFILE:", "SPECIAL.CFG", "", "//CFGFILE:special.cfg", "", nullptr},
    {"configuration file, CFGFILE in DIREVA", "SPECIAL.CFG", "DIREVA='CFGFILE:SPECIAL.CFG;F:33'",
     "", "", nullptr},
    {"configuration file chosen by the user log", "SPECIAL.CFG", "USER=clerk", "", "",
     "CLERK=SPECIAL.CFG\r\n"},
    {"user log", "USER.LOG", "USER=clerk", "", "", nullptr},
};

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SpecialSources : public ::testing::Test {
 protected:
  // Runs a command in the folder with a time limit; its output and status.
  std::string run(const std::string& env, const std::string& command) {
    return run_command("cd " + fs::current_path().string() +
                       " && env -u DIREVA -u CLIPPER -u USER " + env +
                       " DIREVA=${DIREVA:-F:33} timeout 10 " + command + " 2>&1; echo status=$?");
  }
  testing_support::TempDir dir;
};

TEST_F(SpecialSources, EveryKindAsEverySourceIsPassedOver) {
  for (const Source& src : kSources) {
    for (NonRegular kind : testing_support::kNonRegulars) {
      const std::string what = std::string(src.what) + ", " + describe(kind);
      fs::remove_all(dir.path() / "run");
      fs::create_directory(dir.path() / "run");
      fs::current_path(dir.path() / "run");
      ASSERT_TRUE(testing_support::make_nonregular(kind, src.file)) << what;
      if (src.log) dir.write("run/USER.LOG", src.log);
      fs::copy_file(kDireva, "direva.exe");
      if (*src.brand) {
        std::string out = run_command(kKm5 + " brand direva.exe " + src.brand + " 2>&1");
        ASSERT_NE(out.find("CFGFILE"), std::string::npos) << out;
      }
      std::string env = std::string("KALIMOR_SCREEN=headless KALIMOR_KEYS='<Esc>' ") +
                        "KALIMOR_SCREEN_DUMP=screen.txt " + src.env;
      std::string query = run(env, kKm5 + " query direva.exe -- " + src.args);
      EXPECT_NE(query.find("14\tF\t33\n"), std::string::npos) << what << "\n" << query;
      EXPECT_NE(query.find("23\tCFGFILE\tNULL\n"), std::string::npos) << what << "\n" << query;
      EXPECT_NE(query.find("status=0"), std::string::npos) << what << "\n" << query;

      std::string program = run(env, "./direva.exe " + std::string(src.args));
      EXPECT_EQ(program, "status=0\n") << what;
      std::string screen = read("screen.txt");
      EXPECT_NE(screen.find("F: 33 "), std::string::npos) << what << "\n" << screen;
      EXPECT_NE(screen.find("CFGFILE: NULL "), std::string::npos) << what << "\n" << screen;
      fs::current_path(dir.path());
    }
  }
  // Devices named by their paths, matched without case as DOS names are.
  fs::copy_file(kDireva, "direva.exe");
  for (const char* args : {"//CFGFILE:/dev/zero", "//CFGFILE:/DEV/NULL"}) {
    std::string query =
        run("DIREVA='CFGFILE:/dev/tty;F:33'", kKm5 + " query direva.exe -- " + args);
    EXPECT_NE(query.find("14\tF\t33\n"), std::string::npos) << args << "\n" << query;
    EXPECT_NE(query.find("23\tCFGFILE\tNULL\n"), std::string::npos) << args << "\n" << query;
    EXPECT_NE(query.find("status=0"), std::string::npos) << args << "\n" << query;
  }
}

}  // namespace
