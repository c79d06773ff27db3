// Fuzz target: km5 check's account of a whole resolution (the DIREVA variable, "//" arguments,
// files), told from what the observer heard and printed both ways. Every value the resolution
// stored must be found at an entry of km5 check's reading of its text, and the account must tell
// the story km5 query --explain tells (the entry that set each slot last, the summary, status
// and JSON). Input: a scenario (support/scenario.h).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/env.h"
#include "host/file/sysops.h"
#include "host/memory.h"
#include "host/options.h"
#include "settings/lookup.h"
#include "settings/observer.h"
#include "settings/refblock.h"
#include "settings/search.h"
#include "support/block.h"
#include "support/check.h"
#include "support/memfs.h"
#include "support/scenario.h"
#include "tests/support/check_story.h"
#include "tools/check/entries.h"
#include "tools/check/record.h"
#include "tools/check/sources.h"
#include "tools/check/text_printer.h"

namespace {

// Whether v lies at an entry of its source's text that names its slot.
bool found_at_entry(const km5tool::SourceRecord& r, const km5tool::StoredValue& v) {
  bool env = r.kind == km5tool::SourceRecord::kVariable;
  for (const auto& e : km5tool::split_entries(r.text, env)) {
    bool at = v.from.keyword_offset == e.start;
    std::string sought = r.role == km5::FileRole::kUserLog && r.kind == km5tool::SourceRecord::kFile
                             ? std::string()
                             : std::string(km5::slot_name(v.slot));
    if (at && (sought.empty() || km5::keyword_matches(e.keyword, sought))) return true;
  }
  return false;
}

// The account printed for people too, as km5 check prints it.
void print_text(const km5tool::Branded& branded, const std::vector<km5tool::SourceRecord>& records,
                const std::vector<std::string>& args) {
  std::FILE* sink = std::fopen("/dev/null", "w");
  if (!sink) return;
  {
    km5tool::TextPrinter printer(sink);
    km5tool::tell_account("prog", branded, records, args, printer);
  }
  std::fclose(sink);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kfuzz::Scenario s = kfuzz::parse_scenario(data, size);
  const std::string context = kfuzz::describe(s);
  kfuzz::MemFs& fs = kfuzz::stage(s);
  const std::vector<std::string> args = kfuzz::command_line(s);
  kfuzz::start_fresh(s);
  km5tool::Branded branded;
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) {
    branded[static_cast<std::size_t>(i)].flag = km5::slot_flag(i);
    if (km5::slot_capacity(i) > 0) branded[static_cast<std::size_t>(i)].text = km5::slot_text(i);
  }
  km5tool::Recorder recorder;
  km5tool::Explainer explainer;
  check_story::Tee both(recorder, explainer);
  {
    km5::ScopedObserver watching(both);
    host::ScopedSysOps seam(&fs);
    host::ScopedAllocFailure failing(host::nth_allocation_fails(s.fail_allocation));
    host::option_number("F");
  }
  for (const auto& r : recorder.sources()) {
    for (const auto& v : r.values) {
      KF_CHECK(found_at_entry(r, v), "value of slot %d at %zu is at no entry of its text: %s", v.slot,
               v.from.offset, context.c_str());
    }
  }
  const check_story::Told told = check_story::told(branded, recorder.sources(), args);
  const std::string why = check_story::disagreement(told, explainer);
  KF_CHECK(why.empty(), "check and --explain disagree: %s: %s", kfuzz::shown(why).c_str(), context.c_str());
  print_text(branded, recorder.sources(), args);
  return 0;
}
