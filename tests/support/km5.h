// Running the build's km5 (KM5_EXE, which the test's target defines) from a test, in the current
// directory: its status and both streams.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

#ifndef KM5_EXE
#error "the test target defines KM5_EXE, the path of the km5 it tests"
#endif

namespace testing_support {

// km5 with these arguments, its streams caught in "out" and "err" (change them before running
// when the directory's own files matter).
inline Program km5_program(const std::vector<std::string>& args) {
  std::vector<std::string> argv{KM5_EXE};
  argv.insert(argv.end(), args.begin(), args.end());
  return capturing(std::move(argv));
}

// In the test's own environment.
inline Captured km5(const std::vector<std::string>& args) { return captured(km5_program(args)); }

// In exactly this environment (NAME=VALUE), nothing inherited.
inline Captured km5(const std::vector<std::string>& args, std::vector<std::string> env) {
  Program p = km5_program(args);
  p.env_extra = std::move(env);
  p.inherit_env = false;
  return captured(p);
}

}  // namespace testing_support
