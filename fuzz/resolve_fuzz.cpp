// Fuzz target: the whole resolution from the DIREVA variable, "//" arguments and files, started
// by a first query as the host makes it, then the answers of the lookups and of KM5VALUE.
// Input: a scenario (support/scenario.h).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "host/env.h"
#include "host/memory.h"
#include "host/options.h"
#include "host/file/sysops.h"
#include "settings/cfgfile.h"
#include "settings/lookup.h"
#include "settings/observer.h"
#include "settings/query.h"
#include "support/block.h"
#include "support/check.h"
#include "support/memfs.h"
#include "support/model.h"
#include "support/scenario.h"

namespace {

using kfuzz::shown;

// Wants line numbers, as km5 query --explain does, listens to every event as km5 check does,
// and checks every report it gets.
class LineObserver : public km5::ResolveObserver {
 public:
  LineObserver(const kfuzz::MemFs& fs, const std::string& context) : fs_(fs), context_(context) {}
  bool wants_lines() const override { return true; }
  void file_tried(const km5::FileReport& file) override {
    KF_CHECK(file.outcome != km5::FileOutcome::kRead || file.size == static_cast<long long>(file.raw.size()),
             "file «%s» read with %zu of %lld bytes: %s", shown(std::string(file.name)).c_str(),
             file.raw.size(), file.size, context_.c_str());
    texts_.emplace_back(file.raw);
  }
  void variable_read(std::string_view, std::string_view value) override { texts_.emplace_back(value); }
  void argument_read(int, std::string_view text) override { texts_.emplace_back(text); }
  void value_stored(int slot, const km5::Source& from, km5::Stored) override {
    slot_set(slot, from);
    // A configuration file's values are stored while it is the last text read.
    KF_CHECK(from.kind != km5::Source::kConfig || from.offset <= texts_.back().size() + 2,
             "value of slot %d at %zu, past its file's text: %s", slot, from.offset, context_.c_str());
  }
  void slot_set(int slot, const km5::Source& from) override {
    KF_CHECK(slot >= 0 && slot < static_cast<int>(km5::kSlotCount), "report for slot %d: %s", slot,
             context_.c_str());
    if (from.kind != km5::Source::kConfig && from.kind != km5::Source::kUserLog) return;
    const kfuzz::MemFile* f = fs_.find(from.name);
    KF_CHECK(f, "report names file «%s» that was not read: %s", shown(from.name).c_str(),
             context_.c_str());
    // CR LF, a lone CR and a lone LF each end a line; a line end at the end starts no line.
    int lines = 0;
    const std::string& b = f->bytes;
    for (std::size_t i = 0; i < b.size(); ++i) {
      if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') ++i;
      if (b[i] == '\r' || b[i] == '\n' || i + 1 == b.size()) ++lines;
    }
    KF_CHECK(from.number >= 1 && from.number <= lines, "line %d reported for «%s» of %d lines: %s",
             from.number, shown(from.name).c_str(), lines, context_.c_str());
  }

