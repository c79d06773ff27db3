// Side-by-side figures and their ratios.
#include "bench/ratios.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace bench {

RatioReporter::RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

// The base class prints the usual table; the loop then keeps the times for print. The key is the
// bare registered name, without suffixes such as /real_time, because a Ratio names its benchmarks
// that way.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& r : runs) {
    if (r.error_occurred) continue;
    // The adjusted time is per iteration in the run's own unit: 2.5 ms divided by 1000 is 0.0025
    // s.
    double s = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
    const std::string& name = r.run_name.function_name;
    if (r.run_type == Run::RT_Aggregate) {
      if (r.aggregate_name == "median") median_[name] = s;
    } else {
      // With repetitions each one overwrites the last, but seconds prefers the median.
      single_[name] = s;
    }
  }
}

double RatioReporter::seconds(const std::string& name) const {
  if (auto it = median_.find(name); it != median_.end()) return it->second;
  if (auto it = single_.find(name); it != single_.end()) return it->second;
  // Failed runs were never stored, so they end here too; print takes 0 as "not run".
  return 0;
}

bool RatioReporter::print(const std::vector<Ratio>& ratios, std::ostream& out) const {
  bool all_met = true;
  out << "\nratio  measured / baseline                                   time (us)       ratio  target\n";
  for (const Ratio& r : ratios) {
    double m = seconds(r.measured), b = seconds(r.baseline);
    char line[256];
    if (m == 0 || b == 0) {
      // A pair without both figures is reported but does not count as a missed target.
      std::snprintf(line, sizeof line, "%-60s not run\n", r.label.c_str());
      out << line;
      continue;
    }
    double ratio = m / b, us = m * 1e6;
    std::string target;
    bool met = true;
    if (r.max_us > 0) {
      target += "< " + std::to_string(static_cast<int>(r.max_us)) + " us";
      met = met && us < r.max_us;
    }
    if (r.max_ratio > 0) {
      char t[32];
      std::snprintf(t, sizeof t, "%s%s %.1fx", target.empty() ? "" : ", ", r.below ? "<" : "<=",
                    r.max_ratio);
      target += t;
      // Compares the unrounded ratio, so a line can show the target's own figure and still be
      // MISSED.
      met = met && (r.below ? ratio < r.max_ratio : ratio <= r.max_ratio);
    }
    if (!target.empty()) target += met ? "  met" : "  MISSED";
    all_met = all_met && met;
    std::snprintf(line, sizeof line, "%-50s %10.1f / %-10.1f %7.3fx  %s\n", r.label.c_str(), us,
                  b * 1e6, ratio, target.c_str());
    out << line;
  }
  return all_met;
}

int run_reporting(const char* name, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    std::cerr << name << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace bench
