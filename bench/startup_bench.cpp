// Start-up cost of the library: the whole resolution from scratch in every iteration (fresh
// block, arguments, install, one host query) on real files, side by side with the floor of
// reading the same files once and passing over their bytes once.
#include <benchmark/benchmark.h>

#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "bench/ratios.h"
#include "bench/scenario.h"
#include "host/env.h"
#include "host/item.h"
#include "host/options.h"
#include "settings/lookup.h"
#include "settings/query.h"
#include "settings/refblock.h"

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

void floor(benchmark::State& state, const bench::Scenario* s) {
  bench::enter(*s);
  for (auto _ : state) benchmark::DoNotOptimize(bench::read_floor(s->files));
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
    benchmark::RegisterBenchmark(("startup/" + s.name + "/floor").c_str(), floor, &s)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
  }
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::current_path(home);
  reporter.print({{"start-up, realistic sources", "startup/realistic/resolve",
                   "startup/realistic/floor", 0, 50},
                  {"start-up, every source at its largest", "startup/largest/resolve",
                   "startup/largest/floor", 5, 0}},
                 std::cout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "startup_bench: " << e.what() << "\n";
    return 1;
  }
}
