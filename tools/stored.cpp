// Slot views of a stored block, and the brander's failures reported.
#include "tools/stored.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "settings/query.h"
#include "settings/refblock.h"
#include "settings/search.h"
#include "tools/commands.h"
#include "tools/json.h"

namespace km5tool {
namespace {

// Decodes a block read from a file into one view per slot, and words slots and failures for the
// commands. A block's layout tells where each name and cell lies in the body; a cell is a kind
// byte followed by its text. Reads pass through read_stored_warned, so its warning appears for one
// file and for lists alike, and start_from_stored goes on to put the block in memory.
std::string cell_text(const std::uint8_t* cell, std::size_t capacity) {
  const char* text = reinterpret_cast<const char*>(cell + 1);
  return std::string(text, strnlen(text, capacity));
}

}  // namespace

constexpr std::size_t kSerialChars = km5::kSerialBytes;

std::vector<SlotView> slot_views(const km5brand::StoredBlock& block) {
  const std::uint8_t* body = block.body().data();
  std::vector<SlotView> views;
  for (std::size_t i = 0; i < km5::kSlotCount; ++i) {
    SlotView v;
    v.number = static_cast<int>(i) + 1;
    const char* name = reinterpret_cast<const char*>(body + block.layout.name_at[i]);
    v.name = std::string(name, strnlen(name, km5::kBodySize - block.layout.name_at[i]));
    v.name = std::string(km5::sought_keyword(v.name));  // as KM5NAME gives it
    const std::uint8_t* cell = body + block.layout.cell_at[i];
    v.kind = cell[0] & 0x7F;
    v.flag = (cell[0] & km5::kFlag) != 0;
    v.is_switch = km5::is_switch_kind(static_cast<std::uint8_t>(v.kind));
    if (!v.is_switch && v.flag) {
      std::size_t capacity = block.layout.capacity(i);
      if (i == km5::SERIAL && capacity >= kSerialChars) {
        // Unscrambled as the program does at start: up to the first zero byte.
        std::uint8_t text[kSerialChars + 1] = {};
        std::memcpy(text, cell + 1, kSerialChars);
        km5::unscramble_serial_text(std::span(text).first<kSerialChars>());
        v.value = reinterpret_cast<const char*>(text);
      } else {
        v.value = cell_text(cell, capacity);
      }
      v.value = std::string(km5::without_cell_padding(v.value));
    }
    views.push_back(v);
  }
  return views;
}

bool same_slot(const SlotView& a, const SlotView& b) {
  // The slot number is not compared, and is_switch needs no test because it follows from the kind.
  return a.name == b.name && a.kind == b.kind && a.flag == b.flag && a.value == b.value;
}

const char* kind_name(int kind) {
  // Indexed by kind, 0 to 8, so the order is fixed; a new name also needs the bound below raised.
  static const char* const kNames[] = {"none",     "path",        "switch",
                                       "number",   "short text",  "env name",
                                       "serial",   "switch keyword", "keyword value"};
  return kind >= 0 && kind <= 8 ? kNames[kind] : "unknown";
}

std::string shown_value(const SlotView& v) {
  if (v.is_switch) return v.flag ? "ON" : "OFF";
  if (!v.flag) return "not set";
  return "\"" + escaped(v.value) + "\"";
}

std::string slot_json_members(const SlotView& v) {
  std::string value = v.is_switch ? (v.flag ? "\"value\": \"ON\"" : "\"value\": \"OFF\"")
                      : v.flag    ? json::text_member("value", v.value)
                                  : "\"value\": null";
  return "\"number\": " + std::to_string(v.number) + ", " + json::text_member("name", v.name) +
         ", \"kind\": " + std::to_string(v.kind) + ", \"kind_name\": " +
         json::quoted(kind_name(v.kind)) + ", \"flag\": " + (v.flag ? "true" : "false") + ", " +
         value;
}

int report_failure(const std::string& message, km5brand::Code code) {
  const int n = static_cast<int>(code);
  std::fprintf(stderr, "km5: %s (code %d)\n", message.c_str(), n);
  // Exit statuses are not negative: code -5 ends as status 5.
  return n < 0 ? -n : n;
}

int report_failure(const km5brand::Result& result) {
  // Escaped here because the overload above prints its message as it is.
  return report_failure(escaped(result.cause), result.code);
}

km5brand::Result read_stored_warned(const std::string& file, km5brand::StoredBlock& block) {
  km5brand::Result r = km5brand::read_stored(file, block);
  // Told whether or not the read succeeded, and on standard error, so JSON on standard output
  // stays intact.
  if (!r.note.empty()) std::fprintf(stderr, "km5: warning: %s\n", escaped(r.note).c_str());
  return r;
}

int read_stored_or_report(const std::string& file, km5brand::StoredBlock& block) {
  km5brand::Result r = read_stored_warned(file, block);
  return r.ok() ? 0 : report_failure(r);
}

int start_from_stored(const std::string& file, std::vector<std::string>& program,
                      bool* lends_privileges) {
  km5brand::StoredBlock block;
  // On failure it returns before program or the block in memory has been touched.
  if (int status = read_stored_or_report(file, block)) return status;
  if (lends_privileges) *lends_privileges = block.lends_privileges;
  // program must already hold an entry for the name; this overwrites it and adds none.
  program[0] = file;
  km5::load_stored_body(block.body());
  return 0;
}

}  // namespace km5tool
