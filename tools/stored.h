// What km5 shows of a block stored in a file: one readable view per slot, and the plain-words
// message for each result code of the brander.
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
const char* kind_name(int kind);
// "ON"/"OFF" for switches, "not set", or the value in double quotes.
std::string shown_value(const SlotView& v);

// Why file cannot be opened for reading (or for branding), found out from the file system.
std::string open_failure(const std::string& file, bool branding);
// Why file is not taken as an executable: empty, no known header, or a header that does not fit.
std::string not_executable(const std::string& file);
// What went wrong and what to do, for a result code of the brander about file.
std::string code_message(int code, const std::string& file);
// Prints "km5: MESSAGE (code N)" on standard error and gives the exit status |N|.
int report_failure(const std::string& message, int code);
// Reads the block stored in file for show and query: 0, or the exit status after reporting why
// it could not be read.
int read_stored_or_report(const std::string& file, km5brand::StoredBlock& block);

}  // namespace km5tool
