// What the next brand, show or query does with a journal that a killed or powered-off brand left
// beside its file: finishes a write that fits the file, removes a torn journal or one whose write
// is done, and never applies one that describes another file or other bytes. Also the lock: a
// brand waits for it within a bound, and locks the file the name leads to after a replacement.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "brander/brand.h"
#include "host/file/filelock.h"
#include "host/file/journal.h"
#include "support.h"
#include "support/fixtures.h"

namespace {

using namespace brander_test;
namespace fs = std::filesystem;

class Journal : public ::testing::Test {
 public:  // the cases below prepare their files through these
  void SetUp() override {
    original_ = read_bytes(KM5_EXE);
    write_bytes("prog", original_);
    ::chmod("prog", 0755);
    ASSERT_EQ(brand("prog", {{"F", "40"}, {"SERIAL", "S1"}}), 0);
    branded_ = read_bytes("prog");
    write_bytes("prog", original_);
    auto first = std::mismatch(original_.begin(), original_.end(), branded_.begin()).first;
    auto last = std::mismatch(original_.rbegin(), original_.rend(), branded_.rbegin()).first;
    from_ = static_cast<std::size_t>(first - original_.begin());
    to_ = original_.size() - static_cast<std::size_t>(last - original_.rbegin());
    ASSERT_LT(from_, to_);
  }

  // The journal a brand from original_ to branded_ writes, for the file as it is now.
  host::JournalRecord record() const {
    host::JournalRecord r;
    r.file = file_identity("prog");
    r.mode = 0755;
    r.offset = from_;
    r.old_bytes.assign(original_.begin() + from_, original_.begin() + to_);
    r.new_bytes.assign(branded_.begin() + from_, branded_.begin() + to_);
    return r;
  }
  std::string journal() const { return host::journal_path(fs::absolute("prog").string()); }
  void plant(const std::string& bytes) const {
    std::ofstream(journal(), std::ios::binary) << bytes;
  }
  // original_ with the first n changed bytes already new, as a write cut off by a power loss.
  Bytes partly_written(std::size_t n) const {
    Bytes b = original_;
    std::copy(branded_.begin() + from_, branded_.begin() + from_ + n, b.begin() + from_);
    return b;
  }

