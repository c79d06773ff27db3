// Start-up cost of the library: the whole resolution from scratch in every iteration (fresh
// block, arguments, install, one host query) on real files, side by side with the floor of
// reading the same files once and passing over their bytes once; and km5 check's account of each
// case beside km5 query's answer for it, with its cost per entry told.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ratios.h"
#include "bench/scenario.h"
#include "host/dosfile.h"
#include "host/env.h"
#include "host/item.h"
#include "host/options.h"
#include "settings/cfgfile.h"
#include "settings/lookup.h"
#include "settings/observer.h"
#include "settings/query.h"
#include "settings/refblock.h"
#include "settings/search.h"
#include "settings/search_all.h"
#include "tools/commands.h"

namespace {

[[gnu::noinline]] void resolve_once(const bench::Scenario& s) {
  km5::reset_block();
  host::set_args(s.args);
  km5::install();
  benchmark::DoNotOptimize(host::option_text("F"));
}

// A scenario that does not give what it was built for would measure the wrong thing.
void check(const bench::Scenario& s) {
  bench::enter(s);
  resolve_once(s);
  for (const auto& [keyword, expected] : s.expect) {
    std::string got = km5::value_of(host::Item::text(keyword));
    if (got != expected) {
      throw std::runtime_error(s.name + ": " + keyword + " is \"" + got + "\", not \"" +
                               expected + "\"");
    }
  }
}

void resolve(benchmark::State& state, const bench::Scenario* s) {
  bench::enter(*s);
  for (auto _ : state) resolve_once(*s);
}

// The same with an observer installed that does nothing: what listening costs the resolution
// when nobody is told anything (the silent default must cost no more).
void resolve_observed(benchmark::State& state, const bench::Scenario* s) {
  struct DoNothing : km5::ResolveObserver {
  } nothing;
  km5::ScopedObserver watching(nothing);
  bench::enter(*s);
  for (auto _ : state) resolve_once(*s);
}

void floor(benchmark::State& state, const bench::Scenario* s) {
  bench::enter(*s);
  for (auto _ : state) benchmark::DoNotOptimize(bench::read_floor(s->files));
}

// The searches of one configuration file on their own: every slot name in a prepared text,
// one plain search each against all of them in one pass.
struct PreparedText {
  std::string text;
  std::vector<const char*> names;
};

PreparedText prepared(const std::filesystem::path& file) {
  std::string raw = host::read_whole_file(file.string()).value_or("");
  PreparedText p{raw + "   ", {}};
  km5::prepare_text(p.text.data(), raw.size(), nullptr);
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    if (i != km5::SERIAL && i != km5::CFGFILE) p.names.push_back(km5::slot_name(i));
  }
  return p;
}

void search_plain(benchmark::State& state, const PreparedText* p) {
  for (auto _ : state) {
    for (const char* name : p->names) benchmark::DoNotOptimize(km5::search_settings(p->text.c_str(), name, false));
  }
}

void search_at_once(benchmark::State& state, const PreparedText* p) {
  std::vector<const char*> found(p->names.size());
  for (auto _ : state) {
    km5::search_all(p->text.c_str(), p->names.data(), p->names.size(), found.data());
    benchmark::DoNotOptimize(found.data());
  }
}

