// Branding cost: KM_BRAND on ELF executables of 1 MiB, 64 MiB and 1 GiB, with the block near the
// end of the load image and near its start (found through the section table either way, so the
// place must not matter), side by side with the floor of writing the block's 628 bytes in place
// and flushing them, with cp of the same file and with objcopy --update-section of the block; and the brand of
// a running file (a copy renamed over it). Each size runs on its own, in a directory of its own
// that is removed before the next size. --brand_sizes=1,64 picks the sizes (in MiB).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/elf_image.h"
#include "bench/ratios.h"
#include "bench/scenario.h"
#include "host/extend.h"
#include "host/item.h"
#include "host/file/sysops.h"
#include "settings/refblock.h"
#include "tests/support/running_file.h"

namespace {

constexpr std::uint64_t kMiB = 1 << 20;

km5::Image shipped_block() {
  km5::reset_block();
  km5::Image img;
  std::memcpy(img.data(), km5::block_bytes(), img.size());
  return img;
}

int brand(const std::string& file, const std::string& f_value) {
  host::Array pair{host::Item::text("F"), host::Item::text(f_value)};
  host::Item r = host::call("KM_BRAND", {host::Item::text(file),
                                         host::Item::array({host::Item::array(pair)}),
                                         host::Item::text("DIREVA"), host::Item::logical(true)});
  return r.is_number() ? static_cast<int>(r.num()) : 999;
}

void fsync_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

struct SizeCase {
  std::string tag;  // "64 MiB"
  std::string near_end, near_start, copy, block;
  std::uint64_t block_at = 0;  // in near_end
};

// The value each brand of a file writes: always the other one, across runs and repetitions, so
// that every brand changes the block (one that changes nothing writes nothing).
std::string next_value(const std::string& file) {
  static std::map<std::string, int> brands;
  return std::to_string(40 + (++brands[file] % 2));
}

void bench_brand(benchmark::State& state, const std::string* file, bool running) {
  testing_support::RunningFile busy;
  host::ScopedSysOps ops(running ? &busy : nullptr);
  for (auto _ : state) {
    // A running program holds its file open: the copy renamed over it leaves the old file to be
    // freed when the program ends, not by the brand. The stand-in holds it the same way, and
    // lets go of it outside the measured time.
    int held = running ? ::open(file->c_str(), O_RDONLY | O_CLOEXEC) : -1;
    int rc = brand(*file, next_value(*file));
    if (held >= 0) {
      state.PauseTiming();
      ::close(held);
      state.ResumeTiming();
    }
    if (rc != 0) {
      state.SkipWithError(("KM_BRAND gave " + std::to_string(rc)).c_str());
      break;
    }
  }
}

// What a change of the block costs at the least: its bytes written in place and flushed.
void bench_floor(benchmark::State& state, const SizeCase* c) {
  int fd = ::open(c->near_end.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    state.SkipWithError("cannot open the file for writing");
    return;
  }
  std::vector<std::uint8_t> bytes(km5::kBlockSize);
  if (::pread(fd, bytes.data(), bytes.size(), static_cast<off_t>(c->block_at)) !=
      static_cast<ssize_t>(bytes.size())) {
    state.SkipWithError("cannot read the block");
    ::close(fd);
    return;
  }
  // A byte of a value cell changes each time, and is as it was at the end.
  const std::size_t cell = km5::kMarkerSize + 233;
  const std::uint8_t was = bytes[cell];
  int n = 0;
  for (auto _ : state) {
    bytes[cell] = static_cast<std::uint8_t>(was ^ (++n % 2));
    if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(c->block_at)) !=
            static_cast<ssize_t>(bytes.size()) ||
        ::fdatasync(fd) != 0) {
      state.SkipWithError("pwrite or fdatasync failed");
      break;
    }
  }
  bytes[cell] = was;
  if (::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(c->block_at)) < 0) state.SkipWithError("restore failed");
  ::close(fd);
}

