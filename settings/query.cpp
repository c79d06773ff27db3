// Query functions.
#include "settings/query.h"

#include <cstring>

#include "host/options.h"
#include "host/text.h"
#include "settings/refblock.h"
#include "settings/search.h"

namespace km5 {
namespace {

using Answer = kalimor::Value::Kind;

// The slot index for a numeric argument of 1 to 28, or -1.
int slot_for(const host::Frame& f) {
  if (!(f.parinfo(1) & host::kNumeric)) return -1;
  // The range is tested on the double, before the cast, which is undefined for values an int
  // cannot hold. The negated test also turns away NaN. A fraction is cut: 28.9 gives index 27, 0.5
  // gives -1.
  double n = f.param(1)->num();
  if (!(n >= 1 && n < 29)) return -1;
  return static_cast<int>(n) - 1;
}

bool is_switch(std::uint8_t kind_byte) { return is_switch_kind(kind_byte & 0x7F); }

}  // namespace

kalimor::Value answer(const char* keyword) {
  const char* text = host::option_text(keyword);
  // Read only after the lookup, which leaves the matched kind byte here; read earlier, it would
  // describe the previous query.
  bool a_switch = is_switch(state().last_kind);
  if (!text) return {a_switch ? Answer::off : Answer::null, {}};
  if (a_switch || !*text) return {Answer::on, {}};
  return {Answer::text, text};
}

kalimor::Value answer(int index) {
  if (index < 0 || index >= static_cast<int>(kSlotCount)) return {};
  return answer(slot_name(index));
}

std::string_view without_cell_padding(std::string_view cell_text) {
  return host::drop_trailing_spaces(cell_text);
}

kalimor::Value without_cell_padding(kalimor::Value v) {
  if (v.kind != Answer::text) return v;
  // Only the tail is dropped, so shortening to the trimmed size is enough: "ab  " becomes "ab",
  // and two spaces become an empty text, reported as on.
  v.text.resize(without_cell_padding(v.text).size());
  if (v.text.empty()) return {Answer::on, {}};
  return v;
}

std::optional<std::string> short_name(int index) {
  if (index < 0 || index >= static_cast<int>(kSlotCount)) return std::nullopt;
  return std::string(sought_keyword(slot_name(index)));
}

void km5value(host::Frame& f) {
  if (f.parinfo(0) >= 1 && (f.parinfo(1) & host::kCharacter)) {
    f.retc(answer(f.param(1)->str().c_str()).str());
  } else {
    // An unusable argument arrives as index -1, which gives the null answer.
    f.retc(answer(slot_for(f)).str());
  }
}

void km5name(host::Frame& f) {
  std::optional<std::string> name = short_name(f.parinfo(0) >= 1 ? slot_for(f) : -1);
  f.retc(name ? *name : "NULL");
}

// Runs the host function on a one-argument frame, so the cell's trailing spaces stay in the
// result.
std::string value_of(const host::Item& arg) {
  host::Frame f({arg});
  km5value(f);
  return f.result().str();
}

std::string name_of(const host::Item& arg) {
  host::Frame f({arg});
  km5name(f);
  return f.result().str();
}

}  // namespace km5
