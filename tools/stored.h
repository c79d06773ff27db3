// What km5 shows of a block stored in a file: one readable view per slot, and the brander's
// failures reported in km5's way.
#pragma once

#include <string>
#include <vector>

#include "brander/brand.h"

namespace km5tool {

struct SlotView {
  int number = 0;         // 1 to 28
  std::string name;       // as KM5NAME gives it: up to the first space; "" for a free entry
  int kind = 0;           // bits 0-6 of the kind byte
  bool flag = false;      // bit 7
  bool is_switch = false;
  std::string value;      // the text (SERIAL unscrambled, trailing spaces dropped); "" if unset
};

std::vector<SlotView> slot_views(const km5brand::StoredBlock& block);
// Whether two views of a slot hold the same: name, kind, flag and value (km5 diff's equal slots,
// and a brand's unchanged ones).
bool same_slot(const SlotView& a, const SlotView& b);
const char* kind_name(int kind);
// "ON"/"OFF" for switches, "not set", or the value in double quotes.
std::string shown_value(const SlotView& v);
// The members of km5 show --json's object for the slot, without braces: number, name, kind,
// kind_name, flag, value ("ON"/"OFF" for a switch, null when not set).
std::string slot_json_members(const SlotView& v);

// Prints "km5: MESSAGE (code N)" on standard error, N being the brander's code, and gives the
// exit status |N|; message is already fit for a terminal.
int report_failure(const std::string& message, km5brand::Code code);
// The same for a result of the brander, its cause escaped.
int report_failure(const km5brand::Result& result);
// Reads the block stored in file, with a warning on standard error for a journal beside it
// that was left alone (the read itself is not the worse for it).
km5brand::Result read_stored_warned(const std::string& file, km5brand::StoredBlock& block);
// Reads the block stored in file for show and query: 0, or the exit status after reporting why
// it could not be read.
int read_stored_or_report(const std::string& file, km5brand::StoredBlock& block);
// Puts the block stored in file in memory, as a program of that name starts with it, and names
// the program file in program[0]. 0, or the exit status once the failure is reported.
int start_from_stored(const std::string& file, std::vector<std::string>& program,
                      bool* lends_privileges = nullptr);

}  // namespace km5tool