// What any change in place that survives a power loss costs at the least: a journal of the
// change written and flushed with its name, then the bytes written and flushed, then the journal
// removed. Its ratio to the floor above is what the flushes of a journal cost on this machine,
// before anything of the brander's own.
void bench_journalled_floor(benchmark::State& state, const SizeCase* c) {
  const std::string dir_path = c->near_end.substr(0, c->near_end.rfind('/'));
  int fd = ::open(c->near_end.c_str(), O_RDWR | O_CLOEXEC);
  int dir = ::open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || dir < 0) {
    state.SkipWithError("cannot open the file or its directory");
    if (fd >= 0) ::close(fd);
    if (dir >= 0) ::close(dir);
    return;
  }
  std::uint8_t byte = 0;
  const off_t at = static_cast<off_t>(c->block_at + km5::kMarkerSize + 233);
  const bool read = ::pread(fd, &byte, 1, at) == 1;
  const std::uint8_t was = byte;
  const std::vector<std::uint8_t> record(114, 0x4a);  // as long as the brander's journal of one byte
  int n = 0;
  for (auto _ : state) {
    byte = static_cast<std::uint8_t>(was ^ (++n % 2));
    int j = ::openat(dir, ".floor.journal", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = read && j >= 0 && ::write(j, record.data(), record.size()) == static_cast<ssize_t>(record.size()) &&
              ::fsync(j) == 0;
    if (j >= 0) ::close(j);
    ok = ok && ::fsync(dir) == 0 && ::pwrite(fd, &byte, 1, at) == 1 && ::fdatasync(fd) == 0 &&
         ::unlinkat(dir, ".floor.journal", 0) == 0;
    if (!ok) {
      state.SkipWithError("the journalled write failed");
      ::unlinkat(dir, ".floor.journal", 0);
      break;
    }
  }
  if (read && ::pwrite(fd, &was, 1, at) != 1) state.SkipWithError("restore failed");
  ::close(fd);
  ::close(dir);
}

// The copy goes to a new name each time, as the brander's does: overwriting a file that has data
// makes ext4 flush it, which would slow the tools down for a reason of their own.
void fresh_copy(benchmark::State& state, const SizeCase* c) {
  state.PauseTiming();
  ::unlink(c->copy.c_str());
  state.ResumeTiming();
}

void bench_cp(benchmark::State& state, const SizeCase* c, bool sync) {
  for (auto _ : state) {
    fresh_copy(state, c);
    if (bench::run_command({"cp", c->near_end, c->copy}) != 0) {
      state.SkipWithError("cp failed");
      break;
    }
    if (sync) fsync_file(c->copy);
  }
}

void bench_objcopy(benchmark::State& state, const SizeCase* c) {
  for (auto _ : state) {
    fresh_copy(state, c);
    if (bench::run_command({"objcopy", "--update-section", ".kalimor=" + c->block, c->near_end, c->copy}) != 0) {
      state.SkipWithError("objcopy failed");
      break;
    }
  }
}

std::vector<std::uint64_t> sizes_from(int& argc, char** argv) {
  std::vector<std::uint64_t> sizes{1, 64, 1024};
  const std::string flag = "--brand_sizes=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], flag.c_str(), flag.size()) != 0) continue;
    sizes.clear();
    std::stringstream list(argv[i] + flag.size());
    for (std::string item; std::getline(list, item, ',');) sizes.push_back(std::stoull(item));
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  return sizes;
}

void register_size(const SizeCase& c) {
  auto name = [&](const std::string& what) { return "brand " + c.tag + "/" + what; };
  auto add = [](benchmark::internal::Benchmark* b) { b->UseRealTime()->Unit(benchmark::kMillisecond); };
  add(benchmark::RegisterBenchmark(name("floor: pwrite 628 bytes, fdatasync").c_str(), bench_floor, &c));
  add(benchmark::RegisterBenchmark(name("floor: journal, then pwrite, each flushed").c_str(), bench_journalled_floor, &c));
  add(benchmark::RegisterBenchmark(name("KM_BRAND, block near end").c_str(), bench_brand, &c.near_end, false));
  add(benchmark::RegisterBenchmark(name("KM_BRAND, block near start").c_str(), bench_brand, &c.near_start, false));
  add(benchmark::RegisterBenchmark(name("KM_BRAND, file running (copy)").c_str(), bench_brand, &c.near_end, true));
  add(benchmark::RegisterBenchmark(name("cp").c_str(), bench_cp, &c, false));
  add(benchmark::RegisterBenchmark(name("cp, then fsync").c_str(), bench_cp, &c, true));
  add(benchmark::RegisterBenchmark(name("objcopy --update-section").c_str(), bench_objcopy, &c));
}

std::string name_of(const std::string& tag, const std::string& what) {
  return "brand " + tag + "/" + what;
}

