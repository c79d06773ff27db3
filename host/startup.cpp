// Host start-up and its settings queries, driven by one table of the settings the host reads.
#include "host/startup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "host/env.h"
#include "host/options.h"
#include "host/state.h"

namespace host {
namespace {

// How the host treats the answer to one of its queries. Numbers are the numeric lookup's
// answers; -1 (absent) leaves the host's default for every treatment.
enum class Treatment : std::uint8_t {
  kNumber,       // the number as it comes
  kPresence,     // a switch: any answer turns it on, and asked again it stays on
  kInRange,      // the number held to low..high
  kWordInRange,  // the answer as a 16-bit word (its range reaches 64,000), held to low..high
  kSmallerOf,    // the smaller of the number and high
  kZeroIsOne,    // 0 gives 1, any other number as it comes
  kPath,         // text: one leading quote skipped, ends at a space or quote or after high
};

struct HostSetting {
  const char* keyword;
  Treatment how;
  int low = 0, high = 0;  // the bounds the treatment names
  int absent = 0;         // the host's default (numbers)
  std::string_view absent_path = {};
  int HostRecord::*number = nullptr;  // the record field: one of these three
  bool HostRecord::*flag = nullptr;
  std::string HostRecord::*text = nullptr;
};

constexpr HostSetting number(const char* keyword, Treatment how, int absent,
                             int HostRecord::*field, int low = 0, int high = 0) {
  return {keyword, how, low, high, absent, {}, field, nullptr, nullptr};
}
constexpr HostSetting presence(const char* keyword, bool HostRecord::*field) {
  return {keyword, Treatment::kPresence, 0, 0, 0, {}, nullptr, field, nullptr};
}
constexpr HostSetting path(const char* keyword, std::string_view absent, int longest,
                           std::string HostRecord::*field) {
  return {keyword, Treatment::kPath, 0, longest, 0, absent, nullptr, nullptr, field};
}

constexpr int kEmsLimit = 8192;  // the host's own limit for E

using enum Treatment;
// Every setting the host reads, in the order in which the record is printed.
constexpr std::array kSettings{
    number("F", kNumber, 20, &HostRecord::files),
    number("X", kNumber, 0, &HostRecord::x_kb),  // kilobytes; absent reads as 0
    number("E", kSmallerOf, kEmsLimit, &HostRecord::ems_kb, 0, kEmsLimit),
    number("SWAPK", kWordInRange, 0, &HostRecord::swap_kb, 256, 64000),
    number("DYNF", kInRange, 2, &HostRecord::dynf, 1, 8),
    number("XSEG", kInRange, 0, &HostRecord::xseg, 4, 16),
    number("STDERR", kZeroIsOne, 2, &HostRecord::stderr_handle),
    path("SWAPPATH", "\\", 66, &HostRecord::swappath),  // none: the root of the current drive
    presence("INFO", &HostRecord::info),
    presence("NOIDLE", &HostRecord::noidle),
    presence("SQUAWK", &HostRecord::squawk),
    presence("XSAFE", &HostRecord::xsafe),
    presence("U", &HostRecord::u),
    presence("NOALERT", &HostRecord::noalert),
    presence("CGACURS", &HostRecord::cgacurs),
    number("BADCACHE", kZeroIsOne, 0, &HostRecord::badcache),
    number("SWAPTRACE", kZeroIsOne, 0, &HostRecord::swaptrace),
};

// The host's own order of asking: F twice, INFO at four places.
constexpr std::string_view kQueryOrder[] = {
    "F",         "INFO", "NOIDLE", "SQUAWK", "XSAFE",  "U",    "NOALERT",  "CGACURS", "BADCACHE",
    "SWAPTRACE", "INFO", "XSEG",   "X",      "E",      "SWAPK", "INFO",    "STDERR",  "DYNF",
    "SWAPPATH",  "F",    "INFO"};

constexpr std::size_t row_of(std::string_view keyword) {
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    if (std::string_view(kSettings[i].keyword) == keyword) return i;
  }
  return kSettings.size();
}

constexpr auto kQueryRows = [] {
  std::array<std::size_t, std::size(kQueryOrder)> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = row_of(kQueryOrder[i]);
  return rows;
}();

static_assert(std::ranges::all_of(kQueryRows, [](std::size_t r) { return r < kSettings.size(); }),
              "every query names a setting of the table");
static_assert(std::ranges::all_of(kSettings, [](const HostSetting& s) {
                return std::ranges::find(kQueryOrder, s.keyword) != std::end(kQueryOrder);
              }), "every setting of the table is asked for");

std::string swap_path(const char* answer, const HostSetting& s) {
  if (!answer) return std::string(s.absent_path);
  std::string_view p(answer);
  if (!p.empty() && (p.front() == '\'' || p.front() == '"')) p.remove_prefix(1);
  std::size_t end = std::min(p.find_first_of(" '\""), static_cast<std::size_t>(s.high));
  return std::string(p.substr(0, end));
}

int treated(const HostSetting& s, std::int16_t n) {
  switch (s.how) {
    case kInRange: return std::clamp<int>(n, s.low, s.high);
    case kWordInRange: return std::clamp<int>(static_cast<std::uint16_t>(n), s.low, s.high);
    case kSmallerOf: return std::min<int>(n, s.high);
    case kZeroIsOne: return n == 0 ? 1 : n;
    default: return n;
  }
}

// One query of the host, and what it keeps of the answer.
void ask(HostRecord& r, const HostSetting& s) {
  r.queries.emplace_back(s.keyword);
  if (s.how == kPath) {
    r.*s.text = swap_path(option_text(s.keyword), s);
    return;
  }
  std::int16_t n = option_number(s.keyword);
  if (s.how == kPresence) {
    r.*s.flag = r.*s.flag || n != -1;
  } else if (n != -1) {
    r.*s.number = treated(s, n);
  }
}

}  // namespace

HostRecord::HostRecord() {
  for (const HostSetting& s : kSettings) {
    if (s.number) this->*s.number = s.absent;
    if (s.flag) this->*s.flag = false;
    if (s.text) this->*s.text = std::string(s.absent_path);
  }
}

bool add_initializer(Initializer fn) {
  detail::state().initializers.push_back(fn);
  return true;
}

void run_initializers() {
  for (Initializer fn : detail::state().initializers) fn();
}

HostRecord read_settings() {
  HostRecord r;
  for (std::size_t row : kQueryRows) ask(r, kSettings[row]);
  return r;
}

const HostRecord& record() { return detail::state().record; }

std::vector<std::pair<std::string, std::string>> record_fields(const HostRecord& r) {
  std::vector<std::pair<std::string, std::string>> fields;
  for (const HostSetting& s : kSettings) {
    std::string value = s.text ? r.*s.text : std::to_string(s.flag ? int{r.*s.flag} : r.*s.number);
    fields.emplace_back(s.keyword, std::move(value));
  }
  return fields;
}

int start(int argc, char** argv, MainProc main_proc) {
  set_args(std::vector<std::string>(argv, argv + argc));
  run_initializers();
  HostRecord& r = detail::state().record;
  r = read_settings();
  if (r.info) {
    for (const auto& [keyword, value] : record_fields(r)) {
      std::fprintf(stderr, "host\t%s\t%s\n", keyword.c_str(), value.c_str());
    }
  }
  return main_proc ? main_proc() : 0;
}

}  // namespace host
