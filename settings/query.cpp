// Query functions.
#include "settings/query.h"

#include <cstring>

#include "host/options.h"
#include "settings/refblock.h"

namespace km5 {
namespace {

// The slot index for a numeric argument of 1 to 28, or -1.
int slot_for(const host::Frame& f) {
  if (!(f.parinfo(1) & host::kNumeric)) return -1;
  double n = f.param(1)->num();
  if (!(n >= 1 && n < 29)) return -1;
  return static_cast<int>(n) - 1;
}

}  // namespace

void km5value(host::Frame& f) {
  std::string keyword;
  if (f.parinfo(0) >= 1 && (f.parinfo(1) & host::kCharacter)) {
    keyword = f.param(1)->str();
  } else if (int i = slot_for(f); i >= 0) {
    keyword = slot_name(i);
  } else {
    f.retc("NULL");
    return;
  }
  const char* answer = host::option_text(keyword.c_str());
  if (answer) {
    f.retc(*answer ? answer : "ON");
    return;
  }
  std::uint8_t kind = state().last_kind & 0x7F;
  f.retc(kind == kSwitch || kind == kSwitchUdk ? "OFF" : "NULL");
}

void km5name(host::Frame& f) {
  int i = f.parinfo(0) >= 1 ? slot_for(f) : -1;
  if (i < 0) {
    f.retc("NULL");
    return;
  }
  const char* name = slot_name(i);
  f.retc(name, std::strcspn(name, " "));
}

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