// The running file's brand against cp and fsync of the file: a clone and a rename cost at most
// 1.5x on a file system that shares extents (XFS), a copy at most 1.2x elsewhere (ext4).
double running_target(const std::string& dir, const std::string& tag) {
  if (tag != "64 MiB") return 0;
  struct statfs st {};
  if (::statfs(dir.c_str(), &st) != 0) return 0;
  return st.f_type == XFS_SUPER_MAGIC ? 1.5 : st.f_type == EXT4_SUPER_MAGIC ? 1.2 : 0;
}

std::vector<bench::Ratio> ratios_of(const std::string& tag, const std::string& dir) {
  auto n = [&](const std::string& what) { return name_of(tag, what); };
  // At least 10x faster than cp at 64 MiB; faster than objcopy everywhere; within 3x of the
  // floor of writing the block in place at every size.
  double cp_target = tag == "64 MiB" ? 0.1 : 0;
  return {
      {tag + ", block near end / floor", n("KM_BRAND, block near end"), n("floor: pwrite 628 bytes, fdatasync"), 3, 0},
      {tag + ", journalled floor / floor", n("floor: journal, then pwrite, each flushed"),
       n("floor: pwrite 628 bytes, fdatasync"), 0, 0},
      {tag + ", block near end / journalled floor", n("KM_BRAND, block near end"),
       n("floor: journal, then pwrite, each flushed"), 0, 0},
      {tag + ", block near end / cp", n("KM_BRAND, block near end"), n("cp"), cp_target, 0},
      {tag + ", block near start / cp", n("KM_BRAND, block near start"), n("cp"), cp_target, 0},
      {tag + ", block near end / objcopy", n("KM_BRAND, block near end"), n("objcopy --update-section"), 1, 0, true},
      {tag + ", block near start / objcopy", n("KM_BRAND, block near start"), n("objcopy --update-section"), 1, 0, true},
      {tag + ", file running (copy) / cp, then fsync", n("KM_BRAND, file running (copy)"), n("cp, then fsync"),
       running_target(dir, tag), 0},
  };
}

// The cost does not grow with the file: the largest size against the smallest (within 2x for a
// block near the start, which a scan from the end would reach last).
std::vector<bench::Ratio> across_sizes(const std::vector<std::uint64_t>& sizes) {
  if (sizes.size() < 2) return {};
  std::string small = std::to_string(sizes.front()) + " MiB", large = std::to_string(sizes.back()) + " MiB";
  std::vector<bench::Ratio> out;
  for (const char* what : {"KM_BRAND, block near end", "KM_BRAND, block near start", "floor: pwrite 628 bytes, fdatasync"}) {
    const std::string w(what);
    double target = w == "KM_BRAND, block near end" ? 1.5 : w == "KM_BRAND, block near start" ? 2 : 0;
    out.push_back({large + " / " + small + ", " + what, name_of(large, what), name_of(small, what), target, 0});
  }
  return out;
}

int run(int argc, char** argv) {
  std::vector<std::uint64_t> sizes = sizes_from(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  const km5::Image block = shipped_block();
  bench::RatioReporter reporter;
  std::vector<bench::Ratio> ratios;
  for (std::uint64_t mib : sizes) {
    bench::ScratchDir dir("brand-" + std::to_string(mib));
    std::uint64_t size = mib * kMiB;
    SizeCase c{std::to_string(mib) + " MiB", (dir.path() / "end.exe").string(),
               (dir.path() / "start.exe").string(), (dir.path() / "copy.exe").string(),
               (dir.path() / "block.bin").string(), bench::elf_image_end(size) - 8192};
    bench::write_elf(c.near_end, size, c.block_at, block);
    bench::write_elf(c.near_start, size, 8192, block);
    std::ofstream(c.block, std::ios::binary).write(reinterpret_cast<const char*>(block.data()), block.size());
    if (brand(c.near_end, next_value(c.near_end)) != 0 ||
        brand(c.near_start, next_value(c.near_start)) != 0) {
      throw std::runtime_error("KM_BRAND cannot brand the " + c.tag + " files");
    }
    // Everything written out before anything is measured (the new files, and the removal of the
    // last size's): a flush would otherwise wait for that writing back.
    for (const auto& f : {c.near_end, c.near_start, c.block}) fsync_file(f);
    ::sync();
    register_size(c);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    for (auto& r : ratios_of(c.tag, dir.path().string())) ratios.push_back(r);
  }
  for (auto& r : across_sizes(sizes)) ratios.push_back(r);
  benchmark::Shutdown();
  reporter.print(ratios, std::cout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_reporting("brand_bench", [&] { return run(argc, argv); });
}
