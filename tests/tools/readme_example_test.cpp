// The README's km5 check example, run as written in the folder the repository ships for it: the
// same output, line for line, and the same exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/fixtures.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;

// The README text itself supplies the command, the expected output and the expected status, so an
// edit there changes what is tested. The command runs under bash in a temporary directory that
// holds copies of the example's files.
TEST(ReadmeExample, CheckRunsAsWrittenInExamplesCheck) {
  const std::string readme = testing_support::read_file(fs::path(KALIMOR_SOURCE_DIR) / "README.md");
  const std::string prompt = "$ USER=clerk DIREVA=";
  std::size_t at = readme.find(prompt);
  ASSERT_NE(at, std::string::npos) << "the example is gone from README.md";
  std::size_t command_end = readme.find('\n', at);
  std::size_t echo = readme.find("$ echo $?\n", command_end);
  std::size_t fence = readme.find("```", echo);
  // One check covers the searches above, since a find that starts from npos gives npos again.
  ASSERT_NE(fence, std::string::npos);
  const std::string command = readme.substr(at + 2, command_end - at - 2);
  const std::string output = readme.substr(command_end + 1, echo - command_end - 1);
  // The marker "$ echo $?\n" is 10 characters long; the status keeps its line end, as echo prints
  // it.
  const std::string status = readme.substr(echo + 10, fence - echo - 10);

  testing_support::TempDir dir;
  for (const auto& e : fs::directory_iterator(fs::path(KALIMOR_SOURCE_DIR) / "examples/check"))
    fs::copy_file(e.path(), dir.path() / e.path().filename());
  testing_support::Program p;
  // The added echo makes bash exit with 0 whatever km5 returned, and puts km5's status after its
  // output.
  p.argv = {"/bin/bash", "-c", command + "; echo $?"};
  p.inherit_env = false;
  p.env_extra = {"PATH=" + fs::path(KM5_EXE).parent_path().string() + ":/usr/bin:/bin"};
  p.out = "out";
  p.err = "err";
  ASSERT_EQ(testing_support::run_program(p), 0) << testing_support::read_file("err");
  EXPECT_EQ(testing_support::read_file("out"), output + status) << command;
  EXPECT_EQ(testing_support::read_file("err"), "");
}

}  // namespace
