// Branding many files: km5 brand over a list of 10,000 small programs in one command, against a
// shell loop that starts km5 brand once a file, on tmpfs and on an ext4 file system in a loop
// image (made and mounted for the run when this runs as root, else left out). Every brand of the
// list is the same brand as a single one (its own lock, journal and flushes); the saving is the
// start of a process a file, and flushes that several worker processes give the disk together.
// --files=N changes the number of files, --jobs=N gives km5 brand -j N.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <linux/magic.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/elf_image.h"
#include "bench/ratios.h"
#include "brander/brand.h"
#include "settings/refblock.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kFileSize = 64 * 1024;
std::string jobs;  // --jobs=N: km5 brand -j N; "" for km5's own choice

int run_command(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A directory made under root, removed with everything in it.
class Dir {
 public:
  explicit Dir(const fs::path& root) {
    std::string pattern = (root / "km5-many-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder in " + root.string());
    path_ = pattern;
  }
  ~Dir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Dir(const Dir&) = delete;
  Dir& operator=(const Dir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// An ext4 file system in a sparse image file, mounted through a loop device for the run.
class LoopExt4 {
 public:
  LoopExt4() : image_dir_(fs::temp_directory_path()), mount_(fs::temp_directory_path()) {
    image_ = image_dir_.path() / "ext4.img";
    std::ofstream(image_).close();
    fs::resize_file(image_, 2ull << 30);
    if (run_command({"mkfs.ext4", "-q", "-F", image_.string()}) != 0 ||
        run_command({"mount", "-o", "loop", image_.string(), mount_.path().string()}) != 0) {
      throw std::runtime_error("cannot make and mount an ext4 loop image");
    }
    mounted_ = true;
  }
  ~LoopExt4() {
    if (mounted_) run_command({"umount", mount_.path().string()});
  }
  LoopExt4(const LoopExt4&) = delete;
  LoopExt4& operator=(const LoopExt4&) = delete;
  const fs::path& path() const { return mount_.path(); }

 private:
  Dir image_dir_;
  Dir mount_;
  fs::path image_;
  bool mounted_ = false;
};

struct Files {
  std::string tag;
  fs::path dir, list;
  std::vector<fs::path> names;
  int next_value = 10;
};

void make_files(Files& f, std::size_t count, const km5::Image& block) {
  const fs::path first = f.dir / "prog0.exe";
  bench::write_elf(first, kFileSize, bench::elf_image_end(kFileSize) - 8192, block);
  std::ofstream list(f.list);
  for (std::size_t i = 0; i < count; ++i) {
    fs::path name = f.dir / ("prog" + std::to_string(i) + ".exe");
    if (i > 0) fs::copy_file(first, name);
    f.names.push_back(name);
    list << name.string() << "\n";
  }
  ::sync();
}

// Every file holds the value that the last brand gave it.
void check_all(const Files& f, int value) {
  const std::string want = std::to_string(value);
  for (const fs::path& name : f.names) {
    km5brand::StoredBlock block;
    if (!km5brand::read_stored(name.string(), block).ok()) throw std::runtime_error("cannot read " + name.string());
    const std::uint8_t* cell = block.body().data() + block.layout.cell_at[km5::F] + 1;
    if (std::string(reinterpret_cast<const char*>(cell), want.size()) != want) {
      throw std::runtime_error(name.string() + " lost its brand F=" + want);
    }
  }
}

void bench_list(benchmark::State& state, Files* f) {
  for (auto _ : state) {
    const int value = f->next_value++;
    std::vector<std::string> argv{KM5_EXE, "brand", "-q", "--files-from", f->list.string(),
                                  "F=" + std::to_string(value)};
    if (!jobs.empty()) argv.insert(argv.end(), {"-j", jobs});
    if (run_command(argv) != 0) {
      state.SkipWithError("km5 brand --files-from failed");
      return;
    }
    state.PauseTiming();
    check_all(*f, value);
    state.ResumeTiming();
  }
}

void bench_loop(benchmark::State& state, Files* f) {
  for (auto _ : state) {
    const int value = f->next_value++;
    const std::string script = "while IFS= read -r f; do \"$0\" brand -q \"$f\" F=" + std::to_string(value) +
                               " || exit 1; done < \"$1\"";
    if (run_command({"/bin/sh", "-c", script, KM5_EXE, f->list.string()}) != 0) {
      state.SkipWithError("the shell loop of km5 brand failed");
      return;
    }
    state.PauseTiming();
    check_all(*f, value);
    state.ResumeTiming();
  }
}

std::string name_of(const Files& f, const char* what) { return "many " + f.tag + "/" + what; }

void register_files(Files& f, std::size_t count) {
  const std::string n = std::to_string(count);
  auto add = [](benchmark::internal::Benchmark* b) {
    b->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);
  };
  add(benchmark::RegisterBenchmark(name_of(f, "km5 brand --files-from").c_str(), bench_list, &f));
  add(benchmark::RegisterBenchmark(name_of(f, "shell loop of km5 brand").c_str(), bench_loop, &f));
}

std::size_t count_from(int& argc, char** argv) {
  std::size_t count = 10000;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--files=", 8) == 0) {
      count = std::stoul(argv[i] + 8);
    } else if (std::strncmp(argv[i], "--jobs=", 7) == 0) {
      jobs = argv[i] + 7;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return count;
}

bool is_tmpfs(const fs::path& p) {
  struct statfs st {};
  return ::statfs(p.c_str(), &st) == 0 && st.f_type == TMPFS_MAGIC;
}

void run_on(const std::string& tag, const fs::path& root, std::size_t count, const km5::Image& block,
            bench::RatioReporter& reporter, std::vector<bench::Ratio>& ratios) {
  Dir dir(root);
  Files f{tag + " (" + std::to_string(count) + " files)", dir.path(), dir.path() / "list", {}, 10};
  make_files(f, count, block);
  register_files(f, count);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::ClearRegisteredBenchmarks();
  // At least 5x faster than a process a file.
  ratios.push_back({f.tag + ": list / shell loop", name_of(f, "km5 brand --files-from"),
                    name_of(f, "shell loop of km5 brand"), 0.2, 0});
}

int run(int argc, char** argv) {
  const std::size_t count = count_from(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  km5::reset_block();
  km5::Image block;
  std::memcpy(block.data(), km5::block_bytes(), block.size());
  bench::RatioReporter reporter;
  std::vector<bench::Ratio> ratios;
  if (is_tmpfs("/dev/shm")) {
    run_on("tmpfs", "/dev/shm", count, block, reporter, ratios);
  } else {
    std::cout << "many: /dev/shm is not tmpfs here; tmpfs left out\n";
  }
  if (::geteuid() == 0) {
    LoopExt4 ext4;
    run_on("ext4 loop image", ext4.path(), count, block, reporter, ratios);
  } else {
    std::cout << "many: the ext4 loop image needs root; left out\n";
  }
  benchmark::Shutdown();
  return reporter.print(ratios, std::cout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_reporting("many_bench", [&] { return run(argc, argv); });
}
