// km5 show --json and km5 query --json: valid JSON for any bytes. UTF-8 text stands as it is,
// other bytes only in hex, control bytes JSON-escaped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kalimor/settings.h"
#include "support/fixtures.h"
#include "support/process.h"

namespace {

// Runs program with these arguments (words[0] standing for it) and exactly this environment,
// standard output to the file "out"; its exit status.
int run(const char* program, std::vector<std::string> words, std::vector<std::string> env) {
  testing_support::Program p;
  p.argv = std::move(words);
  p.argv[0] = program;
  p.env_extra = std::move(env);
  p.inherit_env = false;
  p.out = "out";
  return testing_support::run_program(p);
}

std::string out_text() {
  return testing_support::read_file("out");
}

// Whether the file "json" holds valid JSON, by Python's parser.
bool valid_json(const std::string& text) {
  std::ofstream("json", std::ios::binary) << text;
  return run("/usr/bin/python3", {"python3", "-m", "json.tool", "json"}, {"PATH=/usr/bin:/bin"}) == 0;
}

TEST(Km5Json, ShowKeepsUtf8AndGivesOtherBytesInHex) {
  testing_support::TempDir dir;
  std::filesystem::copy_file(KM5_EXE, "prog");
  const kalimor::Pair pairs[] = {{"SWAPPATH", "c:\\caf\xC3\xA9"},     // UTF-8: é
                                 {"TEMPPATH", "\xE9t\xE9"},           // Latin-1 é: not UTF-8
                                 {"USERID", "a\"\\\x01"}};            // quote, backslash, control
  ASSERT_TRUE(kalimor::brand("prog", pairs, "DIREVA"));
  ASSERT_EQ(run(KM5_EXE, {"km5", "show", "prog", "--json"}, {}), 0);
  std::string out = out_text();
  EXPECT_TRUE(valid_json(out)) << out;
  EXPECT_NE(out.find("\"value\": \"C:\\\\CAF\xC3\xA9\"}"), std::string::npos) << out;
  EXPECT_NE(out.find("\"value\": null, \"value_hex\": \"E954E9\"}"), std::string::npos) << out;
  EXPECT_NE(out.find("\"value\": \"A\\\"\\\\\\u0001\"}"), std::string::npos) << out;
  EXPECT_NE(out.find("{\"file\": \"prog\", "), std::string::npos) << out;

  std::filesystem::copy_file("prog", "prog\xFF");
  ASSERT_EQ(run(KM5_EXE, {"km5", "show", "prog\xFF", "--json"}, {}), 0);
  out = out_text();
  EXPECT_TRUE(valid_json(out)) << out;
  EXPECT_NE(out.find("{\"file\": null, \"file_hex\": \"70726F67FF\", "), std::string::npos) << out;
}

TEST(Km5Json, QueryAddsTheSourceToTheSameSlotObjects) {
  testing_support::TempDir dir;
  dir.write("\xE9.CFG", testing_support::dos_lines({"F=12"}));
  ASSERT_EQ(run(KM5_EXE, {"km5", "query", "--json", "--", "//CFGFILE:\xE9.CFG"},
                {"DIREVA=SWAPPATH:caf\xC3\xA9;TEMPPATH:\xE9"}), 0);
  std::string out = out_text();
  EXPECT_TRUE(valid_json(out)) << out;
  const char* expected[] = {
      "{\"number\": 4, \"name\": \"NOIDLE\", \"kind\": 2, \"kind_name\": \"switch\", \"flag\": false, "
      "\"value\": \"OFF\", \"source\": \"branded\"}",
      "{\"number\": 14, \"name\": \"F\", \"kind\": 3, \"kind_name\": \"number\", \"flag\": true, "
      "\"value\": \"12\", \"source\": null, \"source_hex\": \"6366673AE92E4346473A31\"}",
      "\"value\": \"CAF\xC3\xA9\", \"source\": \"env:DIREVA\"}",
      "\"value\": null, \"value_hex\": \"E9\", \"source\": \"env:DIREVA\"}",
      "{\"number\": 16, \"name\": \"DYNF\", \"kind\": 3, \"kind_name\": \"number\", \"flag\": false, "
      "\"value\": null, \"source\": \"branded\"}",
      "\"host\": {\"F\": \"12\", ",
  };
  for (const char* piece : expected) EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
}

}  // namespace