// Standard output goes to /dev/null while a command's output is measured, and comes back after.
class QuietStdout {
 public:
  QuietStdout() : saved_(::dup(1)) {
    std::fflush(stdout);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

// A km5 sub-command from a fresh block, as the program starts: its arguments are the scenario's
// "//" arguments after "--".
void km5_command(benchmark::State& state, const bench::Scenario* s,
                 int (*command)(const km5tool::Args&)) {
  bench::enter(*s);
  km5tool::Args args{"--"};
  args.insert(args.end(), s->args.begin() + 1, s->args.end());
  QuietStdout quiet;
  for (auto _ : state) {
    km5::reset_block();
    benchmark::DoNotOptimize(command(args));
  }
}

// The entries km5 check tells for a scenario, from the summary of its JSON document.
int entries_told(const bench::Scenario& s) {
  bench::enter(s);
  std::FILE* out = std::tmpfile();
  if (!out) throw std::runtime_error("no temporary file");
  std::fflush(stdout);
  const int saved = ::dup(1);
  ::dup2(::fileno(out), 1);
  km5::reset_block();
  km5tool::Args args{"--json", "--"};
  args.insert(args.end(), s.args.begin() + 1, s.args.end());
  km5tool::check_command(args);
  std::fflush(stdout);
  ::dup2(saved, 1);
  ::close(saved);
  std::vector<char> bytes(16 << 20);  // room for the largest account
  std::rewind(out);
  const std::string doc(bytes.data(), std::fread(bytes.data(), 1, bytes.size(), out));
  std::fclose(out);
  const std::string key = "\"summary\": {\"sources\": ";
  std::size_t at = doc.find("\"entries\": ", doc.find(key));
  if (doc.find(key) == std::string::npos || at == std::string::npos) {
    throw std::runtime_error(s.name + ": km5 check gave no summary");
  }
  return std::atoi(doc.c_str() + at + 11);
}

// km5 check's time per entry told in each case, and the largest case's against the smallest:
// the account costs the same per entry whatever its size (within 1.5x).
bool print_per_entry(const bench::RatioReporter& reporter, const bench::Scenario* scenarios,
                     const int* entries, std::size_t count, std::ostream& out) {
  char head[160];
  std::snprintf(head, sizeof head, "\n%-50s %10s %11s %15s\n", "km5 check per entry", "entries",
                "time (us)", "per entry (us)");
  out << head;
  std::vector<double> per;
  for (std::size_t i = 0; i < count; ++i) {
    const double seconds = reporter.seconds("km5/" + scenarios[i].name + "/check");
    if (seconds <= 0 || entries[i] <= 0) return true;  // not run
    per.push_back(seconds * 1e6 / entries[i]);
    char line[160];
    std::snprintf(line, sizeof line, "%-50s %10d %11.1f %15.4f\n", scenarios[i].name.c_str(),
                  entries[i], seconds * 1e6, per.back());
    out << line;
  }
  const double growth = per.back() / per.front();
  const bool met = growth <= 1.5;
  char line[160];
  std::snprintf(line, sizeof line, "%-50s %.3fx  target <= 1.5x  %s\n",
                "largest / smallest, per entry", growth, met ? "met" : "MISSED");
  out << line;
  return met;
}

int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  auto home = std::filesystem::current_path();
  bench::ScratchDir realistic_dir("realistic"), largest_dir("largest");
  const bench::Scenario scenarios[] = {bench::realistic(realistic_dir.path()),
                                       bench::largest(largest_dir.path())};
  for (const auto& s : scenarios) {
    check(s);
    benchmark::RegisterBenchmark(("startup/" + s.name + "/resolve").c_str(), resolve, &s)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("startup/" + s.name + "/resolve, observer on").c_str(),
                                 resolve_observed, &s)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("startup/" + s.name + "/floor").c_str(), floor, &s)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
  int entries[std::size(scenarios)];
  for (std::size_t i = 0; i < std::size(scenarios); ++i) {
    const bench::Scenario* s = &scenarios[i];
    entries[i] = entries_told(*s);
    benchmark::RegisterBenchmark(("km5/" + s->name + "/query").c_str(), km5_command, s,
                                 km5tool::query_command)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("km5/" + s->name + "/check").c_str(), km5_command, s,
                                 km5tool::check_command)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
  km5::reset_block();
  const PreparedText largest_file = prepared(largest_dir.path() / "A.CFG");
  benchmark::RegisterBenchmark("search/65504-byte file/plain", search_plain, &largest_file)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("search/65504-byte file/all at once", search_at_once, &largest_file)
      ->Unit(benchmark::kMicrosecond);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::current_path(home);
  reporter.print({{"start-up, realistic sources", "startup/realistic/resolve",
                   "startup/realistic/floor", 0, 50},
                  {"start-up, every source at its largest", "startup/largest/resolve",
                   "startup/largest/floor", 5, 0},
                  {"start-up, realistic: observer on / off",
                   "startup/realistic/resolve, observer on", "startup/realistic/resolve", 0, 0},
                  {"start-up, largest: observer on / off", "startup/largest/resolve, observer on",
                   "startup/largest/resolve", 0, 0},
                  {"search, 26 names in 65,504 bytes: one pass / plain",
                   "search/65504-byte file/all at once", "search/65504-byte file/plain", 0, 0},
                  {"km5 check / km5 query, realistic sources", "km5/realistic/check",
                   "km5/realistic/query", 0, 0},
                  {"km5 check / km5 query, every source at its largest", "km5/largest/check",
                   "km5/largest/query", 4, 0}},
                 std::cout);
  print_per_entry(reporter, scenarios, entries, std::size(scenarios), std::cout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_reporting("startup_bench", [&] { return run(argc, argv); });
}
