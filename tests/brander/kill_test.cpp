// A branding process killed at random moments leaves the old file or the new one, never a mix,
// and perhaps its journal, which the next command (here km5 show) finishes and removes; the next
// successful brand removes any copies that killed runs left beside the file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <random>
#include <thread>

#include "host/file/journal.h"
#include "support.h"
#include "support/fixtures.h"

namespace {

using namespace brander_test;
using Clock = std::chrono::steady_clock;

pid_t start_km5(const char* command) {
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    if (std::string(command) == "brand") {
      ::execl(KM5_EXE, "km5", "brand", "prog", "F=40", "SERIAL=KILLED", static_cast<char*>(nullptr));
    } else {
      ::execl(KM5_EXE, "km5", command, "prog", static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  return pid;
}

pid_t start_brand() { return start_km5("brand"); }

int wait_for(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(Kill, FileIsAlwaysOldOrNewAndLeftoversAreRemovedLater) {
  testing_support::TempDir dir;
  const Bytes old_file = read_bytes(KM5_EXE);
  write_bytes("prog", old_file);
  ::chmod("prog", 0755);

  auto t0 = Clock::now();
  int status = wait_for(start_brand());
  auto clean_run = Clock::now() - t0;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const Bytes new_file = read_bytes("prog");
  ASSERT_FALSE(same_bytes(new_file, old_file));

  std::mt19937 random(12345);
  auto span_us = std::chrono::duration_cast<std::chrono::microseconds>(clean_run).count() * 3 / 2;
  std::uniform_int_distribution<long> delay(0, span_us > 0 ? span_us : 1000);
  const std::string journal = "." + std::string("prog") + ".km5journal";
  int old_seen = 0, new_seen = 0, journals = 0;
  for (int i = 0; i < 200; ++i) {
    write_bytes("prog", old_file);
    pid_t pid = start_brand();
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    ::kill(pid, SIGKILL);
    wait_for(pid);
    Bytes now = read_bytes("prog");
    if (now == old_file) {
      ++old_seen;
    } else {
      ASSERT_TRUE(same_bytes(now, new_file)) << "a mix after a kill in round " << i;
      ++new_seen;
    }
    if (!std::filesystem::exists(journal)) continue;
    // A whole journal is flushed before the file is touched, and the next command finishes its
    // write; one cut off while being written describes nothing and is removed.
    ++journals;
    Bytes left = read_bytes(journal);
    bool whole = host::decode_journal(std::string(left.begin(), left.end())).has_value();
    status = wait_for(start_km5("show"));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << i;
    EXPECT_FALSE(std::filesystem::exists(journal)) << "round " << i;
    EXPECT_TRUE(same_bytes(read_bytes("prog"), whole ? new_file : now))
        << "the journal left in round " << i;
  }
  std::size_t leftovers = dir_entries(".").size() - 1;
  std::printf("clean run %lld us; after kills: %d old, %d new, %d journals finished by km5 show; "
              "%zu files left beside\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(clean_run).count()),
              old_seen, new_seen, journals, leftovers);
  EXPECT_GT(old_seen, 0);

  write_bytes("prog", old_file);
  status = wait_for(start_brand());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(same_bytes(read_bytes("prog"), new_file));
  EXPECT_EQ(dir_entries("."), std::vector<std::string>{"prog"}) << "leftovers of killed runs";
}

}  // namespace
