// Side-by-side figures: a console reporter that keeps each benchmark's time per iteration, and
// the ratios of pairs of benchmarks from the same run, printed after it with their targets.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
  std::string label;
  std::string measured;  // benchmark name
  std::string baseline;  // benchmark name
  double max_ratio = 0;  // target on measured / baseline; 0 for none
  double max_us = 0;     // target on measured alone, in microseconds; 0 for none
  bool below = false;    // the ratio must stay below max_ratio, not merely reach it
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter();  // colours only on a terminal
  void ReportRuns(const std::vector<Run>& runs) override;
  // Seconds per iteration: the median when repetitions were asked for, else the run's figure.
  double seconds(const std::string& name) const;
  // Prints one line per ratio; false when a target was missed.
  bool print(const std::vector<Ratio>& ratios, std::ostream& out) const;

 private:
  std::map<std::string, double> single_, median_;
};

// Runs a benchmark program's body; an exception ends the program with "NAME: what" on standard
// error and status 1.
int run_reporting(const char* name, const std::function<int()>& body);

}  // namespace bench
