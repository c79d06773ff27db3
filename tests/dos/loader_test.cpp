// The brander against a real DOS loader. A small MZ program (loader.asm) carries the library's
// shipped block in its data and a second copy after its load image; km5 brands it, DOSBox runs
// it, and the program writes the block as DOS loaded it into memory. What it wrote must be the
// branded block of the file, and the copy after the image must be as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/refblock.h"
#include "support/fixtures.h"
#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

void spit(const fs::path& p, const Bytes& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// The program of that name on PATH, or "".
std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    fs::path p = fs::path(dir) / name;
    if (!dir.empty() && ::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "";
}

// Runs a program with extra environment, its output into log; its exit status, or -1 when it
// did not end within limit.
int run(const std::vector<std::string>& words, const std::vector<std::string>& env_extra,
        std::chrono::seconds limit, const std::string& log) {
  testing_support::Program p;
  p.argv = words;
  p.env_extra = env_extra;
  p.out = log;
  p.err = log + ".err";
  p.limit = limit;
  int status = testing_support::run_program(p);
  std::ofstream(log, std::ios::app) << testing_support::read_file(p.err);
  return status;
}

std::vector<std::size_t> marker_offsets(const Bytes& b) {
  const std::string marker = std::string("KM5REF") + "DATA 5.2";
  std::vector<std::size_t> at;
  for (std::size_t p = b.find(marker); p != Bytes::npos; p = b.find(marker, p + 1)) at.push_back(p);
  return at;
}

std::size_t mz_image_end(const Bytes& exe) {
  auto word = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(exe[at]) |
                                    static_cast<unsigned char>(exe[at + 1]) << 8);
  };
  std::size_t last = word(2), pages = word(4);
  return last == 0 ? 512 * pages : 512 * (pages - 1) + last;
}

TEST(DosLoader, SeesTheBrandAndNotWhatFollowsTheImage) {
  const std::string nasm = on_path("nasm"), dosbox = on_path("dosbox");
  if (nasm.empty() || dosbox.empty()) GTEST_SKIP() << "nasm or dosbox is not installed";
  testing_support::TempDir dir;
  const std::string log = (dir.path() / "log").string();

  km5::reset_block();
  const Bytes shipped(reinterpret_cast<const char*>(km5::block_bytes()), km5::kBlockSize);
  spit("block.bin", shipped);
  ASSERT_EQ(run({nasm, "-f", "bin", "-o", "LOADER.EXE", LOADER_ASM}, {}, std::chrono::seconds(30),
                log), 0) << testing_support::read_file(log);
  const Bytes built = testing_support::read_file("LOADER.EXE");
  const std::vector<std::size_t> at = marker_offsets(built);
  ASSERT_EQ(at.size(), 2u);
  const std::size_t image_end = mz_image_end(built);
  ASSERT_LE(at[0] + km5::kBlockSize, image_end);
  ASSERT_GE(at[1], image_end) << "the decoy lies after the load image";

  ASSERT_EQ(run({KM5_EXE, "brand", "LOADER.EXE", "F=40", "SWAPPATH=c:\\swap", "NOIDLE=on",
                 "SERIAL=ab-12", "NEWKEY=off", "--new"},
                {}, std::chrono::seconds(30), log), 0) << testing_support::read_file(log);
  const Bytes branded = testing_support::read_file("LOADER.EXE");
  ASSERT_EQ(branded.size(), built.size());
  const Bytes block = branded.substr(at[0], km5::kBlockSize);
  EXPECT_NE(block, shipped) << "the brand changed the block in the image";
  Bytes rest = branded, rest_built = built;
  rest.replace(at[0], km5::kBlockSize, km5::kBlockSize, '\0');
  rest_built.replace(at[0], km5::kBlockSize, km5::kBlockSize, '\0');
  EXPECT_TRUE(rest == rest_built) << "bytes outside the block changed";
  EXPECT_EQ(branded.substr(at[1]), shipped) << "the decoy after the load image changed";

  fs::create_directory("home");
  spit("dos.conf", "[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n[cpu]\ncycles=max\n"
                   "[autoexec]\nmount c \"" + dir.path().string() + "\"\nc:\nLOADER.EXE\nexit\n");
  const auto started = std::chrono::steady_clock::now();
  int status = run({dosbox, "-conf", "dos.conf"},
                   {"HOME=" + (dir.path() / "home").string(), "SDL_VIDEODRIVER=dummy",
                    "SDL_AUDIODRIVER=dummy"},
                   std::chrono::seconds(60), log);
  ASSERT_EQ(status, 0) << "DOSBox did not finish in time or failed: " << testing_support::read_file(log);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  ASSERT_TRUE(fs::exists("BLOCK.OUT")) << "the program did not write its block: " << testing_support::read_file(log);
  EXPECT_TRUE(testing_support::read_file("BLOCK.OUT") == block) << "the block in memory is not the branded block";
}

}  // namespace
