// A simulated power loss: brands run one after another on a file in an ext4 file system mounted
// from an image, and the image is copied at random moments, which keeps only what had reached
// the disk. Each copy is checked and repaired by e2fsck and mounted; after km5 show (which
// finishes a journal it finds) the file holds the old block or a new one, never a mix, and never
// an older one than the last brand that had reported success before the copy began.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "support.h"
#include "support/fixtures.h"

namespace {

using namespace brander_test;
namespace fs = std::filesystem;

int run(const std::vector<std::string>& argv) { return exit_status(start(argv)); }

std::string read_text(const std::string& path) {
  Bytes b = read_bytes(path);
  return std::string(b.begin(), b.end());
}

bool copy_image(const std::string& from, const std::string& to) {
  Bytes b = read_bytes(from);
  write_bytes(to, b);
  return !b.empty();
}

// Mounts an image for the scope's lifetime.
class Mount {
 public:
  Mount(const std::string& image, const std::string& at) : at_(at) {
    fs::create_directories(at);
    ok_ = run({"mount", "-o", "loop", image, at}) == 0;
  }
  // A fresh loop device can be busy for a moment (something probing it); a mount must not
  // outlive the test, whose directory is then removed beneath it.
  ~Mount() {
    if (!ok_) return;
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (run({"umount", at_}) == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    run({"umount", "-l", at_});
  }
  bool ok() const { return ok_; }

 private:
  std::string at_;
  bool ok_ = false;
};

// The block as brand number k leaves it (k = 0: as shipped), read from a scratch copy.
class States {
 public:
  States(const Bytes& original, std::size_t at) : original_(original), at_(at) {}
  // The number of the state whose block the file holds, or -1 when it holds none of them or
  // differs outside the block. The latest states are the likely ones: they are tried first.
  int which(const Bytes& file, int up_to) {
    if (file.size() != original_.size()) return -1;
    for (int k = up_to; k >= 0; --k) {
      if (block(k) == Bytes(file.begin() + at_, file.begin() + at_ + km5::kBlockSize)) {
        Bytes rest = file;
        std::copy(original_.begin() + at_, original_.begin() + at_ + km5::kBlockSize, rest.begin() + at_);
        return rest == original_ ? k : -1;
      }
    }
    return -1;
  }

 private:
  const Bytes& block(int k) {
    auto it = blocks_.find(k);
    if (it != blocks_.end()) return it->second;
    write_bytes("scratch", original_);
    if (k > 0) brand("scratch", {{"F", std::to_string(k)}});
    Bytes b = read_bytes("scratch");
    return blocks_[k] = Bytes(b.begin() + at_, b.begin() + at_ + km5::kBlockSize);
  }
  const Bytes& original_;
  std::size_t at_;
  std::map<int, Bytes> blocks_;
};

// The brands, one km5 process after another. Copying the image takes a while, and a copy read
// while a brand goes on writing would mix moments that no power loss could (the journal of one
// brand beside the bytes of a later one): the brand under way is stopped while the disk is
// copied. What it had written but not flushed may or may not be in the copy, as on a real disk.
class Brands {
 public:
  // Brands F=1, F=2, ... until stopped; reported() is the last brand that said it succeeded.
  void run(std::stop_token stop) {
    for (int k = 1; !stop.stop_requested(); ++k) {
      pid_t pid;
      {
        std::lock_guard hold(mutex_);
        pid = start({KM5_EXE, "brand", "disk/prog", "F=" + std::to_string(k)});
        current_ = pid;
      }
      siginfo_t info{};
      ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);  // exited, not reaped
      std::lock_guard hold(mutex_);
      current_ = -1;
      if (exit_status(pid) == 0) reported_ = k;
    }
  }
  int reported() const { return reported_; }