  testing_support::TempDir dir_;
  Bytes original_, branded_;
  std::size_t from_ = 0, to_ = 0;
};

int show_prog() {
  km5brand::StoredBlock block;
  return km5brand::read_stored("prog", block).value();
}

// A journal as a killed or powered-off brand leaves it, and what the next command makes of it.
struct Case {
  const char* what;
  std::function<void(Journal&)> prepare;  // writes the file and plants the journal
  Bytes Journal::*expected;               // the file afterwards; nullptr: as prepared
  bool journal_left;
};

std::vector<Case> journal_cases() {
  return {
      {"killed after the journal, before the write",
       [](Journal& t) { t.plant(host::encode_journal(t.record())); }, &Journal::branded_, false},
      {"power lost in the middle of the write",
       [](Journal& t) {
         write_bytes("prog", t.partly_written((t.to_ - t.from_) / 2));
         t.plant(host::encode_journal(t.record()));
       },
       &Journal::branded_, false},
      {"killed after the write, before the journal was removed",
       [](Journal& t) {
         write_bytes("prog", t.branded_);
         t.plant(host::encode_journal(t.record()));
       },
       &Journal::branded_, false},
      {"journal cut short while being written",
       [](Journal& t) {
         std::string j = host::encode_journal(t.record());
         t.plant(j.substr(0, j.size() - 20));
       },
       &Journal::original_, false},
      {"journal with a byte gone wrong",
       [](Journal& t) {
         std::string j = host::encode_journal(t.record());
         j[j.size() / 2] ^= 0x10;
         t.plant(j);
       },
       &Journal::original_, false},
      {"journal of another file (a directory copied with it)",
       [](Journal& t) {
         host::JournalRecord r = t.record();
         r.file.ino += 1;
         t.plant(host::encode_journal(r));
       },
       &Journal::original_, true},
      {"journal that others may write into",
       [](Journal& t) {
         t.plant(host::encode_journal(t.record()));
         ::chmod(t.journal().c_str(), 0666);
       },
       &Journal::original_, true},
      {"bytes changed by somebody else since",
       [](Journal& t) {
         Bytes b = t.original_;
         std::uint8_t other = static_cast<std::uint8_t>(t.original_[t.from_] + 1);
         if (other == t.branded_[t.from_]) ++other;
         b[t.from_] = other;
         write_bytes("prog", b);
         t.plant(host::encode_journal(t.record()));
       },
       nullptr, true},
      {"file since replaced by a finished copy",
       [](Journal& t) {
         t.plant(host::encode_journal(t.record()));
         write_bytes("copy", t.branded_);
         fs::rename("copy", "prog");
       },
       &Journal::branded_, false},
  };
}

TEST_F(Journal, NextCommandFinishesRemovesOrLeavesAlone) {
  enum Action { kShow, kBrandAgain };
  for (Action action : {kShow, kBrandAgain}) {
    for (const Case& c : journal_cases()) {
      std::string what = std::string(c.what) + (action == kShow ? " (show)" : " (brand)");
      write_bytes("prog", original_);
      c.prepare(*this);
      Bytes before = read_bytes("prog");
      Bytes expected = c.expected ? this->*c.expected : before;
      km5brand::Result branded;
      int rc = action == kShow ? show_prog()
                               : (branded = brand_result("prog", {{"F", "40"}, {"SERIAL", "S1"}})).value();
      if (action == kBrandAgain && c.journal_left) {
        EXPECT_EQ(rc, -2) << what << ": a brand may not write past a journal in the way";
        EXPECT_NE(branded.cause.find("left alone"), std::string::npos) << what;
      } else {
        EXPECT_EQ(rc, 0) << what;
        if (action == kBrandAgain) expected = branded_;
      }
      EXPECT_TRUE(same_bytes(read_bytes("prog"), expected)) << what;
      EXPECT_EQ(fs::exists(journal()), c.journal_left) << what;
      fs::remove(journal());
    }
  }
}

// In a directory that others may write into, anybody can put a journal beside the file.
TEST_F(Journal, JournalOfAnotherUserIsNeverApplied) {
  plant(host::encode_journal(record()));
  if (::geteuid() != 0 || ::chown(journal().c_str(), 65534, 65534) != 0) {
    GTEST_SKIP() << "needs root to give the journal to another user";
  }
  EXPECT_EQ(show_prog(), 0);
  EXPECT_TRUE(same_bytes(read_bytes("prog"), original_));
  EXPECT_EQ(brand_result("prog", {{"F", "40"}}).value(), -2);
  EXPECT_TRUE(fs::exists(journal()));
}

TEST_F(Journal, FinishingKeepsTheTimesTheKilledBrandWasToKeep) {
  host::JournalRecord r = record();
  r.keep_times = true;
  r.mtime = {1000000000, 123456789};
  r.atime = r.mtime;
  plant(host::encode_journal(r));
  ASSERT_EQ(show_prog(), 0);
  struct stat st;
  ::stat("prog", &st);
  EXPECT_TRUE(same_bytes(read_bytes("prog"), branded_));
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
}

// A read-only view of the directory: a reader there cannot finish the journal, and still reads
// the block the journal will leave.
TEST_F(Journal, ReaderThatCannotWriteSeesTheFinishedBlock) {
  fs::create_directory("ro");
  if (::geteuid() != 0 || ::mount(".", "ro", nullptr, MS_BIND, nullptr) != 0) {
    GTEST_SKIP() << "needs root for a read-only bind mount";
  }
  bool ro = ::mount(nullptr, "ro", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
  plant(host::encode_journal(record()));
  km5brand::StoredBlock seen, expected;
  int rc = ro ? km5brand::read_stored("ro/prog", seen).value() : -99;
  km5brand::Result branded = ro ? brand_result("ro/prog", {{"X", "1"}}) : km5brand::Result{};
  int brand_rc = ro ? branded.value() : -99;
  std::string cause = branded.cause;
  ::umount2("ro", MNT_DETACH);
  ASSERT_TRUE(ro) << "remounting read-only failed";
  EXPECT_EQ(rc, 0);
  EXPECT_TRUE(same_bytes(read_bytes("prog"), original_)) << "nothing could be written";
  EXPECT_TRUE(fs::exists(journal()));
  write_bytes("other", branded_);
  ASSERT_EQ(km5brand::read_stored("other", expected).value(), 0);
  EXPECT_EQ(seen.bytes, expected.bytes) << "the reader sees the block as the journal leaves it";
  EXPECT_EQ(brand_rc, -2);
  EXPECT_NE(cause.find("read-only file system"), std::string::npos) << cause;
  EXPECT_EQ(cause.find("chmod"), std::string::npos) << cause;
}

class Lock : public Journal {
 protected:
  void SetUp() override {
    Journal::SetUp();
    previous_ = host::lock_wait();
    host::set_lock_wait(std::chrono::milliseconds(300));
  }
  void TearDown() override { host::set_lock_wait(previous_); }
  std::chrono::milliseconds previous_{};
};

// Another open file description of the same file: flock locks conflict between them even
// within one process, as between two processes.
int lock_prog(int how) {
  int fd = ::open("prog", O_RDONLY | O_CLOEXEC);
  if (fd >= 0 && ::flock(fd, how | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST_F(Lock, HeldLockFailsBrandAndShowInTimeUnchanged) {
  for (int how : {LOCK_EX, LOCK_SH}) {
    int fd = lock_prog(how);
    ASSERT_GE(fd, 0);
    auto t0 = std::chrono::steady_clock::now();
    km5brand::Result r = brand_result("prog", {{"F", "40"}});
    EXPECT_EQ(r.value(), -2);
    EXPECT_NE(r.cause.find("held its lock"), std::string::npos) << r.cause;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_EQ(show_prog(), how == LOCK_SH ? 0 : -2) << "readers share the lock";
    EXPECT_TRUE(same_bytes(read_bytes("prog"), original_));
    EXPECT_EQ(dir_entries("."), std::vector<std::string>{"prog"});
    ::close(fd);
  }
}

TEST_F(Lock, BrandWaitsThenBrandsWhereTheNameLeads) {
  host::set_lock_wait(std::chrono::milliseconds(3000));
  // The replacement a brand by copy would make: the same program with X branded.
  write_bytes("next", original_);
  ASSERT_EQ(brand("next", {{"X", "5"}}), 0);
  write_bytes("expected", read_bytes("next"));
  ASSERT_EQ(brand("expected", {{"F", "40"}, {"SERIAL", "S1"}}), 0);

  int fd = lock_prog(LOCK_EX);
  ASSERT_GE(fd, 0);
  std::thread holder([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    fs::rename("next", "prog");
    ::close(fd);
  });
  km5brand::Result r = brand_result("prog", {{"F", "40"}, {"SERIAL", "S1"}});
  holder.join();
  EXPECT_EQ(r.value(), 0) << r.cause;
  EXPECT_TRUE(same_bytes(read_bytes("prog"), read_bytes("expected")))
      << "the change of the replacement is kept";
}

// A reader waits for the lock as a brand does, and must read what the name leads to once it has
// it: a copy renamed over the name meanwhile is the file that km5 show prints.
TEST_F(Lock, ShowAfterTheLockPrintsTheRenamedFile) {
  write_bytes("next", original_);
  ASSERT_EQ(brand("next", {{"F", "77"}}), 0);
  int fd = lock_prog(LOCK_EX);
  ASSERT_GE(fd, 0);
  pid_t show = start({KM5_EXE, "show", "prog"}, "shown.txt");
  ASSERT_GT(show, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  fs::rename("next", "prog");
  ::close(fd);
  EXPECT_EQ(exit_status(show), 0);
  const Bytes shown = read_bytes("shown.txt");
  const std::string text(shown.begin(), shown.end());
  EXPECT_NE(text.find("\"77\""), std::string::npos) << text;
}

}  // namespace