 private:
  const kfuzz::MemFs& fs_;
  const std::string& context_;
  std::vector<std::string> texts_;
};

// The block of the scenario and its arguments, as at program start.
// The resolution as the host's first query starts it, with an observer installed or not.
void first_query(const kfuzz::Scenario& s, kfuzz::MemFs& fs, km5::ResolveObserver* watching) {
  km5::ResolveObserver silent;
  km5::ScopedObserver guard(watching ? *watching : silent);
  host::ScopedSysOps seam(&fs);
  host::ScopedAllocFailure failing(host::nth_allocation_fails(s.fail_allocation));
  host::option_number("F");
}

// The keywords asked after the resolution: every stored name and a few that name nothing.
std::vector<std::string> keywords() {
  std::vector<std::string> list;
  for (int i = 0; i < static_cast<int>(km5::kSlotCount); ++i) list.emplace_back(km5::slot_name(i));
  for (const char* k : {"", "DIREVA", "DIREVAX", "swapk", "COLOURS", "NOSUCH"}) list.emplace_back(k);
  return list;
}

void check_answers(const kfuzz::model::Block& model, const std::string& context) {
  const char* block = reinterpret_cast<const char*>(km5::block_bytes());
  for (const std::string& k : keywords()) {
    const char* answer = host::option_text(k.c_str());
    std::uint8_t kind = 0;
    auto expected = model.lookup(k.c_str(), kind);
    KF_CHECK(!answer == !expected, "«%s» answers %s, the rules %s: %s", shown(k).c_str(),
             answer ? "a text" : "none", expected ? "a text" : "none", context.c_str());
    KF_CHECK(km5::state().last_kind == kind, "«%s» leaves kind %02X, the rules %02X: %s",
             shown(k).c_str(), km5::state().last_kind, kind, context.c_str());
    if (!answer) continue;
    KF_CHECK((answer >= block && answer < block + km5::kBlockSize) || std::strcmp(answer, "ON") == 0,
             "«%s» answers outside the block: %s", shown(k).c_str(), context.c_str());
    KF_CHECK(*expected == answer, "«%s» answers «%s», the rules «%s»: %s", shown(k).c_str(),
             shown(answer).c_str(), shown(*expected).c_str(), context.c_str());
    KF_CHECK(host::option_number(k.c_str()) == host::number_from_answer(answer),
             "numeric lookup of «%s» disagrees with its text: %s", shown(k).c_str(), context.c_str());
  }
  for (int n = 1; n <= static_cast<int>(km5::kSlotCount); ++n) {
    std::string value = km5::value_of(host::Item::number(n));
    std::uint8_t kind = 0;
    auto expected = model.lookup(km5::slot_name(n - 1), kind);
    std::string want = expected ? (expected->empty() ? "ON" : *expected)
                       : ((kind & 0x7F) == km5::kSwitch || (kind & 0x7F) == km5::kSwitchUdk) ? "OFF"
                                                                                              : "NULL";
    KF_CHECK(value == want, "KM5VALUE(%d) gives «%s», the rules «%s»: %s", n, shown(value).c_str(),
             shown(want).c_str(), context.c_str());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kfuzz::Scenario s = kfuzz::parse_scenario(data, size);
  const std::string context = kfuzz::describe(s);
  kfuzz::MemFs& fs = kfuzz::stage(s);
  const std::vector<std::string> args = kfuzz::command_line(s);

  kfuzz::start_fresh(s);
  const km5::Image before = kfuzz::current_image();
  const std::size_t live = host::mem_counters().live_blocks;
  kfuzz::DescriptorProbe probe;
  LineObserver lines(fs, context);
  first_query(s, fs, s.lines ? &lines : nullptr);

  KF_CHECK(!km5::state().first_query, "the first query did not resolve: %s", context.c_str());
  KF_CHECK(fs.open_handles() == 0, "file left open: %s", context.c_str());
  KF_CHECK(probe.still_free(), "a real file left open: %s", context.c_str());
  KF_CHECK(host::mem_counters().live_blocks == live, "memory left taken: %s", context.c_str());
  kfuzz::check_block(before, "resolution");

  kfuzz::model::Block model(before);
  kfuzz::model::World world{&fs, args, s.fail_allocation};
  kfuzz::model::Resolver(model, world).resolve();
  kfuzz::compare_block(model.image(), "resolution", context);

  {
    host::ScopedSysOps seam(&fs);
    const std::size_t reads = fs.opened().size();
    check_answers(model, context);
    KF_CHECK(fs.opened().size() == reads, "a later query read files again: %s", context.c_str());
  }
  kfuzz::compare_block(model.image(), "after the queries", context);

  // The same run with every event listened to gives the same slots as the run above.
  const km5::Image resolved = kfuzz::current_image();
  LineObserver every(fs, context);
  kfuzz::start_fresh(s);
  first_query(s, fs, &every);
  kfuzz::compare_block(resolved, "resolution with an observer", context);
  return 0;
}