  // Runs copy with the brand under way stopped (its process cannot go away meanwhile: it is
  // reaped only under the same lock).
  template <class Copy>
  bool paused(Copy copy) {
    std::lock_guard hold(mutex_);
    if (current_ > 0) {
      ::kill(current_, SIGSTOP);
      while (!stopped_or_gone(current_)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    bool ok = copy();
    if (current_ > 0) ::kill(current_, SIGCONT);
    return ok;
  }

 private:
  static bool stopped_or_gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    std::size_t close = line.rfind(')');
    char state = close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 'Z';
    return state == 'T' || state == 't' || state == 'Z' || state == 'X';
  }

  std::mutex mutex_;
  pid_t current_ = -1;
  std::atomic<int> reported_{0};
};

bool tools_here() {
  for (const char* tool : {"mkfs.ext4", "e2fsck", "mount", "umount", "losetup"}) {
    if (run({"sh", "-c", std::string("command -v ") + tool}) != 0) return false;
  }
  return run({"losetup", "-f"}) == 0;
}

TEST(PowerLoss, RandomDiskCopiesHoldOldOrNewBlock) {
  if (::geteuid() != 0 || !tools_here()) GTEST_SKIP() << "needs root, loop devices and e2fsprogs";
  testing_support::TempDir dir;
  const Bytes original = read_bytes(KM5_EXE);
  const std::size_t at = marker_offsets(original).at(0);
  ASSERT_EQ(run({"truncate", "-s", "48M", "disk.img"}), 0);  // room for a sanitizer build of km5
  ASSERT_EQ(run({"mkfs.ext4", "-q", "-F", "disk.img"}), 0);
  Mount disk("disk.img", "disk");
  ASSERT_TRUE(disk.ok());
  write_bytes("disk/prog", original);
  ::chmod("disk/prog", 0755);
  ASSERT_EQ(run({"sync", "-f", "disk/prog"}), 0);

  Brands branding;
  // Stopped and joined on every way out of the test.
  std::jthread brands([&](std::stop_token stop) { branding.run(stop); });
  States states(original, at);
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> pause_ms(0, 40);
  int snapshots = 0, recovered_later = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(25);
  while (snapshots < 40 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
    int before = branding.reported();
    // Each snapshot gets an image and a mount point of its own: a loop device that outlives its
    // unmount for a moment (something probing it) would otherwise be taken again by the next
    // mount of the same image name, with the earlier snapshot's blocks in its cache. The image
    // before goes (its loop device, if any is left, keeps its own reference).
    if (snapshots > 0) fs::remove("snap" + std::to_string(snapshots - 1) + ".img");
    const std::string image = "snap" + std::to_string(snapshots) + ".img";
    const std::string at = "snap" + std::to_string(snapshots);
    ASSERT_TRUE(branding.paused([&] { return copy_image("disk.img", image); }));
    int after = branding.reported() + 1;  // a brand may have been under way while the copy was made
    ++snapshots;
    int fsck = run({"e2fsck", "-fy", image});
    ASSERT_LT(fsck, 4) << "e2fsck could not repair snapshot " << snapshots;
    Mount snap(image, at);
    ASSERT_TRUE(snap.ok()) << "snapshot " << snapshots << " (e2fsck " << fsck << ") does not mount";
    bool journal = fs::exists(at + "/.prog.km5journal");
    int shown = exit_status(start({KM5_EXE, "show", at + "/prog"}, "/dev/null", "show.err"));
    ASSERT_EQ(shown, 0) << "snapshot " << snapshots << " (journal " << journal << ", e2fsck "
                        << fsck << "): " << read_text("show.err");
    EXPECT_FALSE(fs::exists(at + "/.prog.km5journal")) << "snapshot " << snapshots;
    int k = states.which(read_bytes(at + "/prog"), after);
    EXPECT_GE(k, before) << "snapshot " << snapshots << " (journal " << journal << ", e2fsck "
                         << fsck << ") lost a reported brand, or holds a mix";
    recovered_later += journal;
  }
  brands.request_stop();
  brands.join();
  std::printf("%d snapshots over %d brands; %d held a journal that km5 show finished\n", snapshots,
              branding.reported(), recovered_later);
  EXPECT_GE(snapshots, 10);
}

}  // namespace
