// Host start-up and its settings queries.
#include "host/startup.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "host/env.h"
#include "host/options.h"

namespace host {
namespace {

std::vector<Initializer>& initializers() {
  static std::vector<Initializer> list;
  return list;
}

HostRecord& current() {
  static HostRecord r;
  return r;
}

std::int16_t ask(HostRecord& r, const char* keyword) {
  r.queries.emplace_back(keyword);
  return option_number(keyword);
}

bool present(HostRecord& r, const char* keyword) { return ask(r, keyword) != -1; }

int cache_style(std::int16_t n) { return n == -1 ? 0 : n == 0 ? 1 : n; }

std::string swap_path(const char* answer) {
  if (!answer) return "\\";
  std::string_view p(answer);
  if (!p.empty() && (p.front() == '\'' || p.front() == '"')) p.remove_prefix(1);
  std::size_t end = std::min(p.find_first_of(" '\""), std::size_t{66});
  return std::string(p.substr(0, end));
}

}  // namespace

bool add_initializer(Initializer fn) {
  initializers().push_back(fn);
  return true;
}

void run_initializers() {
  for (Initializer fn : initializers()) fn();
}

HostRecord read_settings() {
  HostRecord r;
  if (std::int16_t f = ask(r, "F"); f != -1) r.files = f;
  r.info = present(r, "INFO");
  r.noidle = present(r, "NOIDLE");
  r.squawk = present(r, "SQUAWK");
  r.xsafe = present(r, "XSAFE");
  r.u = present(r, "U");
  r.noalert = present(r, "NOALERT");
  r.cgacurs = present(r, "CGACURS");
  r.badcache = cache_style(ask(r, "BADCACHE"));
  r.swaptrace = cache_style(ask(r, "SWAPTRACE"));
  r.info = present(r, "INFO") || r.info;
  if (std::int16_t n = ask(r, "XSEG"); n != -1) r.xseg = std::clamp<int>(n, 4, 16);
  std::int16_t x = ask(r, "X");
  r.x_kb = x == -1 ? 0 : x;
  if (std::int16_t e = ask(r, "E"); e != -1) r.ems_kb = std::min<int>(e, kEmsLimit);
  // The swap size is a 16-bit word (its range reaches 64,000), not a signed number.
  if (std::int16_t s = ask(r, "SWAPK"); s != -1) {
    r.swap_kb = std::clamp<int>(static_cast<std::uint16_t>(s), 256, 64000);
  }
  r.info = present(r, "INFO") || r.info;
  if (std::int16_t s = ask(r, "STDERR"); s != -1) r.stderr_handle = s == 0 ? 1 : s;
  std::int16_t d = ask(r, "DYNF");
  r.dynf = std::clamp<int>(d == -1 ? 2 : d, 1, 8);
  r.queries.emplace_back("SWAPPATH");
  r.swappath = swap_path(option_text("SWAPPATH"));
  if (std::int16_t f = ask(r, "F"); f != -1) r.files = f;
  r.info = present(r, "INFO") || r.info;
  return r;
}

const HostRecord& record() { return current(); }

std::vector<std::pair<std::string, std::string>> record_fields(const HostRecord& r) {
  auto n = [](int v) { return std::to_string(v); };
  return {{"F", n(r.files)},          {"X", n(r.x_kb)},
          {"E", n(r.ems_kb)},         {"SWAPK", n(r.swap_kb)},
          {"DYNF", n(r.dynf)},        {"XSEG", n(r.xseg)},
          {"STDERR", n(r.stderr_handle)}, {"SWAPPATH", r.swappath},
          {"INFO", n(r.info)},        {"NOIDLE", n(r.noidle)},
          {"SQUAWK", n(r.squawk)},    {"XSAFE", n(r.xsafe)},
          {"U", n(r.u)},              {"NOALERT", n(r.noalert)},
          {"CGACURS", n(r.cgacurs)},  {"BADCACHE", n(r.badcache)},
          {"SWAPTRACE", n(r.swaptrace)}};
}

int start(int argc, char** argv, MainProc main_proc) {
  set_args(std::vector<std::string>(argv, argv + argc));
  run_initializers();
  current() = read_settings();
  if (current().info) {
    for (const auto& [keyword, value] : record_fields(current())) {
      std::fprintf(stderr, "host\t%s\t%s\n", keyword.c_str(), value.c_str());
    }
  }
  if (main_proc) main_proc();
  return 0;
}

}  // namespace host
