// Harbour programs as whole processes, with Kalimor linked in against the same program without
// it: a program that asks its settings (its start-up is the measure) and Harbour's regression
// suite. Each iteration starts one process and waits for it; output goes to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/ratios.h"

extern char** environ;

namespace {

// Starts program with its standard output and error on /dev/null and waits for it.
void run_once(const std::string& program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(program + " failed");
  }
}

void register_program(const std::string& name, const std::string& program) {
  benchmark::RegisterBenchmark(name.c_str(), [program](benchmark::State& state) {
    for (auto _ : state) run_once(program);
  })->UseRealTime()->Unit(benchmark::kMillisecond);
}

int run(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  const std::string dir = HARBOUR_BENCH_DIR;
  // The EVAR variable gives the Kalimor build something to resolve, as a configured program has.
  ::setenv("DIREVA", "F:40;NOIDLE", 1);
  register_program("settings program, Kalimor", dir + "/settings_kalimor");
  register_program("settings program, plain", dir + "/settings_plain");
  register_program("hbtest, Kalimor", dir + "/hbtest_kalimor");
  register_program("hbtest, plain", dir + "/hbtest_plain");
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const std::vector<bench::Ratio> ratios{
      {"settings program start-up: Kalimor / plain", "settings program, Kalimor",
       "settings program, plain", 1.2, 0},
      {"hbtest: Kalimor / plain", "hbtest, Kalimor", "hbtest, plain", 0, 0},
  };
  return reporter.print(ratios, std::cout) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return bench::run_reporting("harbour_bench", [&] { return run(argc, argv); });
}
