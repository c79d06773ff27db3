// km5 with a standard output that cannot be written: a full disk, a closed stream, a reader that
// went away (with SIGPIPE ignored by the caller or not). Every command must say so on one km5:
// line and fail, never report success or die silently; only a reader that went away, which
// wanted no more, ends it quietly.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "settings/slots.h"
#include "support/fixtures.h"
#include "support/km5.h"

namespace {

namespace fs = std::filesystem;

using Output = testing_support::Program::Output;

using Outcome = testing_support::Captured;

// Runs km5 with its standard output as given (into "out" for a file) and its errors into "err".
Outcome km5(const std::vector<std::string>& args, Output output, bool sigpipe_ignored = false) {
  testing_support::Program p = testing_support::km5_program(args);
  p.output = output;
  p.sigpipe_ignored = sigpipe_ignored;
  fs::remove("out");
  return testing_support::captured(p);
}

TEST(Km5Output, OutputThatCannotBeWrittenFailsEveryCommand) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "prog");
  const std::vector<std::vector<std::string>> commands{
      {"query"},           {"query", "prog", "--explain"}, {"show", "prog"},
      {"show", "prog", "--json"}, {"brand", "prog", "F=40"},  {"--help"},
      {"brand", "--help"},        {"--version"},
  };
  struct Broken {
    Output output;
    bool sigpipe_ignored;
    const char* what;
    const char* says;
  } broken[] = {
      {Output::kFullDisk, false, "full disk", "No space left on device"},
      {Output::kClosed, false, "closed", "it is closed"},
  };
  for (const auto& args : commands) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    Outcome fine = km5(args, Output::kFile);
    ASSERT_EQ(fine.status, 0) << shown << fine.err;
    ASSERT_FALSE(fine.out.empty()) << shown;
    for (const auto& b : broken) {
      Outcome r = km5(args, b.output, b.sigpipe_ignored);
      EXPECT_EQ(r.status, 74) << shown << b.what << ": " << r.err;
      EXPECT_EQ(r.err, std::string("km5: cannot write to standard output: ") + b.says + "\n")
          << shown << b.what;
    }
    // A reader that went away wanted no more: km5 ends quietly with the status of its work,
    // whether SIGPIPE came ignored or not.
    for (bool ignored : {false, true}) {
      Outcome r = km5(args, Output::kPipeWithoutReader, ignored);
      EXPECT_EQ(r.status, 0) << shown << "SIGPIPE ignored: " << ignored << ": " << r.err;
      EXPECT_EQ(r.err, "") << shown;
    }
  }
}

// Status 1 is an answer the output carried (diff: they differ; check: an entry passed over): lost
// with the output, it becomes 74, while a failure keeps its own status.
TEST(Km5Output, AnAnswerLostWithTheOutputIsNoAnswer) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "prog");
  fs::copy_file(KM5_EXE, "other");
  ASSERT_EQ(km5({"brand", "other", "F=40"}, Output::kFile).status, 0);
  const std::vector<std::vector<std::string>> answers{{"diff", "prog", "other"},
                                                      {"check", "prog", "--", "//F:ABC"}};
  for (const auto& args : answers) {
    ASSERT_EQ(km5(args, Output::kFile).status, 1) << args[0];
    EXPECT_EQ(km5(args, Output::kFullDisk).status, 74) << args[0];
    EXPECT_EQ(km5(args, Output::kClosed).status, 74) << args[0];
  }
  EXPECT_EQ(km5({"diff", "prog", "missing"}, Output::kFullDisk).status, 2);
}

// The brand behind a lost report is done, and the failure of a command still shows.
TEST(Km5Output, ReaderThatWentAwayKeepsTheWorkAndTheFailure) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "prog");
  EXPECT_EQ(km5({"brand", "prog", "F=33"}, Output::kPipeWithoutReader).status, 0);
  EXPECT_NE(km5({"show", "prog"}, Output::kFile).out.find("\"33\""), std::string::npos);
  Outcome missing = km5({"show", "missing"}, Output::kPipeWithoutReader);
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("km5: "), std::string::npos);
}

// A brand whose report cannot be printed has still branded the file: the status says that the
// output was lost, not that the brand was.
TEST(Km5Output, BrandWithClosedOutputStillBrands) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "prog");
  Outcome r = km5({"brand", "prog", "SWAPPATH=c:\\swap"}, Output::kClosed);
  EXPECT_EQ(r.status, 74) << r.err;
  Outcome show = km5({"show", "prog"}, Output::kFile);
  EXPECT_NE(show.out.find("\"C:\\SWAP\""), std::string::npos) << show.out;
  // Nothing that km5 printed went into the executable it had open: outside the block, the file
  // is km5 as built.
  std::string branded = testing_support::read_file("prog"), built = testing_support::read_file(KM5_EXE);
  ASSERT_EQ(branded.size(), built.size());
  std::size_t block = built.find(std::string("KM5REF") + "DATA 5.2");
  ASSERT_NE(block, std::string::npos);
  branded.replace(block, km5::kBlockSize, km5::kBlockSize, '\0');
  built.replace(block, km5::kBlockSize, km5::kBlockSize, '\0');
  EXPECT_TRUE(branded == built);
}

// Writes that failed once (a pipe left full, for a moment, by a reader that does not wait) are
// output lost, though the pipe takes the last ones: the command fails as for a full disk.
TEST(Km5Output, WriteFailedOnceFailsTheCommand) {
  testing_support::TempDir dir;
  fs::copy_file(KM5_EXE, "prog");
  {
    std::ofstream list("list");
    for (int i = 0; i < 10000; ++i) list << "prog\n";
  }
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ASSERT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);  // writes to a full pipe fail at once
  const std::string km5 = KM5_EXE;
  const pid_t pid = ::fork();
  if (pid == 0) {
    int err = ::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || ::dup2(ends[1], 1) < 0 || ::dup2(err, 2) < 0) ::_exit(120);
    ::execl(km5.c_str(), km5.c_str(), "show", "--files-from", "list", static_cast<char*>(nullptr));
    ::_exit(121);
  }
  ::close(ends[1]);
  // Until the pipe is too full for another block, and a little longer: a write has failed.
  const int capacity = ::fcntl(ends[0], F_GETPIPE_SZ);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int held = 0; held < capacity - 4096 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(::ioctl(ends[0], FIONREAD, &held), 0);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  char buffer[65536];
  while (::read(ends[0], buffer, sizeof buffer) > 0) {
  }
  ::close(ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 74);
  const std::string err = testing_support::read_file("err");
  EXPECT_EQ(err.rfind("km5: cannot write to standard output: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

}  // namespace
