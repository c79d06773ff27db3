// kalimor::init, value, path, name and source: the C++ interface for programs, over the same
// answers that KM5VALUE and KM5NAME give the host.
#include <mutex>
#include <string>
#include <vector>

#include "host/dosfile.h"
#include "host/env.h"
#include "host/state.h"
#include "host/text.h"
#include "kalimor/settings.h"
#include "settings/lookup.h"
#include "settings/query.h"
#include "settings/refblock.h"
#include "settings/sources.h"

extern "C" bool kalimor_settings_link();

namespace kalimor {
namespace {

bool started = false;
// After host::reset_for_tests the host's own lookups are back: the next query installs again.
const bool reset_registered = host::add_reset([] { started = false; });

// A program that queries without init still answers from the slots, not from the host's own
// lookup of CLIPPER. Under the host run time the lookups are in place already; putting the same
// entries in again changes nothing.
void start_if_needed() {
  if (started) return;
  started = true;
  // Keeps the host registration (KM5VALUE, KM5NAME, the install) in every program that links
  // this interface statically.
  if (kalimor_settings_link()) km5::install();
}

Source::Kind kind_of(km5::Source::Kind k) {
  switch (k) {
    case km5::Source::kBranded: return Source::Kind::branded;
    case km5::Source::kConfig: return Source::Kind::config;
    case km5::Source::kUserLog: return Source::Kind::user_log;
    case km5::Source::kEnvironment: return Source::Kind::environment;
    case km5::Source::kArgument: return Source::Kind::argument;
  }
  return Source::Kind::unknown;
}

}  // namespace

InitStatus init(int argc, const char* const* argv, Options options) {
  // The slots are resolved once: arguments or a source record given now would describe a
  // resolution that never ran.
  if (!km5::state().first_query) return InitStatus::resolved;
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv && argv[i]; ++i) args.emplace_back(argv[i]);
  host::set_args(std::move(args));
  if (options.sources || options.source_lines) remember_sources(options.source_lines);
  started = false;
  start_if_needed();
  return InitStatus::ok;
}

void remember_sources(bool with_lines) { km5::remember_sources(with_lines); }

std::string Value::str() const {
  switch (kind) {
    case Kind::on: return "ON";
    case Kind::off: return "OFF";
    case Kind::text: return text;
    default: return "NULL";
  }
}

namespace {

// The lookup leaves the matched slot's kind in the library's state for the answer to read, so
// queries from several threads take turns; the slots themselves no longer change.
std::mutex query_turn;

}  // namespace

Value value(std::string_view keyword) {
  // The lookup takes a zero-terminated keyword, so a zero byte ends it.
  const std::string k(host::up_to_zero(keyword));
  std::lock_guard<std::mutex> turn(query_turn);
  start_if_needed();
  return km5::without_cell_padding(km5::answer(k.c_str()));
}

Value value(int number) {
  std::lock_guard<std::mutex> turn(query_turn);
  start_if_needed();
  return km5::without_cell_padding(km5::answer(number - 1));
}

namespace {

std::optional<std::string> path_of(const Value& v) {
  if (v.kind != Value::Kind::text) return std::nullopt;
  return host::dos_path_to_make(v.text);
}

}  // namespace

std::optional<std::string> path(std::string_view keyword) { return path_of(value(keyword)); }

std::optional<std::string> path(int number) { return path_of(value(number)); }

std::optional<std::string> name(int number) { return km5::short_name(number - 1); }

std::string Source::str() const {
  if (kind == Kind::unknown) return "unknown";
  km5::Source s;
  s.name = name;
  s.number = number;
  for (km5::Source::Kind k : {km5::Source::kBranded, km5::Source::kConfig, km5::Source::kUserLog,
                              km5::Source::kEnvironment, km5::Source::kArgument}) {
    if (kind_of(k) == kind) s.kind = k;
  }
  return s.str();
}

Source source(int number) {
  if (number < 1 || number > slot_count || !km5::remembering_sources()) return {};
  // The first query resolves; asking by number keeps the query functions' own rules.
  if (km5::state().first_query) value(number);
  const km5::Source& s = km5::remembered_source(number - 1);
  return {kind_of(s.kind), s.name, s.number};
}

}  // namespace kalimor
